#pragma once
// Level, score and year conversions: plain functions over the lookup caches that start-up
// fills once. They read no table and keep no state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/NumberText.h"
#include "core/conversions/Subjects.h"

namespace tarlo::core {

// The position (from 0) of a backup type code ("BCK_MANUAL") in `BackupTypeTags`, ignoring
// case; none when the code is not there. The caller then shows InvalidBackupTypeMessage as an
// error box and abandons its operation without a further word.
std::optional<int> BackupTypeIndex(const std::vector<std::string> &backupTypeTags, std::string_view code);
std::string InvalidBackupTypeMessage(std::string_view code);

// "YYYY-MM-DD" to "DD/MM/YYYY"; empty stays empty.
std::string IsoToDisplayDate(std::string_view iso);

}  // namespace tarlo::core
