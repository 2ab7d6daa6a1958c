#pragma once
// "TARLO current results graph" (with targets, or compared to average attainment values): a
// page per pupil with every aspect's current result as a bar, drawn by LevelGraphs.

#include "graphs/page/PupilGraphReport.h"

namespace tarlo::graphs {

class TfmPLevelGraph2 : public PupilGraphReport {
public:
    // `choice` as the results-graph options give it (the dispatcher) or as the per-pupil window
    // sets it.
    TfmPLevelGraph2(PupilChartParts parts, ResultsGraphPageChoice choice, PupilGraphRecords records,
                    std::string basisChoice, const reports::FooterClock &clock = reports::localFooterTime);
    const ResultsGraphPageChoice &choice() const { return choice_; }

protected:
    PupilGraphPage page() override;

private:
    ResultsGraphPageChoice choice_;
    std::string resultsNote_;
    GraphSettings settings_;
    ProgressGraphOptions options_;
};

}  // namespace tarlo::graphs
