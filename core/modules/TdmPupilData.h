#pragma once
// Every table about pupils (Data/PPD): the register, one table per academic year and the
// per-pupil notes, evidence, qualifications and GCSE tables.

#include "core/modules/DataModule.h"
#include "core/modules/RegisterLookup.h"

namespace tarlo::core {

class TdmPupilData : public DataModule {
public:
    explicit TdmPupilData(const ModuleEnvironment &environment);

    // The year table of slot n, the year E-n; taMinus0 is the current year.
    TableComponent &taMinus(int slot) const { return *taMinus_.at(static_cast<std::size_t>(slot)); }

    TableComponent &taMinus0 = component("taMinus0");
    TableComponent &taMinus0Edit = component("taMinus0Edit");
    TableComponent &taMinus1Leavers = component("taMinus1Leavers");
    TableComponent &taLookupLists = component("taLookupLists");
    TableComponent &taPupils = component("taPupils");
    TableComponent &taPupilsLookupLists = component("taPupilsLookupLists");
    TableComponent &taPupilCounter = component("taPupilCounter");
    TableComponent &taNotes = component("taNotes");
    TableComponent &taEvidence = component("taEvidence");
    TableComponent &taEvidence2 = component("taEvidence2");
    TableComponent &taAddQuals = component("taAddQuals");
    TableComponent &taUserQualTypes = component("taUserQualTypes");
    TableComponent &taClassList = component("taClassList");
    TableComponent &taGcse = component("taGcse");

    void DatasetBeforeClose(TableComponent &table) override;

protected:
    std::string calculate(const TableComponent &table, const DerivedFieldDecl &field) const override;
    dbf::Value lookUp(const TableComponent &table, const DerivedFieldDecl &field) const override;

private:
    PerSlot<TableComponent *> taMinus_ = family("taMinus");
    // The register row of taMinus0's pupil, for its lookup fields and CHRON_YEAR.
    mutable RegisterLookup register_{taPupils};
};

}  // namespace tarlo::core
