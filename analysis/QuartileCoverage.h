#pragma once
// Which start results of a key stage transition have published progression-materials quartiles
// (PgQuartiles.dbf), for the subject of each bar of a transition analysis, and the warning the
// guidance charts show when some are missing.

#include <string>
#include <vector>

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::analysis {

struct QuartileCoverage {
    // By bar.
    std::vector<bool> QuartilesPublished;
    std::vector<bool> AllStartsPublished;
    std::vector<std::string> LowestStartResults, HighestStartResults;
    // Over the bars whose quartiles passed the check.
    std::string OverallLowestStart, OverallHighestStart;
    int overallLowest = 99, overallHighest = -99;
    // "Start result 99 not found in list for KS1", one line a subject that names an unknown start.
    std::vector<std::string> unknownStarts;

    void reset(std::size_t bars);
    // bar >= 0 one bar; -1 all bars. Empty when every start result is covered.
    std::string describe(int bar, const std::string &startKs, const std::string &endKs) const;
};

struct QuartileRequest {
    std::string startKs, endKs;  // "KS1", "KS2"
    // The start results of the key stage in their order ("P4=..." lines: the name before "=").
    std::vector<std::string> startIndex;
    // How many NC results the start key stage has besides the 11 P levels.
    int ncStarts = 0;
    // The subject code of each bar.
    std::vector<std::string> subjects;
};

// Reads PgQuartiles.dbf (left in its order; nothing when closed). Results are written as shown
// ("P05", "L13"); a subject naming a start result that is not in the index counts as unpublished.
QuartileCoverage CheckQuartilePublication(core::TableComponent &quartiles, const QuartileRequest &request);

}  // namespace tarlo::analysis
