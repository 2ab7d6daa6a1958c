#include "reports/qt/ReportActions.h"

#include "reports/qt/PupilReportForms.h"

namespace tarlo::reports {

std::shared_ptr<ProgramReports> makeProgramReports(core::AppContext &ctx, ui::UserInterface &ui,
                                                   std::function<QWidget *()> parent,
                                                   std::function<std::string(std::string_view action)> actionCaption) {
    auto reports = std::make_shared<ProgramReports>(ctx, ui);
    registerPupilReports(reports->dispatcher(), ctx, ui, std::move(parent), std::move(actionCaption));
    return reports;
}

}  // namespace tarlo::reports
