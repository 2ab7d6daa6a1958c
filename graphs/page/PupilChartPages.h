#pragma once
// The printed pages of the per-pupil window's charts, for the pupil taMinus0 stands on: the level
// graph of a page (current data, progress by aspect, progress by subject) and the percentile
// chart's page. The window's Print and Save output them as members of its report family
// (reports/common/PupilReportOutput); the page classes themselves stay in this folder.

#include <functional>
#include <memory>
#include <string>

#include "graphs/kinds/PupilChartParts.h"
#include "graphs/kinds/PupilGraphPages.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::reports {
class PupilReportForm;
}

namespace tarlo::graphs {

class ProgressGraphOptions;
struct GraphSettings;

// The results graph (TfmPLevelGraph2) of the window's choice.
std::unique_ptr<reports::PupilReportForm>
pupilResultsGraphForm(const PupilChartParts &parts, const ResultsGraphPageChoice &choice, std::string basisChoice);
// The progress graph by aspect (TfmPLevelGraph4) or by subject (TfmPLevelGraph7) of the options
// in force.
std::unique_ptr<reports::PupilReportForm> pupilProgressGraphForm(const PupilChartParts &parts, bool bySubject,
                                                                 const ProgressGraphOptions &options,
                                                                 const GraphSettings &settings,
                                                                 std::string basisChoice);

// What the percentile page shows over the pupil's details: the window's heading of the chart.
struct PercentilePageTexts {
    std::string scale;  // the percentile scale's name
    std::string title;
    std::string basis;
    bool basisRed = false;  // a basis of need other than the one chosen
    std::string note;
};

// The percentile page ("PercentilePupil", TfmGraphReportL) with a copy of `chart` (the pupil names
// under the points left out) and the pupil's needs, class, NC year, SEN status and provision.
// `afterwards` runs when the form is freed (the window puts its screen chart back).
std::unique_ptr<reports::PupilReportForm> pupilPercentilePageForm(const PupilChartParts &parts,
                                                                  const PercentilePageTexts &texts, ChartSpec chart,
                                                                  std::function<void()> afterwards);

}  // namespace tarlo::graphs
