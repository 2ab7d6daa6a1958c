#pragma once
// The system lock table (Data/LCK).

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmLck : public DataModule {
public:
    explicit TdmLck(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::Lck) {}

    TableComponent &taLck = component("taLck");
};

}  // namespace tarlo::core
