#pragma once
// The value-mapping editor of the import wizards: one row per distinct value the file gives for
// the scored columns (names compared without regard to case, rows kept in name order), each
// linked to a level name of the installed scale or to none; the score list it links from (the
// level names of PData.dbf, all of them or the full levels only); the mappings remembered while
// the user moves between stages; and the snapshot that decides the "* " mark.

#include <string>
#include <string_view>
#include <vector>

#include "import/assessment/ColumnMapping.h"

namespace tarlo::imports::assessment {

struct LevelChoice {
    std::string name;  // PLEVEL
    bool fullLevel = false;
};

class ValueMapping {
public:
    const std::vector<MappingRow> &rows() const { return rows_; }
    // The level names that can be linked now.
    const std::vector<std::string> &scoreList() const { return scoreList_; }

    // The levels in table order; refills the score list.
    void setLevels(std::vector<LevelChoice> levels);
    // Full levels only or every level; a row's level that the new list lacks is cleared.
    void setFullLevelsOnly(bool fullOnly);
    bool fullLevelsOnly() const { return fullOnly_; }

    void clear() { rows_.clear(); }
    // A row for a value not yet listed; false when a row of that name exists.
    bool addValue(const std::string &value);
    int find(std::string_view name) const;
    // The level of a row; empty when the row has none or there is no such row.
    std::string levelOf(std::string_view name) const;
    void setLevel(int row, const std::string &level);
    void clearLevel(int row) { setLevel(row, {}); }
    void clearLevels();
    // A set's rows (level, import value): rows named by the import value take the level when
    // both are given, even a level the score list lacks.
    void applySet(const SetRows &rows);

    // The mappings kept between stages (value, level) for every row.
    void remember();
    void forget() { remembered_.clear(); }
    void reapplyRemembered();

    void takeSnapshot() { snapshot_ = rows_; }
    bool saved() const;
    int mappedCount() const;

private:
    void refillScoreList();

    std::vector<LevelChoice> levels_;
    bool fullOnly_ = false;
    std::vector<std::string> scoreList_;
    std::vector<MappingRow> rows_, snapshot_, remembered_;
};

}  // namespace tarlo::imports::assessment
