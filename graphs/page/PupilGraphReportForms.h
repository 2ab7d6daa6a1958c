#pragma once
// The printed level graphs as named reports: "IndividualPupilPLevelGraph" (TfmPLevelGraph2),
// "IndividualPupilHistoryGraph" (TfmPLevelGraph4), "IndividualPupilSubjectAverageHistoryGraph"
// (TfmPLevelGraph7) and "SubjectAverageHistoryGraph" (TfmPLevelGraph6). Each shows its options
// dialog first (cancelling ends the report); the options are kept for the program's run, so
// the dialog opens with the choices made last time.

#include <functional>

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::reports {
class ReportDispatcher;
}

namespace tarlo::graphs {

void registerPupilGraphReports(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                               std::function<QWidget *()> parent);

}  // namespace tarlo::graphs
