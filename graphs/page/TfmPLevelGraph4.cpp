/*
 * Produces each pupil's progress page, by aspect or by subject, from one shared routine. A flag
 * fixed at construction selects the title, display range, captions and drawing method together.
 */
#include "graphs/page/TfmPLevelGraph4.h"

#include "core/LookupLists.h"

namespace tarlo::graphs {

TfmPLevelGraph4::TfmPLevelGraph4(PupilChartParts parts, const ProgressGraphOptions &options,
                                 const GraphSettings &settings, PupilGraphRecords records, std::string basisChoice,
                                 const reports::FooterClock &clock)
    : TfmPLevelGraph4(parts, false, options, settings, records, std::move(basisChoice), clock) {}

// The options and settings are kept as references, so both must outlive the report, and a change
// to them shows on pages made afterwards.
TfmPLevelGraph4::TfmPLevelGraph4(PupilChartParts parts, bool bySubject, const ProgressGraphOptions &options,
                                 const GraphSettings &settings, PupilGraphRecords records, std::string basisChoice,
                                 const reports::FooterClock &clock)
    : PupilGraphReport(parts, progressGraphReportTitle(bySubject), records, std::move(basisChoice), clock),
      bySubject_(bySubject), options_(options), settings_(settings) {}

PupilGraphPage TfmPLevelGraph4::page() {
    PupilGraphPage p;
    // Each form has its own range setting. The same value goes to the texts and the captions,
    // which keeps them in step with each other.
    const int display = bySubject_ ? settings_.SubjectGraphRange : settings_.AspectGraphRange;
    p.texts = progressGraphPage(bySubject_, display, options_.progressChecked, pupilName(), basisChoice(), basisKey(),
                                parts_.analysis);
    const LevelGraphSources s = sources();
    p.captions = progressGraphCaptions(bySubject_, display, parts_.lookups.Subjects, s.subjectRows);
    const LevelGraphs graphs(s, options_, settings_);
    p.chart = bySubject_ ? graphs.DrawProgressBySubjectGraph() : graphs.DrawProgressByAspectGraph();
    return p;
}

}  // namespace tarlo::graphs
