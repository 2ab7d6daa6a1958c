#pragma once
// Services the analyses and reports share: the explanatory notes printed under analyses, the
// basis-of-need key the percentile lookups use, and the headings of report groups.

#include <string>
#include <string_view>

#include "core/StartupGlobals.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

class AppContext;
class TdmPupilData;
struct LookupLists;

// What a group heading reads: the lookup lists and, for the ranking reports, last year's table.
struct GroupHeadingParts {
    GroupHeadingParts(const LookupLists &lookups, const TdmPupilData &dmPupilData)
        : lookups(lookups), dmPupilData(dmPupilData) {}

    const LookupLists &lookups;
    const TdmPupilData &dmPupilData;
};
// The lookup lists and pupil data of a program's context.
GroupHeadingParts groupHeadingParts(const AppContext &ctx);

// The sixteen note texts (both texts of every AnalysisNote).
void SetAnalysisNoteTexts(AnalysisSettings &analysis);
const std::string &AnalysisNoteText(const AnalysisSettings &analysis, AnalysisNote note, bool specifiedNeed);

// The heading of a report group for the record's value of `field` (or of GROUP_VAL when
// `useGroupVal`). `reportName` is the report in force; the ranking reports name a result's
// level, the previous year's from the pupil data's taMinus1 at its current row.
std::string GroupHeadingText(GroupHeadingParts parts, const dbf::Cursor &record, std::string_view field,
                             bool useGroupVal, std::string_view reportName = {});

// The need key the percentile lookups use, padded to five characters, into BasisNeedKey.
// `choice` is a need code, "Ignore" or "Default" (the record's own first need).
const std::string &SetBasisNeed(AnalysisSettings &analysis, std::string_view choice, const dbf::Cursor &record);

}  // namespace tarlo::core
