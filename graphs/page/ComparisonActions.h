#pragma once
// The main window's comparisons of progress (`acCompGraphNew1` against expectations, `acCompGraphNew3`
// against the value-added median): the scope step of an LA or Vorn module, then the window, with
// the spread of a bar and the printed pages.

#include <functional>
#include <string_view>

#include "graphs/kinds/ChartMarksPopup.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/kinds/PupilChartParts.h"

class QWidget;

namespace tarlo::core {
class AppContext;
struct AuditGlobals;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}
namespace tarlo::reports {
class ReportDispatcher;
}

namespace tarlo::graphs {

struct ComparisonActionWindows {
    std::function<QWidget *()> parent;
    // The pupil browser in mode "CustomFilter" over the current year, joined to the condition.
    std::function<void(const std::string &baseCondition)> selectPupils;
    // The per-pupil window as the pupil list behind a mark opens it.
    PupilDataOpener openPupil;
};

// What the percentile graph window reads and writes: the charts' tables, the pupil lists behind its
// marks, its printed page, and the audit method its drill-downs' edits are recorded under. Every
// part refers to the program's own objects, so a window opened later reads them as they are then.
struct PercentileWindowParts {
    PupilChartParts charts;
    ChartMarksParts marks;
    ChartPageParts pages;
    core::AuditGlobals &audit;
};
PercentileWindowParts percentileWindowParts(core::AppContext &ctx);

// The percentile graph window of `mode` ("Standard", "MultiPupil", "SinglePupil") over the current
// year table as the caller left it (its filter is the pupils of the pupil views), which compare on
// the basis need the report was asked for.
void showPercentileGraph(const PercentileWindowParts &parts, ui::UserInterface &ui, const std::string &mode,
                         const std::string &reportBasisNeed, const PupilDataOpener &openPupil, QWidget *parent);

// The named reports "IndividualPupilPercentileGraph" (the percentile graph window over the pupils
// the caller left in the current year table, one at a time) and "SummaryGraph" (the results
// summary graph of the group report specification's pupils).
void registerPercentileGraphReport(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                                   PupilDataOpener openPupil, std::function<QWidget *()> parent);

// The printed level graphs as named reports: "IndividualPupilPLevelGraph" (TfmPLevelGraph2),
// "IndividualPupilHistoryGraph" (TfmPLevelGraph4), "IndividualPupilSubjectAverageHistoryGraph"
// (TfmPLevelGraph7) and "SubjectAverageHistoryGraph" (TfmPLevelGraph6). Each shows its options
// dialog first (cancelling ends the report); the options are kept for the program's run, so
// the dialog opens with the choices made last time.
void registerPupilGraphReports(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                               std::function<QWidget *()> parent);

void registerComparisonActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               ComparisonActionWindows windows);

}  // namespace tarlo::graphs
