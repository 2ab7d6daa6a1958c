#pragma once
// The end-of-key-stage target summary: for the pupils now in Year 5 and Year 8, how many have a
// year-ahead target in English and in mathematics (the averages of the "LL" and "MA" aspects)
// and how many of those are targeted at NC Level 4 (score 19) or Level 5 (score 22) or above.

#include <string>
#include <vector>

#include "progress/ProgressTable.h"
#include "core/base/Year.h"
#include "core/table/ReportTable.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::progress {

inline constexpr double kKeyStage2Threshold = 19;  // NC Level 4
inline constexpr double kKeyStage3Threshold = 22;  // NC Level 5

struct EoksCounts {
    KeyStageCounts ks2, ks3;
};

// Counts the records the cursor visits in its filter and selection, limited for the time of the
// count to year groups 5 and 8 by adding that condition to its filter; the filter it had is put
// back afterwards, also when the count fails.
EoksCounts countEndOfKeyStageTargets(dbf::Cursor &year, const core::LevelTable &levels,
                                     const core::SubjectTable &subjects);

// The summary's introduction, line by line, in the effective year E: the targets are those for
// Summer E+1.
std::vector<std::string> eoksIntroduction(core::Year effectiveYear);
// The Key Stage 2 and Key Stage 3 blocks: a header row each, then the counts and the shares (in
// whole per cent, rounded down; "N/A" of nobody) by caption. The cohorts are those of Autumn E-1.
table::ReportTable eoksTable(const EoksCounts &counts, core::Year effectiveYear);

}  // namespace tarlo::progress
