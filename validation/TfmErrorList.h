#pragma once
// `TfmErrorList`: the window of the validation error list, made once at start-up and shown
// modally for each list the validation or an importer fills (ErrorList holds what it shows).

#include <QDialog>

#include "validation/ErrorList.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace tarlo::validation {

class TfmErrorList : public QDialog {
    Q_OBJECT
public:
    explicit TfmErrorList(ErrorList &list, QWidget *parent = nullptr);

    // Lays the window out for the list as it now stands (after ErrorList::FormShow).
    void refresh();

    QLabel *lblIntroText1() const { return lblIntroText1_; }
    QLabel *lblIntroText2() const { return lblIntroText2_; }
    QLabel *lblIntroText3() const { return lblIntroText3_; }
    QListWidget *listBox() const { return ListBox1_; }
    QPushButton *bbOK() const { return bbOK_; }
    QPushButton *bbClose() const { return bbClose_; }
    QPushButton *bbCancel() const { return bbCancel_; }
    QPushButton *btViewSelected() const { return btViewSelected_; }
    QPushButton *btPrintAll() const { return btPrintAll_; }

private:
    void viewSelected();

    ErrorList &list_;
    QWidget *paMain_ = nullptr;
    QWidget *paBottom_ = nullptr;
    QWidget *paButtons_ = nullptr;
    QLabel *lblIntroText1_ = nullptr;
    QLabel *lblIntroText2_ = nullptr;
    QLabel *lblIntroText3_ = nullptr;
    QListWidget *ListBox1_ = nullptr;
    QPushButton *btViewSelected_ = nullptr;
    QPushButton *btPrintAll_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    QPushButton *bbClose_ = nullptr;
    QPushButton *bbCancel_ = nullptr;
};

// The error list's view in the running program: the one window, shown modally.
class QtErrorListView : public ErrorListView {
public:
    QtErrorListView(ErrorList &list, QWidget *parent);
    ui::Button showErrorList(ErrorList &list) override;
    TfmErrorList &form() { return form_; }

private:
    TfmErrorList form_;
};

}  // namespace tarlo::validation
