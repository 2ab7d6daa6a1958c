/*
 * Keeps the rows that link a file's values to level names, sorted by name without regard to ASCII
 * case so that lookups and inserts can use a binary search. The score list is derived from the
 * levels and the full-only switch, and is rebuilt when either is set. Saved sets and remembered
 * mappings are laid over the existing rows by name; they do not add rows.
 */
#include "import/assessment/ValueMapping.h"

#include <algorithm>
#include <cctype>

#include "core/base/Text.h"
#include "import/assessment/ImportGrid.h"

namespace tarlo::imports::assessment {

namespace {

bool lessNoCase(const std::string &a, std::string_view b) { return core::compareAsciiNoCase(a, b) < 0; }

}  // namespace

void ValueMapping::setLevels(std::vector<LevelChoice> levels) {
    levels_ = std::move(levels);
    refillScoreList();
}

void ValueMapping::setFullLevelsOnly(bool fullOnly) {
    fullOnly_ = fullOnly;
    refillScoreList();
}

// A level the new list lacks is cleared for good: with "4a" not a full level, switching to full
// levels empties a row linked to it, and switching back does not restore the link. The comparison
// is exact, including case.
void ValueMapping::refillScoreList() {
    scoreList_.clear();
    for (const LevelChoice &l : levels_)
        if (!l.name.empty() && (!fullOnly_ || l.fullLevel)) scoreList_.push_back(l.name);
    for (MappingRow &r : rows_)
        if (!r.value.empty() && std::find(scoreList_.begin(), scoreList_.end(), r.value) == scoreList_.end())
            r.value.clear();
}

// Inserting at the lower bound keeps the order find() depends on. With "abs" listed, "ABS" is
// refused and the first spelling stays. An insert shifts the rows after it, so indexes taken
// earlier may no longer fit.
bool ValueMapping::addValue(const std::string &value) {
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), value,
                                     [](const MappingRow &r, const std::string &v) { return lessNoCase(r.name, v); });
    if (at != rows_.end() && sameText(at->name, value)) return false;
    rows_.insert(at, MappingRow{value, {}});
    return true;
}

int ValueMapping::find(std::string_view name) const {
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), name,
                                     [](const MappingRow &r, std::string_view v) { return lessNoCase(r.name, v); });
    if (at != rows_.end() && sameText(at->name, name)) return static_cast<int>(at - rows_.begin());
    return -1;
}

std::string ValueMapping::levelOf(std::string_view name) const {
    const int row = find(name);
    return row < 0 ? std::string() : rows_[static_cast<std::size_t>(row)].value;
}

// A row out of range is ignored, which lets applySet and reapplyRemembered pass on the -1 of a
// failed find(). The level is not checked against the score list.
void ValueMapping::setLevel(int row, const std::string &level) {
    if (row >= 0 && row < static_cast<int>(rows_.size())) rows_[static_cast<std::size_t>(row)].value = level;
}

void ValueMapping::clearLevels() {
    for (MappingRow &r : rows_) r.value.clear();
}

// Rows the set does not name keep their level; if two pairs name the same value, the later one
// wins.
void ValueMapping::applySet(const SetRows &rows) {
    for (const auto &[level, value] : rows) {
        const std::string l = trimmedText(level), v = trimmedText(value);
        if (l.empty() || v.empty()) continue;
        setLevel(find(v), l);
    }
}

void ValueMapping::remember() { remembered_ = rows_; }

// Remembered rows without a level are skipped, so they do not wipe a level set since.
void ValueMapping::reapplyRemembered() {
    for (const MappingRow &r : remembered_)
        if (!r.value.empty()) setLevel(find(r.name), r.value);
}

// Comparing by position works because both lists are in name order. The test is exact, so a
// changed case counts as unsaved.
bool ValueMapping::saved() const {
    if (rows_.size() != snapshot_.size()) return false;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].name != snapshot_[i].name || rows_[i].value != snapshot_[i].value) return false;
    return true;
}

int ValueMapping::mappedCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const MappingRow &r) { return !r.value.empty(); }));
}

}  // namespace tarlo::imports::assessment
