#pragma once
// `TfmNotesBrowser`: the current pupil's notes, one to a tall row, with the dates each was
// created and updated; nothing can be changed. The needs panel's notes button opens it.

#include <QDialog>

#include "core/components/binding/DataSource.h"

class QLabel;
class QTableView;

namespace tarlo::core {
class TdmPupilData;
struct YearGlobals;
}
namespace tarlo::components {
class CursorTableModel;
}

namespace tarlo::pupils {

class TfmNotesBrowser : public QDialog {
    Q_OBJECT
public:
    // Over taNotes as the window keeps it (the pupil's notes).
    TfmNotesBrowser(core::TdmPupilData &pupilData, const core::YearGlobals &years, QWidget *parent = nullptr);
    ~TfmNotesBrowser() override;

    QLabel *lblPupil() const { return lblPupil_; }
    QTableView *gdNotes() const { return gdNotes_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void goToNote(int step);  // -2 first, -1 prior, 1 next, 2 last

    components::DataSource dsNotes_;
    components::CursorTableModel *model_ = nullptr;
    QLabel *lblPupil_ = nullptr;
    QTableView *gdNotes_ = nullptr;
};

// The notes button: the browser over the current pupil's notes, shown modally.
void showNotesBrowser(core::TdmPupilData &pupilData, const core::YearGlobals &years, QWidget *parent);

}  // namespace tarlo::pupils
