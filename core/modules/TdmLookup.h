/*
 * Exposes the reference tables as members of one module, so that callers name a table in code
 * instead of looking it up by string. Construction first builds the DataModule base for the Lookup
 * id, then binds each reference through it; the class adds no state or behaviour of its own.
 */
#pragma once
// Reference tables of Data/LKP; the program only reads them.

#include "core/modules/DataModule.h"

namespace tarlo::core {

class TdmLookup : public DataModule {
public:
    // The id is fixed here, so an instance differs from another only by its environment.
    explicit TdmLookup(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::Lookup) {}

    // A reference cannot be bound again, so these stay on the same components for the module's
    // life. They are not const: reading only is a rule for callers to keep.
    TableComponent &taLanguageCodes = component("taLanguageCodes");
    TableComponent &taEthnicityCodes = component("taEthnicityCodes");
    TableComponent &taNQFLevels = component("taNQFLevels");
    TableComponent &taStdQualTypes = component("taStdQualTypes");
    TableComponent &taNcYears = component("taNcYears");
    TableComponent &taPData = component("taPData");
    TableComponent &taPDataOld = component("taPDataOld");
    TableComponent &taPAspects = component("taPAspects");
    TableComponent &taPSubjects = component("taPSubjects");
    TableComponent &taPAxis = component("taPAxis");
    TableComponent &taPivatsXRef = component("taPivatsXRef");
    TableComponent &taPivats5SubjectXRef = component("taPivats5SubjectXRef");
    TableComponent &taPivats5OutcomeXRef = component("taPivats5OutcomeXRef");
    TableComponent &taSchools = component("taSchools");
    TableComponent &taAuths = component("taAuths");
    TableComponent &taAComp = component("taAComp");
    TableComponent &taBackupTypes = component("taBackupTypes");
    TableComponent &taImportValidationMatrix = component("taImportValidationMatrix");
    TableComponent &taCTFXRef = component("taCTFXRef");
    TableComponent &taBSquaredXRef = component("taBSquaredXRef");
    TableComponent &taMethods = component("taMethods");
    TableComponent &taPgXRef = component("taPgXRef");
    TableComponent &taPgQuartiles = component("taPgQuartiles");
};

}  // namespace tarlo::core
