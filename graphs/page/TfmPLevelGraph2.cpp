/*
 * Produces each pupil's page by combining heading texts with a bar chart of aspect results, both
 * governed by the same stored choice.
 */
#include "graphs/page/TfmPLevelGraph2.h"

#include "core/GlobalVariables.h"

namespace tarlo::graphs {

// The base class reads choice before it is moved into choice_, and the note then reads choice_.
// options_ is built from settings_, so settings_ must stay declared ahead of it.
TfmPLevelGraph2::TfmPLevelGraph2(PupilChartParts parts, ResultsGraphPageChoice choice, PupilGraphRecords records,
                                 std::string basisChoice, const reports::FooterClock &clock)
    : PupilGraphReport(parts, resultsGraphReportTitle(choice), records, std::move(basisChoice), clock),
      choice_(std::move(choice)),
      resultsNote_(resultsGraphNote(choice_, parts.targets, parts.years.yearText(), parts.years.yearText(1))),
      options_(parts.years, parts.targets, settings_) {}

PupilGraphPage TfmPLevelGraph2::page() {
    PupilGraphPage p;
    p.texts = resultsGraphPage(choice_, pupilName(), basisChoice(), basisKey(), resultsNote_, parts_.analysis);
    const LevelGraphs graphs(sources(), options_, settings_);
    p.chart = graphs.DrawAspectResultsGraph(choice_.scaled, choice_.mode, choice_.showTargets, true);
    return p;
}

}  // namespace tarlo::graphs
