#pragma once
// `TfmRepSpec`: the group report window's window. It shows what its logic (RepSpec)
// decides - the report and subject trees, the school of an LA module, the pupil filter, basis of
// need, grouping and ordering - and passes each choice on to it.

#include <QDialog>

#include "reports/groupreport/RepSpec.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarlo::reports::groupreport {

class TfmRepSpec : public QDialog {
    Q_OBJECT
public:
    TfmRepSpec(RepSpec &logic, ui::UserInterface &ui, QWidget *parent = nullptr);

    RepSpec &logic() const { return logic_; }
    QComboBox *cbReport() const { return cbReport_; }
    QComboBox *cbSubject() const { return cbSubject_; }
    QComboBox *cbFilterDescription() const { return cbFilterDescription_; }
    QComboBox *cbCondition1() const { return cbCondition1_; }
    QComboBox *cbGroupCondition() const { return cbGroupCondition_; }
    QComboBox *cbSchool() const { return cbSchool_; }
    QLineEdit *edSchoolNum() const { return edSchoolNum_; }
    QPushButton *bbReport() const { return bbReport_; }
    QLabel *lblQueryRecCount() const { return lblQueryRecCount_; }

    // Re-reads every control from the logic.
    void render();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run(const std::function<void()> &step);
    void fillSchools();

    RepSpec &logic_;
    ui::UserInterface &ui_;
    bool rendering_ = false;

    QGroupBox *gbReport_ = nullptr, *gbSchool_ = nullptr, *gbFiltering_ = nullptr, *gbBasisNeed_ = nullptr,
              *gbGrouping_ = nullptr, *gbOrdering_ = nullptr;
    QComboBox *cbReport_ = nullptr, *cbSubject_ = nullptr;
    QLabel *lblSubject_ = nullptr;
    QLineEdit *edSchoolNum_ = nullptr;
    QComboBox *cbSchool_ = nullptr;
    QComboBox *cbFilterDescription_ = nullptr, *cbCondition1_ = nullptr, *cbCondition2_ = nullptr;
    QLabel *lblTo_ = nullptr;
    QPushButton *bbSelect_ = nullptr;
    QComboBox *cbSelected_ = nullptr;
    QLabel *lblBasisNeed_ = nullptr;
    QComboBox *cbBasisNeed_ = nullptr;
    QComboBox *cbGroupCondition_ = nullptr, *cbPageBreak_ = nullptr;
    QLabel *lblPageBreak_ = nullptr;
    QCheckBox *chkGroupBySex_ = nullptr;
    QComboBox *cbOrdering_ = nullptr;
    QCheckBox *chkValidate_ = nullptr;
    QLabel *lblQueryRecCount_ = nullptr;
    QPushButton *bbReport_ = nullptr, *bbCancel_ = nullptr;
};

}  // namespace tarlo::reports::groupreport
