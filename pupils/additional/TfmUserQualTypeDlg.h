#pragma once
// `TfmUserQualTypeDlg`: the name of one school-maintained qualification type, with OK and
// Cancel, centred on the screen; what OK does is UserQualTypeDlg's. The qualification editor's
// "New type" and the settings list of qualification types open it.

#include <functional>

#include <QDialog>

#include "pupils/additional/UserQualTypeDlg.h"
#include "settings/ListEditors.h"

class QLineEdit;
class QPushButton;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::pupils {

class TfmUserQualTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmUserQualTypeDlg(UserQualTypeDlg &logic, QWidget *parent = nullptr);

    QLineEdit *edQualType() const { return edQualType_; }
    QPushButton *bbOK() const { return bbOK_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    UserQualTypeDlg &logic_;
    QLineEdit *edQualType_ = nullptr;
    QPushButton *bbOK_ = nullptr;
    qt::EditedInputs *edited_ = nullptr;
};

// Shows the dialog modally over the active window; true when it closed with OK.
bool runQualTypeDialog(UserQualTypeDlg &logic);

// The editor the settings list of qualification types opens, in the mode it asks for.
settings::ListEditor qualTypeListEditor(PupilRecordParts parts, ui::UserInterface &ui);

}  // namespace tarlo::pupils
