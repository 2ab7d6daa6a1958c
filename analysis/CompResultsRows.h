#pragma once
// The rows of CompResults.dbf as the comparison and guidance charts and their reports read them:
// one row a bar (group, subject or aspect), with its pupil count, the counts in the bands of the
// four status codes and where each band's mark sits on its 100 per cent stacked bar.

#include <array>
#include <string>
#include <vector>

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::analysis {

struct CompResultsRow {
    std::string groupValue;  // GROUP_VAL, trimmed
    // GROUP_KEY as a number: by subject or aspect, the position of the subject or aspect.
    int groupKey = 0;
    int barIndex = 0;
    int groupCount = 0;
    // Comparison against expectations: in points (below, above) and in percentiles.
    int belowRes = 0, aboveRes = 0, belowPct = 0, meetsPct = 0, abovePct = 0;
    double belowResMark = 0, aboveResMark = 0, belowPctMark = 0, meetsPctMark = 0, abovePctMark = 0;
    // Whole levels of progress (0 to 4 or more) and quartiles of the progression materials.
    int progCount = 0;
    std::array<int, 5> prog{};
    std::array<double, 5> progMark{};
    int qtlCount = 0;
    std::array<int, 4> qtl{};
    std::array<double, 4> qtlMark{};
};

// Every row in record order; the table is left on its first record.
std::vector<CompResultsRow> readCompResultsRows(core::TableComponent &compResults);

}  // namespace tarlo::analysis
