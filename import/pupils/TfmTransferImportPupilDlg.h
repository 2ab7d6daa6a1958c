#pragma once
// `TfmTransferImportPupilDlg`: the pupil of a transfer file beside the pupil held here, with the
// choices of what the transfer import merges. The logic (TransferImportPupilDlg) holds the state;
// this view shows it and passes the clicks on.

#include <array>

#include <QDialog>

#include "import/pupils/TransferImportPupilDlg.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tarlo::imports::pupils {

class TfmTransferImportPupilDlg : public QDialog {
    Q_OBJECT
public:
    // The logic's FormShow has run.
    explicit TfmTransferImportPupilDlg(TransferImportPupilDlg &logic, QWidget *parent = nullptr);

    QCheckBox *cbPupilMatch = nullptr;
    QLabel *lbPupilMatch = nullptr;
    QGroupBox *gbImportNeeds = nullptr;
    QCheckBox *cbIncludeNeeds = nullptr;
    std::array<QCheckBox *, 3> cbNeeds{};
    std::array<QLabel *, 3> lbNeedValues{};
    QCheckBox *cbResults = nullptr;
    QCheckBox *cbTargets = nullptr;
    QGroupBox *rgOverwrite = nullptr;
    std::array<QRadioButton *, 2> rbOverwrite{};
    QCheckBox *cbNotes = nullptr;
    // The warning pictures beside the transfer UPN, surname and forename.
    std::array<QLabel *, 3> imWarnings{};
    QPushButton *btImport = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    void reject() override;

private:
    // Shows the logic's state in the controls.
    void refresh();

    TransferImportPupilDlg &logic_;
    bool refreshing_ = false;
};

}  // namespace tarlo::imports::pupils
