#include "graphs/page/TfmPLevelGraph2.h"

#include "core/AppContext.h"

namespace tarlo::graphs {

TfmPLevelGraph2::TfmPLevelGraph2(core::AppContext &ctx, ResultsGraphPageChoice choice, PupilGraphRecords records,
                                 std::string basisChoice, const reports::FooterClock &clock)
    : PupilGraphReport(ctx, resultsGraphReportTitle(choice), records, std::move(basisChoice), clock),
      choice_(std::move(choice)),
      resultsNote_(resultsGraphNote(choice_, ctx.targets, ctx.years.yearText(), ctx.years.yearText(1))),
      options_(ctx.years, ctx.targets, settings_) {}

PupilGraphPage TfmPLevelGraph2::page() {
    PupilGraphPage p;
    p.texts = resultsGraphPage(choice_, pupilName(), basisChoice(), basisKey(), resultsNote_, ctx_.analysis);
    const LevelGraphs graphs(sources(), options_, settings_);
    p.chart = graphs.DrawAspectResultsGraph(choice_.scaled, choice_.mode, choice_.showTargets, true);
    return p;
}

}  // namespace tarlo::graphs
