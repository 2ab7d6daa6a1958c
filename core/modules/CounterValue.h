#pragma once
// The shared counters of Counter.dbf (one row): NEXT_ID numbers evidence files, NEXT_CTF the
// Common Transfer Files, NEXT_IMP the Excel and CSV imports. Every computer on the data folder
// takes numbers from the same row, so the read-increment-write runs under the record lock.

#include <optional>
#include <string_view>

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

// `field` + 1 on an open Counter.dbf, posted under the record lock, which is released again;
// nothing when the lock was not had within `lockWaitMs`. A counter without its record gets one
// (under the table lock, so that two computers do not both add it), holding 1 in `field`.
// Engine errors go on to the caller with the edit cancelled and the lock released.
std::optional<int> takeNextCounterValue(dbf::Cursor &counter, std::string_view field, int lockWaitMs);

}  // namespace tarlo::core
