/*
 * Binds the settings, counter and user tables to named references while the module is constructed,
 * and overrides the base's calculation of derived fields.
 */
#pragma once
// Settings, counters and users (Data/SET).

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmSettings : public DataModule {
public:
    explicit TdmSettings(const ModuleEnvironment &environment);

    TableComponent &taSystemSettings = component("taSystemSettings");
    TableComponent &taSiteSettings = component("taSiteSettings");
    TableComponent &taLocalSettings = component("taLocalSettings");
    TableComponent &taGlobalSettings = component("taGlobalSettings");
    TableComponent &taCounter = component("taCounter");
    TableComponent &taExternalData = component("taExternalData");
    TableComponent &taUsers = component("taUsers");
    TableComponent &taUserList = component("taUserList");

protected:
    // The table comes in with the field, so a single override can tell apart fields of the same
    // name in different tables.
    std::string calculate(const TableComponent &table, const DerivedFieldDecl &field) const override;
};

}  // namespace tarlo::core
