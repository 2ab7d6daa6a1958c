#pragma once
// `TfmBrowse`: the pupil browser's window. It shows what its logic (Browse) decides - the school
// choice, the selection, the report and basis-need choices, the grid with its ticks - and passes
// each click on to it.

#include <QDialog>

#include "core/components/binding/DataSource.h"
#include "pupils/browser/Browse.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace tarlo::components {
class CursorTableModel;
class TvtkIncrementalSearch;
}  // namespace tarlo::components

namespace tarlo::pupils {

class TfmBrowse : public QDialog {
    Q_OBJECT
public:
    TfmBrowse(Browse &logic, ui::UserInterface &ui, QWidget *parent = nullptr);
    ~TfmBrowse() override;

    Browse &logic() const { return logic_; }
    QTableView *grid() const { return grid_; }
    QPushButton *okButton() const { return bbOK_; }
    QPushButton *cancelButton() const { return bbCancel_; }
    QLineEdit *schoolNumberEdit() const { return edSchoolNum_; }
    QComboBox *filterCombo() const { return cbFilterDescription_; }
    QComboBox *condition1() const { return cbCondition1_; }
    QWidget *navigator() const { return navigator_; }
    // Makes the grid's row current, as a click does.
    void selectRow(int row);
    // Re-reads the grid and the controls' states from the logic.
    void render();

    void reject() override;

private:
    // Runs a step of the logic; an engine error is shown, never lost.
    void run(const std::function<void()> &step);
    void outcome(BrowseOutcome o);
    void fillSchools();
    void schoolPicked(int index);
    void showMenu(const QPoint &at);

    Browse &logic_;
    ui::UserInterface &ui_;
    components::DataSource source_;
    components::CursorTableModel *model_ = nullptr;
    bool rendering_ = false;

    QGroupBox *gbSchool_ = nullptr, *gbSelect_ = nullptr, *gbReport_ = nullptr, *gbBasisNeed_ = nullptr;
    QLineEdit *edSchoolNum_ = nullptr;
    QComboBox *cbSchool_ = nullptr;
    QComboBox *cbFilterDescription_ = nullptr, *cbCondition1_ = nullptr, *cbCondition2_ = nullptr;
    QLabel *lblTo_ = nullptr;
    components::TvtkIncrementalSearch *isSurname_ = nullptr;
    QComboBox *cbReport_ = nullptr;
    QCheckBox *chkValidate_ = nullptr;
    QComboBox *cbBasisNeed_ = nullptr;
    QTableView *grid_ = nullptr;
    QPushButton *sbSelectAll_ = nullptr, *sbDeselectAll_ = nullptr, *sbAdd_ = nullptr;
    QPushButton *bbOK_ = nullptr, *bbCancel_ = nullptr;
    QWidget *navigator_ = nullptr;
    QMenu *menu_ = nullptr;
};

}  // namespace tarlo::pupils
