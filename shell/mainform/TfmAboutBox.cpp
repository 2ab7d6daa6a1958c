/*
 * Shows the label and value pairs it is given as rows of a form with a Close button below, and
 * turns one hidden key combination into a call of the caller's function.
 */
#include "shell/mainform/TfmAboutBox.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "shell/mainform/MainFormLogic.h"
#include "platform/qt/QtText.h"

namespace tarlo::shell {

TfmAboutBox::TfmAboutBox(const std::vector<std::pair<std::string, std::string>> &lines,
                         std::function<void()> onVerboseKey, QWidget *parent)
    : QDialog(parent), onVerboseKey_(std::move(onVerboseKey)) {
    setObjectName(QStringLiteral("TfmAboutBox"));
    setProperty("helpContext", 4740);
    setWindowTitle(tr("About this system..."));
    auto *form = new QFormLayout(this);
    for (const auto &[label, value] : lines) {
        auto *v = new QLabel(qt::toQString(value), this);
        v->setWordWrap(true);
        form->addRow(qt::toQString(label), v);
    }
    auto *close = new QPushButton(tr("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    form->addRow(QString(), close);
}

void TfmAboutBox::keyPressEvent(QKeyEvent *event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    // Tested before the base class sees the key. Anything else goes on to QDialog, which keeps
    // Escape closing the box.
    if (isVerboseLoggingKey(event->key(), m & Qt::ControlModifier, m & Qt::AltModifier, m & Qt::ShiftModifier)) {
        if (onVerboseKey_) onVerboseKey_();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tarlo::shell
