/*
 * Names the working tables that analysis and printing share through one module. The base is
 * constructed with the Temporary id before the references ask it for their components.
 */
#pragma once
// Working tables of analysis and printing, in this computer's temporary folder.

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmTemporary : public DataModule {
public:
    explicit TdmTemporary(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::Temporary) {}

    // No initialiser here reads another member, so a table can be added anywhere in the list,
    // provided its string names a component of this module.
    TableComponent &taCompData = component("taCompData");
    TableComponent &taCompResults = component("taCompResults");
    TableComponent &taSchlData = component("taSchlData");
    TableComponent &taP6Data = component("taP6Data");
    TableComponent &taP6DataGroupMax = component("taP6DataGroupMax");
    TableComponent &taSpreadData = component("taSpreadData");
    TableComponent &taSpreadBands = component("taSpreadBands");
    TableComponent &taValueAddedData = component("taValueAddedData");
    TableComponent &taToPrint = component("taToPrint");
};

}  // namespace tarlo::core
