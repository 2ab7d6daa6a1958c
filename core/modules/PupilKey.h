#pragma once
// The one key of every lookup by pupil: STR(PUPIL_ID,8,0), as every PUPIL_ID tag of the table
// catalogue begins.

#include <string>

#include "core/dbf/store/Schema.h"

namespace tarlo::core {

inline constexpr const char *kPupilKeyExpression = "STR(PUPIL_ID,8,0)";

inline std::string pupilKey(double pupilId) {
    std::string s = dbf::store::formatNumber(pupilId, 8, 0);
    return s.empty() ? std::string(8, '*') : s;
}

}  // namespace tarlo::core
