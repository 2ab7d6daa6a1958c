#pragma once
// The tables of an imported data return (Data/SDR), in the pupil data's layouts. The return
// importers point the pupil and year tables at the unpacked return's files.

#include "core/modules/DataModule.h"
#include "core/modules/RegisterLookup.h"

namespace tarlo::core {

class TdmSchoolDataReturns : public DataModule {
public:
    explicit TdmSchoolDataReturns(const ModuleEnvironment &environment);

    TableComponent &taMinus(int slot) const { return *taMinus_.at(static_cast<std::size_t>(slot)); }

    TableComponent &taPupils = component("taPupils");
    TableComponent &taMinus0 = component("taMinus0");
    TableComponent &taNotes = component("taNotes");

    void DatasetBeforeClose(TableComponent &table) override;

protected:
    std::string calculate(const TableComponent &table, const DerivedFieldDecl &field) const override;

private:
    PerSlot<TableComponent *> taMinus_ = family("taMinus");
    // The register row of taMinus0's pupil, for its CHRON_YEAR.
    mutable RegisterLookup register_{taPupils};
};

}  // namespace tarlo::core
