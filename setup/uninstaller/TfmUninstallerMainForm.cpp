/*
 * Shows an uninstall as a three-page wizard and leaves the decisions to logic_. Button clicks go
 * to logic_, which reports back through the view functions: pageChanged() pulls the current texts
 * and button states from it, while setStatus(), setBar() and pause() show progress. Everything
 * runs on the window's own thread, so the screen keeps up only where events are handled
 * explicitly. The log is printed through a separate printer object that is handed to logic_ at
 * construction.
 */
#include "setup/common/QtWizardHeading.h"
#include "setup/uninstaller/TfmUninstallerMainForm.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "setup/common/PrintLogText.h"
#include "platform/qt/QtFileNameLabel.h"

namespace tarlo::setup {

namespace {

using qt::toQString;

// The parent owns the returned label, so callers need not delete it.
QLabel *wrapped(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Looks for printers first, so that with none installed the user gets no dialog and the caller
// gets NoPrinter. Declining the dialog gives Cancelled; Failed is kept for printing that was
// started and did not succeed.
LogPrinter::Outcome QtLogPrinter::print(const std::string &title, const std::string &text) {
    if (QPrinterInfo::availablePrinters().isEmpty()) return Outcome::NoPrinter;
    QPrinter printer;
    // The dialog writes the user's choices into this printer object, so the same object must go on
    // to printLogText().
    QPrintDialog dialog(&printer, parent_);
    if (dialog.exec() != QDialog::Accepted) return Outcome::Cancelled;
    return printLogText(title, text, printer) ? Outcome::Printed : Outcome::Failed;
}

// logic_ receives this window as its view before any widget exists, so its constructor must not
// call back into the view. The run is moved into logic_ and has to be read from there afterwards.
TfmUninstallerMainForm::TfmUninstallerMainForm(UninstallRun run, ui::UserInterface &ui, FileRemover &remover,
                                               QWidget *parent)
    : QDialog(parent), printer_(this), logic_(std::move(run), ui, *this, remover, printer_) {
    setObjectName(QStringLiteral("TfmUninstallerMainForm"));
    setFixedSize(560, 420);

    // Heading panel.
    const WizardHeading heading = makeWizardHeading(this);
    QFrame *head = heading.panel;
    lblHeading_ = heading.heading;
    lblIntro_ = heading.intro;

    // Pages are selected by number from logic_.page(), so the order of the addWidget() calls below
    // must match the values of that enumeration.
    pages_ = new QStackedWidget(this);

    // Page 0: what will be removed.
    auto *first = new QWidget(pages_);
    auto *firstLayout = new QVBoxLayout(first);
    lblRemove_ = wrapped({}, first);
    firstLayout->addWidget(lblRemove_);
    auto *folders = new QGridLayout;
    lblAppDir_ = new QLabel(first);
    lblAppDir_->setObjectName(QStringLiteral("lblAppDir"));
    lblDataDir_ = new QLabel(first);
    lblDataDir_->setObjectName(QStringLiteral("lblDataDir"));
    folders->addWidget(new QLabel(tr("TARLO application files:"), first), 0, 0);
    folders->addWidget(lblAppDir_, 0, 1);
    folders->addWidget(new QLabel(tr("TARLO database files:"), first), 1, 0);
    folders->addWidget(lblDataDir_, 1, 1);
    // Gives the spare width to the folder names rather than to their captions.
    folders->setColumnStretch(1, 1);
    firstLayout->addLayout(folders);
    firstLayout->addWidget(wrapped(toQString(UninstallerMainForm::noteText()), first));
    firstLayout->addWidget(wrapped(toQString(UninstallerMainForm::backupText()), first));
    firstLayout->addStretch();
    pages_->addWidget(first);

    // Page 1: removal.
    auto *install = new QWidget(pages_);
    auto *installLayout = new QVBoxLayout(install);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(tr("Status:"), install));
    lblStatus_ = new QLabel(install);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    statusRow->addWidget(lblStatus_, 1);
    installLayout->addStretch();
    installLayout->addLayout(statusRow);
    bar_ = new QProgressBar(install);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    installLayout->addWidget(bar_);
    installLayout->addStretch();
    pages_->addWidget(install);

    // Page 2: done, with the log.
    auto *done = new QWidget(pages_);
    auto *doneLayout = new QVBoxLayout(done);
    lblDone_ = wrapped({}, done);
    doneLayout->addWidget(lblDone_);
    memo_ = new QPlainTextEdit(done);
    memo_->setObjectName(QStringLiteral("memo"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Sets tab stops four spaces wide in the memo's font: with a space of 5 pixels, every 20
    // pixels.
    memo_->setTabStopDistance(memo_->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    doneLayout->addWidget(memo_, 1);
    btPrint_ = new QPushButton(tr("Print"), done);
    btPrint_->setObjectName(QStringLiteral("btPrint"));
    doneLayout->addWidget(btPrint_, 0, Qt::AlignLeft);
    // Takes up the free height when the memo is hidden, keeping the text above at the top of the
    // page.
    doneLayout->addStretch();
    pages_->addWidget(done);

    // Button panel.
    btNext_ = new QPushButton(this);
    btNext_->setObjectName(QStringLiteral("btNext"));
    btNext_->setDefault(true);
    btCancel_ = new QPushButton(tr("Cancel"), this);
    btCancel_->setObjectName(QStringLiteral("btCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btNext_);
    buttons->addWidget(btCancel_);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(head);
    layout->addWidget(pages_, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(btNext_, &QPushButton::clicked, this, [this] { logic_.btNextClick(); });
    connect(btCancel_, &QPushButton::clicked, this, [this] { logic_.btCancelClick(); });
    connect(btPrint_, &QPushButton::clicked, this, [this] { logic_.btPrintClick(); });

    // Runs after the widgets are built and connected, so view calls made from it find them in
    // place. On false the window still exists, but its title and first page text are left unset,
    // and created_ records the result.
    created_ = logic_.FormCreate();
    if (!created_) return;
    setWindowTitle(toQString(logic_.caption()));
    qt::setApplicationTitle(toQString(logic_.caption()));
    lblRemove_->setText(toQString(logic_.firstPageText()));
}

TfmUninstallerMainForm::~TfmUninstallerMainForm() = default;

// The base class handles the event first; the folder names are then fitted again on every show.
void TfmUninstallerMainForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    showFolders();
}

void TfmUninstallerMainForm::showFolders() {
    // The labels know their width once laid out.
    qt::showFileName(lblAppDir_, logic_.run().ProgramFolder);
    qt::showFileName(lblDataDir_, logic_.run().IniDataDir);
}

// Copies the whole state of the current page from logic_, so it can be called repeatedly without
// harm.
void TfmUninstallerMainForm::pageChanged() {
    lblHeading_->setText(toQString(logic_.heading()));
    lblIntro_->setText(toQString(logic_.introduction()));
    btNext_->setText(toQString(logic_.nextCaption()));
    btNext_->setEnabled(logic_.nextEnabled());
    btCancel_->setEnabled(logic_.cancelEnabled());
    pages_->setCurrentIndex(int(logic_.page()));
    // The log is read only on the last page and rebuilt in full each time. Every line gets its own
    // line end, so "a" and "b" become "a", "b" and an empty last line.
    if (logic_.page() == UninstallerMainForm::tsDone) {
        lblDone_->setText(toQString(logic_.doneText()));
        QString text;
        for (const std::string &l : logic_.memoLines()) text += toQString(l) + QLatin1Char('\n');
        memo_->setPlainText(text);
        memo_->setVisible(logic_.memoVisible());
        btPrint_->setVisible(logic_.memoVisible());
    }
    // Comes last so that the new page is painted before the caller carries on, and so that waiting
    // clicks meet the buttons in their new enabled state.
    QApplication::processEvents();
}

// The label is repainted when events are next handled, for instance in pause().
void TfmUninstallerMainForm::setStatus(const std::string &text) { lblStatus_->setText(toQString(text)); }

// Expects 0 to 100; QProgressBar ignores a value outside its range and keeps the old position.
void TfmUninstallerMainForm::setBar(int position) { bar_->setValue(position); }

// Handles waiting events once, so pending repaints appear, and then blocks the thread; the window
// does not react during the sleep. The time must not be negative, because the unsigned cast would
// turn it into a very long wait.
void TfmUninstallerMainForm::pause(int milliseconds) {
    QApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// Ends the dialog with the Accepted result, whatever led logic_ to close it.
void TfmUninstallerMainForm::closeWindow() { accept(); }

}  // namespace tarlo::setup
