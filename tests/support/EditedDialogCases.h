#pragma once
// What every dialog that takes the user's input does before it throws that input away, as one
// table of cases each dialog's test runs over a dialog opened afresh for each case: closed with
// nothing entered it asks nothing; after the user has entered something, Escape, Cancel and the
// close box ask "Save changes before closing?", where Cancel keeps the dialog open with what was
// entered, No closes it with nothing written and Yes saves where the dialog's own Save does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "core/ui/UserInterface.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::test {

// One dialog opened for a case, over data of its own.
struct EditedDialog {
    QDialog *dialog = nullptr;
    ScriptedUserInterface *ui = nullptr;
    // Enters something as a person does: keys into the box that has the focus, a choice, a tick.
    std::function<void()> enter;
    // Whether what was entered still shows in the dialog.
    std::function<bool()> shown;
    // Whether what was entered was stored: read back from the table or settings the dialog saves to.
    std::function<bool()> stored;
    // The data, logic and dialog the case works over, freed at its end.
    std::shared_ptr<void> keep;
    // The object name of the dialog's Cancel button; null for a window without one (a wizard
    // closed by Escape or its close box), whose Cancel button case is passed over.
    const char *cancelButton = "bbCancel";
};

enum class CloseBy { Escape, CancelButton, CloseBox };

struct EditedDialogCase {
    const char *what;
    bool enter;
    CloseBy by;
    ui::Button answer;  // None: no question is expected
    bool open, stored;
};

inline const EditedDialogCase kEditedDialogCases[] = {
    {"nothing entered, Escape: closed unasked", false, CloseBy::Escape, ui::Button::None, false, false},
    {"Escape, Cancel: back to the dialog", true, CloseBy::Escape, ui::Button::Cancel, true, false},
    {"Escape, No: thrown away", true, CloseBy::Escape, ui::Button::No, false, false},
    {"Escape, Yes: saved", true, CloseBy::Escape, ui::Button::Yes, false, true},
    {"the Cancel button, No: thrown away", true, CloseBy::CancelButton, ui::Button::No, false, false},
    {"the close box, Cancel: back to the dialog", true, CloseBy::CloseBox, ui::Button::Cancel, true, false},
    {"the close box, Yes: saved", true, CloseBy::CloseBox, ui::Button::Yes, false, true},
};

// Runs one case over a dialog opened for it. A dialog left open is closed again (No to the
// question) at the end.
inline void runEditedDialogCase(const EditedDialogCase &c, const EditedDialog &d) {
    ASSERT_NE(d.dialog, nullptr);
    if (c.by == CloseBy::CancelButton && !d.cancelButton) return;
    QDialog &dialog = *d.dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    if (c.enter) {
        d.enter();
        ASSERT_TRUE(d.shown()) << "the entry shows before the dialog closes";
    }
    const std::size_t asked = d.ui->messages().size();
    if (c.answer != ui::Button::None) d.ui->answer(c.answer);
    switch (c.by) {
    case CloseBy::Escape:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        break;
    case CloseBy::CancelButton: {
        auto *cancel = dialog.findChild<QPushButton *>(QString::fromLatin1(d.cancelButton));
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        break;
    }
    case CloseBy::CloseBox: dialog.close(); break;
    }
    QApplication::processEvents();
    if (c.answer == ui::Button::None) {
        EXPECT_EQ(d.ui->messages().size(), asked) << "no question";
    } else {
        ASSERT_GT(d.ui->messages().size(), asked);
        EXPECT_EQ(d.ui->messages()[asked].text, "Save changes before closing?");
    }
    EXPECT_EQ(d.ui->answersLeft(), 0u) << "the question was asked once";
    EXPECT_EQ(dialog.isVisible(), c.open);
    if (c.open) {
        EXPECT_TRUE(d.shown()) << "what was entered stays";
    }
    EXPECT_EQ(d.stored(), c.stored);
    if (dialog.isVisible()) {
        d.ui->answer(ui::Button::No);
        dialog.reject();
    }
}

// Runs every case over a dialog `open` makes afresh.
inline void expectAsksBeforeThrowingAway(const std::string &name, const std::function<EditedDialog()> &open) {
    for (const EditedDialogCase &c : kEditedDialogCases) {
        SCOPED_TRACE(name + ": " + c.what);
        runEditedDialogCase(c, open());
    }
}

}  // namespace tarlo::test
