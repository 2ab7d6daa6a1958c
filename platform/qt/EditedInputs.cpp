#include "platform/qt/EditedInputs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include "core/components/DateBox.h"
#include "core/ui/UserInterface.h"

namespace tarlo::qt {

EditedInputs::EditedInputs(QWidget *dialog) : QObject(dialog) { watch(dialog); }

void EditedInputs::watch(QWidget *root) {
    // Each kind by the signal that only the user's edit sends (or, for documents, the modified
    // flag that only typing sets); the edit fields inside combos and spin boxes are line edits.
    // Member functions, not lambdas: a unique connection (watch() may run again over the same
    // inputs) can only be made to one.
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (!e->isReadOnly()) connect(e, &QLineEdit::textEdited, this, &EditedInputs::markEdited, Qt::UniqueConnection);
    for (QPlainTextEdit *e : root->findChildren<QPlainTextEdit *>())
        connect(e->document(), &QTextDocument::modificationChanged, this, &EditedInputs::documentModified,
                Qt::UniqueConnection);
    for (QTextEdit *e : root->findChildren<QTextEdit *>())
        connect(e->document(), &QTextDocument::modificationChanged, this, &EditedInputs::documentModified,
                Qt::UniqueConnection);
    for (QComboBox *c : root->findChildren<QComboBox *>())
        connect(c, qOverload<int>(&QComboBox::activated), this, &EditedInputs::markEdited, Qt::UniqueConnection);
    for (components::DateBox *d : root->findChildren<components::DateBox *>())
        connect(d, &components::DateBox::dateEdited, this, &EditedInputs::markEdited, Qt::UniqueConnection);
    // A spin box stepped by its arrows or the arrow keys (typed digits reach its line edit); only
    // while it has the focus, which the program's own setValue() never needs.
    for (QSpinBox *s : root->findChildren<QSpinBox *>())
        connect(s, &QSpinBox::valueChanged, this, &EditedInputs::spinStepped, Qt::UniqueConnection);
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isCheckable()) connect(b, &QAbstractButton::clicked, this, &EditedInputs::markEdited, Qt::UniqueConnection);
}

void EditedInputs::documentModified(bool modified) { edited_ = edited_ || modified; }

void EditedInputs::spinStepped() {
    if (const auto *box = qobject_cast<const QWidget *>(sender()); box && box->hasFocus()) edited_ = true;
}

bool EditedInputs::mayClose(ui::UserInterface &ui, const std::function<void()> &save) {
    if (!edited_) return true;
    switch (ui.ask(ui::MessageKind::Confirmation, "Save changes before closing?",
                   ui::Button::Yes | ui::Button::No | ui::Button::Cancel)) {
    case ui::Button::Yes:
        if (save) save();
        return false;
    case ui::Button::No: return true;
    default: return false;
    }
}

}  // namespace tarlo::qt
