#pragma once
// "TARLO progress by subject graph": the progress page of TfmPLevelGraph4 over the subject
// groups, each bar the average of the group's aspects with their count when not all had one.

#include "graphs/page/TfmPLevelGraph4.h"

namespace tarlo::graphs {

class TfmPLevelGraph7 : public TfmPLevelGraph4 {
public:
    TfmPLevelGraph7(PupilChartParts parts, const ProgressGraphOptions &options, const GraphSettings &settings,
                    PupilGraphRecords records, std::string basisChoice,
                    const reports::FooterClock &clock = reports::localFooterTime)
        : TfmPLevelGraph4(parts, true, options, settings, records, std::move(basisChoice), clock) {}
};

}  // namespace tarlo::graphs
