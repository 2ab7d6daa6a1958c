#pragma once
// The system lock table (Data/LCK).

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmLck : public DataModule {
public:
    explicit TdmLck(AppContext &context) : DataModule(context, DataModuleId::Lck) {}

    TableComponent &taLck = component("taLck");
};

}  // namespace tarlo::core
