#pragma once
// "TARLO progress by aspect graph": a page per pupil with one bar for each chosen year of every
// aspect the display choice shows, with expected-progress points when asked for. The subject
// graph (TfmPLevelGraph7) is the same page over the subject groups.

#include "graphs/page/PupilGraphReport.h"

namespace tarlo::graphs {

class TfmPLevelGraph4 : public PupilGraphReport {
public:
    // `options` and `settings` are the progress-graph options in force (years, scale, display
    // choice, expected progress), read for every page.
    TfmPLevelGraph4(PupilChartParts parts, const ProgressGraphOptions &options, const GraphSettings &settings,
                    PupilGraphRecords records, std::string basisChoice,
                    const reports::FooterClock &clock = reports::localFooterTime);

protected:
    TfmPLevelGraph4(PupilChartParts parts, bool bySubject, const ProgressGraphOptions &options,
                    const GraphSettings &settings, PupilGraphRecords records, std::string basisChoice,
                    const reports::FooterClock &clock);
    PupilGraphPage page() override;

private:
    bool bySubject_;
    const ProgressGraphOptions &options_;
    const GraphSettings &settings_;
};

}  // namespace tarlo::graphs
