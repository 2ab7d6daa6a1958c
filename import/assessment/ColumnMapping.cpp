/*
 * Keeps the links between target fields and file headings for an import wizard. A reset supplies
 * the headings, linking moves them from the sorted list to rows, and unlinking or relinking moves
 * them back. The fields and rows run in parallel, so one index names the same target in both. A
 * snapshot of the rows tells whether the mapping has changed since.
 */
#include "import/assessment/ColumnMapping.h"

#include <algorithm>

#include "core/base/Text.h"
#include "import/assessment/ImportGrid.h"

namespace tarlo::imports::assessment {

namespace {

bool lessNoCase(const std::string &a, const std::string &b) { return core::compareAsciiNoCase(a, b) < 0; }

}  // namespace

ColumnMapping::ColumnMapping(std::vector<ImportTargetField> fields) : fields_(std::move(fields)) {
    for (const ImportTargetField &f : fields_) rows_.push_back({f.caption, {}});
    snapshot_ = rows_;
}

// Leaves the snapshot alone, so saved() is false after a reset if the snapshot held links.
void ColumnMapping::reset(std::vector<std::string> headings) {
    for (MappingRow &r : rows_) r.value.clear();
    available_.clear();
    for (std::string &h : headings)
        if (!h.empty() && availableIndex(h) < 0) returnToList(h);
}

int ColumnMapping::availableIndex(std::string_view heading) const {
    for (std::size_t i = 0; i < available_.size(); ++i)
        if (sameText(available_[i], heading)) return static_cast<int>(i);
    return -1;
}

void ColumnMapping::returnToList(const std::string &heading) {
    available_.insert(std::upper_bound(available_.begin(), available_.end(), heading, lessNoCase), heading);
}

bool ColumnMapping::link(int row, const std::string &heading) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    const int at = availableIndex(heading);
    if (at < 0) return false;
    // The list's spelling is kept, not the caller's. The entry must be taken out before the row's
    // old heading goes back, as that insertion could shift the position in at.
    std::string taken = available_[static_cast<std::size_t>(at)];
    available_.erase(available_.begin() + at);
    MappingRow &r = rows_[static_cast<std::size_t>(row)];
    if (!r.value.empty()) returnToList(r.value);
    r.value = std::move(taken);
    return true;
}

void ColumnMapping::unlink(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    MappingRow &r = rows_[static_cast<std::size_t>(row)];
    if (r.value.empty()) return;
    returnToList(r.value);
    r.value.clear();
}

int ColumnMapping::rowOfField(std::string_view field) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (field == fields_[i].name) return static_cast<int>(i);
    return -1;
}

int ColumnMapping::rowOfCaption(std::string_view caption) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (caption == rows_[i].name) return static_cast<int>(i);
    return -1;
}

std::string ColumnMapping::headingOf(std::string_view field) const {
    const int row = rowOfField(field);
    return row < 0 ? std::string() : rows_[static_cast<std::size_t>(row)].value;
}

// Rows are not cleared first. A heading already on a row is no longer in the list, so the first
// target to claim it keeps it.
void ColumnMapping::applySet(const SetRows &rows) {
    for (const auto &[target, heading] : rows) {
        if (heading.empty()) continue;
        const int row = rowOfField(trimmedText(target));
        if (row >= 0) link(row, heading);
    }
    // Taken even when some headings were not found, so the mapping counts as saved as it then
    // stands.
    takeSnapshot();
}

bool ColumnMapping::saved() const {
    if (rows_.size() != snapshot_.size()) return false;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].name != snapshot_[i].name || rows_[i].value != snapshot_[i].value) return false;
    return true;
}

}  // namespace tarlo::imports::assessment
