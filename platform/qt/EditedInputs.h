#pragma once
// What a dialog's user has typed or chosen since it opened, so that Escape, Cancel or the close
// button never throws it away unasked: the dialog asks "Save changes before closing?" (Yes saves
// as OK does, No discards, Cancel goes back to the dialog), as the per-pupil window does.
//
// It watches every input below the dialog for the user's own edits (typing, a choice from a list,
// a tick, a date from the calendar), not for values the program sets, so a dialog filled from its
// record counts as unedited until the user changes something.

#include <functional>

#include <QObject>

class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::qt {

class EditedInputs : public QObject {
    Q_OBJECT
public:
    // Watches the inputs below `dialog` that exist now; call watch() again for ones added later.
    explicit EditedInputs(QWidget *dialog);

    void watch(QWidget *root);
    bool edited() const { return edited_; }
    // After a save, or when the dialog shows another record.
    void reset() { edited_ = false; }
    // Counts an edit the dialog's own controls made (a button that fills a list).
    void markEdited() { edited_ = true; }

    // For the dialog's reject(): true when it may close without saving, because nothing was
    // entered or the user chose not to save. On Yes it runs `save` (which closes the dialog when
    // the save succeeds) and answers false; on Cancel the dialog stays as it is.
    bool mayClose(ui::UserInterface &ui, const std::function<void()> &save);

private:
    void documentModified(bool modified);
    void spinStepped();

    bool edited_ = false;
};

}  // namespace tarlo::qt
