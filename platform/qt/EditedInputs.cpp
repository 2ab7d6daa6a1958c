#include "platform/qt/EditedInputs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "core/components/DateBox.h"
#include "core/ui/UserInterface.h"

namespace tarlo::qt {

EditedInputs::EditedInputs(QWidget *dialog) : QObject(dialog) { watch(dialog); }

void EditedInputs::watch(QWidget *root) {
    const auto mark = [this] { edited_ = true; };
    // Each kind by the signal that only the user's edit sends (or, for documents, the modified
    // flag that only typing sets); the edit fields inside combos and spin boxes are line edits.
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (!e->isReadOnly()) connect(e, &QLineEdit::textEdited, this, mark, Qt::UniqueConnection);
    for (QPlainTextEdit *e : root->findChildren<QPlainTextEdit *>())
        connect(e->document(), &QTextDocument::modificationChanged, this,
                [this](bool modified) { edited_ = edited_ || modified; });
    for (QTextEdit *e : root->findChildren<QTextEdit *>())
        connect(e->document(), &QTextDocument::modificationChanged, this,
                [this](bool modified) { edited_ = edited_ || modified; });
    for (QComboBox *c : root->findChildren<QComboBox *>())
        connect(c, qOverload<int>(&QComboBox::activated), this, mark, Qt::UniqueConnection);
    for (components::DateBox *d : root->findChildren<components::DateBox *>())
        connect(d, &components::DateBox::dateEdited, this, mark, Qt::UniqueConnection);
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isCheckable()) connect(b, &QAbstractButton::clicked, this, mark, Qt::UniqueConnection);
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
