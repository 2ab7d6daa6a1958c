#pragma once
// `TfmModifySelectYears`: the chosen years already imported, each with its reason, for the user to
// untick or give up; what each button does is ModifySelectYears'.

#include <functional>

#include <QDialog>

#include "core/audit/AuditLogParts.h"
#include "import/assessment/YearSelection.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tarlo::core {
struct DataFolders;
struct InstallationFlags;
}

namespace tarlo::imports::assessment {

class TfmModifySelectYears : public QDialog {
    Q_OBJECT
public:
    // `print` previews the memo report of the details.
    TfmModifySelectYears(ModifySelectYears &logic, ui::UserInterface &ui,
                         std::function<void(const reports::MemoReportRequest &)> print, QWidget *parent = nullptr);

    QPlainTextEdit *meIntro = nullptr;
    QListWidget *lbYears = nullptr;
    QPushButton *btView = nullptr;
    QPushButton *btPrint = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btContinue = nullptr;
    ModifySelectYears::Result result() const { return result_; }

private:
    ModifySelectYears &logic_;
    ui::UserInterface &ui_;
    ModifySelectYears::Result result_ = ModifySelectYears::Result::Cancel;
};

// The overwrite confirmation of ConfirmYearsAlreadyImported as the running program shows it: the
// import log finds the earlier imports and names their users; the details print under the
// installation's footer into the saved reports folder.
core::ConfirmOverwrite qtConfirmOverwrite(core::AuditLogParts importLog, const core::InstallationFlags &installation,
                                          const core::DataFolders &folders, ui::UserInterface &ui,
                                          std::function<QWidget *()> parent);

}  // namespace tarlo::imports::assessment
