/*
 * Gives the comparative tables member names: each reference is bound by component name while the
 * module is constructed, once its DataModule base exists to be asked.
 */
#pragma once
// National averages and percentiles (Data/CMP).

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmComparative : public DataModule {
public:
    explicit TdmComparative(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::Comparative) {}

    TableComponent &taAverages = component("taAverages");
    TableComponent &taPercentiles = component("taPercentiles");
    TableComponent &taPercentilesFitted = component("taPercentilesFitted");
};

}  // namespace tarlo::core
