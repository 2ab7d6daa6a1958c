#pragma once
// `TfrmBasicData`: the "Basic pupil data" tab of the per-pupil window over BasicDataFrame. The
// pupil's details are shown read-only; class, NC year and the check boxes of the year are
// editable as the logic allows, and "New class..." opens the class dialog.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "pupils/BasicDataFrame.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarlo::pupils {

class TfrmBasicData : public QWidget, public PupilFrame {
    Q_OBJECT
public:
    // `newClass` runs the class dialog in "Add" and gives the new code (empty when cancelled);
    // without one, the program's dialog (TfmClassDlg) over this frame.
    TfrmBasicData(PupilRecordParts parts, ui::UserInterface &ui, core::PupilDataHandlers *handlers = nullptr,
                  std::function<std::string()> newClass = {}, QWidget *parent = nullptr);

    BasicDataFrame &logic() { return logic_; }
    QComboBox *cbClass() const { return cbClass_; }
    QPushButton *sbCreateClass() const { return sbCreateClass_; }
    QCheckBox *check(BasicCheck box) const { return checks_[static_cast<std::size_t>(box)]; }

    // PupilFrame
    void initialise(PupilWindowHost &host) override;
    void prepare(const PupilWindowModes &modes) override;
    void showTab(int tab, YearPage page) override;
    void refresh() override;
    void filterChanged(const FilterRules &rules) override;
    void release() override;
    QWidget *widget() override { return this; }

    void render();
    // sbCreateClassClick
    void createClass();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void fillClassItems();

    BasicDataFrame logic_;
    PupilRecordParts parts_;
    ui::UserInterface &ui_;
    std::function<std::string()> newClass_;
    QGroupBox *gbBasicData_ = nullptr;
    QGroupBox *gbYearAtTest_ = nullptr;
    QGroupBox *gbPupilPremium_ = nullptr;
    QComboBox *cbClass_ = nullptr;
    QComboBox *cbNcYear_ = nullptr;
    QLineEdit *edYear_ = nullptr;
    QPushButton *sbCreateClass_ = nullptr;
    std::array<QCheckBox *, kBasicCheckCount> checks_{};
    QLineEdit *edSurname_ = nullptr, *edForename_ = nullptr, *edUpn_ = nullptr, *edAdno_ = nullptr,
              *edFormerUpn_ = nullptr, *edDob_ = nullptr, *edDoa_ = nullptr, *edDol_ = nullptr, *edPupilId_ = nullptr;
    QLabel *lblPupilId_ = nullptr;
    QComboBox *cbSex_ = nullptr, *cbFirstLang_ = nullptr, *cbEthnicity_ = nullptr;
    bool rendering_ = false;
};

}  // namespace tarlo::pupils
