/*
 * Keeps record numbers in a sorted vector without duplicates. The constructor establishes that
 * order, and the rest depends on it: lookups are binary searches, and the bulk operations merge
 * two sorted ranges in one pass.
 */
#include "core/dbf/cursor/RecordSet.h"

#include <algorithm>

namespace tarlo::dbf {

RecordSet::RecordSet(std::vector<std::uint32_t> recnos) : recnos_(std::move(recnos)) {
    std::sort(recnos_.begin(), recnos_.end());
    // Drops only equal neighbours, hence the sort first: 5, 2, 5 becomes 2, 5, 5 and then 2, 5.
    recnos_.erase(std::unique(recnos_.begin(), recnos_.end()), recnos_.end());
}

bool RecordSet::contains(std::uint32_t recno) const {
    return std::binary_search(recnos_.begin(), recnos_.end(), recno);
}

void RecordSet::insert(std::uint32_t recno) {
    auto it = std::lower_bound(recnos_.begin(), recnos_.end(), recno);
    if (it == recnos_.end() || *it != recno) recnos_.insert(it, recno);
}

void RecordSet::remove(std::uint32_t recno) {
    auto it = std::lower_bound(recnos_.begin(), recnos_.end(), recno);
    if (it != recnos_.end() && *it == recno) recnos_.erase(it);
}

void RecordSet::remove(const std::vector<std::uint32_t> &recnos) {
    // The caller's list may be unsorted or repeat numbers; set_difference needs it sorted.
    RecordSet gone(recnos);
    std::vector<std::uint32_t> kept;
    kept.reserve(recnos_.size());
    std::set_difference(recnos_.begin(), recnos_.end(), gone.recnos_.begin(), gone.recnos_.end(),
                        std::back_inserter(kept));
    recnos_.swap(kept);
}

void RecordSet::intersect(const RecordSet &other) {
    std::vector<std::uint32_t> kept;
    std::set_intersection(recnos_.begin(), recnos_.end(), other.recnos_.begin(), other.recnos_.end(),
                          std::back_inserter(kept));
    recnos_.swap(kept);
}

}  // namespace tarlo::dbf
