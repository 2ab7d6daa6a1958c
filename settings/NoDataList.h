#pragma once
// `TfmNoDataList`'s content: on an LA installation, the schools that have no pupil records for
// the effective year.

#include <string>
#include <vector>

namespace tarlo::core {
class TdmLookup;
class TdmPupilData;
struct YearGlobals;
}

namespace tarlo::settings {

struct NoDataList {
    static int helpContext() { return 4650; }
    std::string caption;  // "Schools for whom there are no pupil records for " + year
    std::string lblIntroText;
    std::vector<std::string> lines;  // "DfE number<TAB>name", in DfE number order
};

// Every school of Schools.dbf without a row in the current-year table of `years`.
NoDataList findSchoolsWithoutData(const core::YearGlobals &years, core::TdmLookup &lookupTables,
                                  core::TdmPupilData &pupilData);

inline constexpr const char *kNoSchoolsWithoutDataText = "There are no schools with no pupil records";

}  // namespace tarlo::settings
