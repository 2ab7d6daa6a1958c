#pragma once
// `TfmGetSchoolNum3`: the Vorn module's scope chooser - all LAs, one LA or one school - over the
// logic of ScopeChooser. The LA module's chooser, `TfmGetSchoolNum2`, is the same window without
// the LA row.

#include <QDialog>

#include "reports/groupreport/ScopeChooser.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarlo::reports::groupreport {

class TfmGetSchoolNum3 : public QDialog {
    Q_OBJECT
public:
    TfmGetSchoolNum3(ScopeChooser &logic, QWidget *parent = nullptr);

    ScopeChooser &logic() const { return logic_; }
    QRadioButton *rbAll() const { return rbAll_; }
    QRadioButton *rbAuthority() const { return rbAuthority_; }
    QRadioButton *rbSchool() const { return rbSchool_; }
    QLineEdit *edLeaNum() const { return edLeaNum_; }
    QLineEdit *edSchoolNum() const { return edSchoolNum_; }
    QComboBox *cbAuthority() const { return cbAuthority_; }
    QComboBox *cbSchool() const { return cbSchool_; }
    QPushButton *bbOK() const { return bbOK_; }

    void render();
    void accept() override;

protected:
    // The name lists open as soon as they are entered while their number box is empty.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill(QComboBox *combo, ScopeKind which);

    ScopeChooser &logic_;
    QRadioButton *rbAll_ = nullptr, *rbAuthority_ = nullptr, *rbSchool_ = nullptr;
    QLabel *lblAuthority_ = nullptr, *lblSchool_ = nullptr;
    QLineEdit *edLeaNum_ = nullptr, *edSchoolNum_ = nullptr;
    QComboBox *cbAuthority_ = nullptr, *cbSchool_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    bool rendering_ = false;
};

// Shows the chooser the module needs (`TfmGetSchoolNum2` on an LA module) for the scope step.
RunScopeChooser qtScopeChooser(std::function<QWidget *()> parent = {});

}  // namespace tarlo::reports::groupreport
