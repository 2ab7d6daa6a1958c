#pragma once
// `TfmModifySelectYears`: the chosen years already imported, each with its reason, for the user to
// untick or give up; what each button does is ModifySelectYears'.

#include <functional>

#include <QDialog>

#include "import/assessment/YearSelection.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tarlo::core {
class AppContext;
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

// The overwrite confirmation of ConfirmYearsAlreadyImported as the running program shows it.
core::ConfirmOverwrite qtConfirmOverwrite(core::AppContext &ctx, ui::UserInterface &ui,
                                          std::function<QWidget *()> parent);

}  // namespace tarlo::imports::assessment
