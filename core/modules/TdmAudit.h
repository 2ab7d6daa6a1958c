#pragma once
// History per year, computers, import and export logs (Data/AUD).

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmAudit : public DataModule {
public:
    explicit TdmAudit(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::Audit) {}

    // History_<year>.dbf and NeedsHistory_<year>.dbf of slot n, the year E-n.
    TableComponent &taHistoryMinus(int slot) const { return *taHistoryMinus_.at(static_cast<std::size_t>(slot)); }
    TableComponent &taTarloNeedsHistoryMinus(int slot) const {
        return *taTarloNeedsHistoryMinus_.at(static_cast<std::size_t>(slot));
    }

    TableComponent &taComputers = component("taComputers");
    TableComponent &taImportLog = component("taImportLog");
    TableComponent &taExportLog = component("taExportLog");

private:
    PerSlot<TableComponent *> taHistoryMinus_ = family("taHistoryMinus");
    PerSlot<TableComponent *> taTarloNeedsHistoryMinus_ = family("taTarloNeedsHistoryMinus");
};

}  // namespace tarlo::core
