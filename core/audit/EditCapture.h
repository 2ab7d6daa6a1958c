#pragma once
// The current pupil's values as they were when the edit began, and what the edit touched: the
// state of one pupil edit, kept by the audit trail that compares with it when the record is
// posted.

#include <array>
#include <string>

#include "core/GlobalVariables.h"

namespace tarlo::core {

struct EditCapture {
    LevelCodeGrid OldResultValues{};
    LevelCodeGrid OldTarget1Values{};
    LevelCodeGrid OldTarget2Values{};
    std::array<std::string, 3> OldNeedValues;
    PerAspect<bool> AutoTargetFlags1{};
    PerAspect<bool> AutoTargetFlags2{};
    PerAspect<bool> ImportedResultAspects{};
    PerAspect<bool> ImportedTarget1Aspects{};
    PerAspect<bool> ImportedTarget2Aspects{};
};

}  // namespace tarlo::core
