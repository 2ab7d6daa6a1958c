#pragma once
// `TfmGetSchoolNum`: the school choice of an LA installation, a DfE number edit beside a combo
// whose two-column list shows the schools by name; what each control does is GetSchoolNum's.

#include <optional>

#include <QDialog>

#include "settings/GetSchoolNum.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tarlo::components {
class CursorTableModel;
}

namespace tarlo::settings {

class TfmGetSchoolNum : public QDialog {
    Q_OBJECT
public:
    // `schools` is the cursor the logic works on (taSchools, open).
    TfmGetSchoolNum(GetSchoolNum &logic, dbf::Cursor &schools, QWidget *parent = nullptr);

    QLineEdit *edSchoolNum() const { return edSchoolNum_; }
    QComboBox *cbSchool() const { return cbSchool_; }
    QLineEdit *edSchoolType() const { return edSchoolType_; }
    QPushButton *bbOK() const { return bbOK_; }
    QTableView *schoolList() const { return list_; }

    // Picks the school of a row of the list as a click in the open list does.
    void chooseRow(int row);

    void accept() override;

private:
    class SchoolCombo;
    void showState();
    void droppedDown();
    void closedUp();

    GetSchoolNum &logic_;
    components::CursorTableModel *model_ = nullptr;
    QLineEdit *edSchoolNum_ = nullptr;
    QComboBox *cbSchool_ = nullptr;
    QTableView *list_ = nullptr;
    QLineEdit *edSchoolType_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    std::optional<std::uint32_t> chosen_;
    bool closing_ = false;
};

}  // namespace tarlo::settings
