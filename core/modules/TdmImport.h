/*
 * Gives importers named access to the staging and mapping tables of one data module. The
 * references are bound during construction through the base's component(), and calculate()
 * supplies the module's own derived fields as text.
 */
#pragma once
// Staging and mapping tables of the importers (Data/IMP). The importers' in-memory XML readers
// come with the importers.

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmImport : public DataModule {
public:
    explicit TdmImport(const ModuleEnvironment &environment);

    // The string, not the member's name, selects the component, and the compiler does not check
    // that the two agree; rename them together.
    TableComponent &taInterim = component("taInterim");
    TableComponent &taInterimCSV = component("taInterimCSV");
    TableComponent &taInterimCSVLaModule = component("taInterimCSVLaModule");
    TableComponent &taInterimCTF = component("taInterimCTF");
    TableComponent &taInterimPivats = component("taInterimPivats");
    TableComponent &taInterimBSquared = component("taInterimBSquared");
    TableComponent &taInterimBareOnline = component("taInterimBareOnline");
    TableComponent &taInterimAM7Values = component("taInterimAM7Values");
    TableComponent &taPivats5Data = component("taPivats5Data");
    TableComponent &taSimsNeeds = component("taSimsNeeds");
    TableComponent &taFieldImportTransform = component("taFieldImportTransform");
    TableComponent &taValueImportTransform = component("taValueImportTransform");
    TableComponent &taImportTransformFields = component("taImportTransformFields");
    TableComponent &taImportTransformValues = component("taImportTransformValues");

protected:
    // Being const does not make the tables read-only here: the reference members still give
    // writable components inside this function.
    std::string calculate(const TableComponent &table, const DerivedFieldDecl &field) const override;
};

}  // namespace tarlo::core
