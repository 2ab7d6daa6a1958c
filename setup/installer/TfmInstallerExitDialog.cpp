/*
 * Shows the closing message of a run and then acts on the user's choice between printing and
 * viewing the log. The two parts are joined by the dialog's result code alone: the constructor
 * ties the Print button to Accepted and the View button to Rejected, and actOnExitDialog reads the
 * code in that sense. It is called after the dialog has finished, with the path under which the
 * log was saved.
 */
#include "setup/installer/TfmInstallerExitDialog.h"

#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "setup/common/PrintLogText.h"

namespace tarlo::setup {

using qt::toQString;

TfmInstallerExitDialog::TfmInstallerExitDialog(const ExitDialogText &text, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmInstallerExitDialog"));
    setWindowTitle(toQString(text.caption));
    const QStyle::StandardPixmap icon = text.icon == ExitDialogText::Icon::Information
                                            ? QStyle::SP_MessageBoxInformation
                                        : text.icon == ExitDialogText::Icon::Warning ? QStyle::SP_MessageBoxWarning
                                                                                     : QStyle::SP_MessageBoxCritical;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgIcon"));
    picture->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    auto *message = new QLabel(this);
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setWordWrap(true);
    message->setFixedWidth(477);
    QString body = toQString(text.message);
    // The message separates its lines with "\r", which is turned into the line feed that Qt labels
    // break on.
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    message->setText(body);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(message, 1);
    auto *print = new QPushButton(tr("Print installer log"), this);
    print->setObjectName(QStringLiteral("btPrint"));
    auto *view = new QPushButton(tr("View installer log"), this);
    view->setObjectName(QStringLiteral("btView"));
    view->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(view);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The window takes the size its contents ask for and cannot be resized, so a longer message
    // makes a taller dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    // Escape and the close box also end a QDialog with Rejected, so dismissing the dialog opens
    // the log just as this button does.
    connect(view, &QPushButton::clicked, this, &QDialog::reject);
}

void actOnExitDialog(int result, const std::string &logPath, QWidget *parent) {
    QFile file(toQString(logPath));
    // Read before the branch because both printing and the fallback window need it; a file that
    // cannot be opened gives an empty text.
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    if (result == QDialog::Accepted) {
        QPrinter printer;
        QPrintDialog dialog(&printer, parent);
        // Cancelling the printer dialog ends the matter: nothing is printed and the log is not
        // opened instead.
        if (dialog.exec() == QDialog::Accepted) printLogText("TARLO installer log", text.toStdString(), printer);
        return;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(logPath)))) return;
    // No application for text files: the log in a window of the installer's own.
    QDialog viewer(parent);
    viewer.setWindowTitle(toQString(logPath));
    auto *edit = new QPlainTextEdit(&viewer);
    edit->setReadOnly(true);
    edit->setPlainText(text);
    auto *layout = new QVBoxLayout(&viewer);
    layout->addWidget(edit);
    viewer.resize(700, 500);
    // exec blocks until the window is closed, so the viewer can live on the stack, and it takes
    // its child widgets with it.
    viewer.exec();
}

}  // namespace tarlo::setup
