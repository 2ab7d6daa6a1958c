#pragma once
// What the charts of pupils' results read of the program: the years, targets, lookup lists and
// analysis settings, the installation and user the printed pages' footers name, the folder a save
// proposes, the pupil data module's year tables and the comparative tables (percentiles, averages). GraphsContext.h takes them out of the application
// context.

#include <functional>
#include <string>

#include "graphs/kinds/PGraphUtils.h"
#include "graphs/kinds/PctlGrph.h"

namespace tarlo::core {
class TdmComparative;
class TdmPupilData;
struct AnalysisSettings;
struct CurrentUser;
struct DataFolders;
struct InstallationFlags;
struct LookupLists;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::graphs {

struct PupilChartParts {
    const core::YearGlobals &years;
    const core::TargetFlags &targets;
    const core::LookupLists &lookups;
    core::AnalysisSettings &analysis;  // SetBasisNeed keeps the key it gives there
    const core::InstallationFlags &installation;
    const core::CurrentUser &user;
    const core::DataFolders &folders;
    core::TdmPupilData &pupilData;
    core::TdmComparative &comparative;
};

// What the level graphs read for the pupil on taMinus0: the basis need of each pupil from
// `basisChoice` ("Ignore" without one), asked at each drawing.
LevelGraphSources levelGraphSources(const PupilChartParts &parts, std::function<std::string()> basisChoice);

// How the percentile chart finds the pupil in the earlier year tables: they follow taMinus0 on
// their links (the per-pupil window), or each is sought on the pupil's PUPIL_ID whatever links
// it has (the percentile window, which moves taMinus0 itself).
enum class EarlierYearPupil { Linked, Sought };

// What the percentile chart reads; the basis need as for the level graphs.
PercentileSources percentileSources(const PupilChartParts &parts, std::function<std::string()> basisChoice,
                                    EarlierYearPupil earlier);

}  // namespace tarlo::graphs
