#pragma once
// Lookup lists that their owners refill after start-up: the school's group lists, the
// qualification types, the external-source flags, and the subject trees.

#include "core/LookupLists.h"

namespace tarlo::core {

class AppContext;
class TdmLookup;
class TdmPupilData;
class TdmSettings;
struct SettingsGlobals;

// What the loaders read and refill: the lookup lists and the aspects' external-source flags, from
// the pupil data, lookup and settings modules, for this school and its definitive source.
struct ListLoaderParts {
    ListLoaderParts(TdmPupilData &dmPupilData, TdmLookup &dmLookup, TdmSettings &dmSettings,
                    const InstallationFlags &installation, const SettingsGlobals &settings, LookupLists &lookups,
                    AspectVocabulary &aspects)
        : dmPupilData(dmPupilData), dmLookup(dmLookup), dmSettings(dmSettings), installation(installation),
          settings(settings), lookups(lookups), aspects(aspects) {}

    TdmPupilData &dmPupilData;
    TdmLookup &dmLookup;
    TdmSettings &dmSettings;
    const InstallationFlags &installation;
    const SettingsGlobals &settings;
    LookupLists &lookups;
    AspectVocabulary &aspects;
};
// The loaders' parts of a program's context.
ListLoaderParts listLoaderParts(AppContext &ctx);

// The subject and aspect tree; its root reads "All aspects and subjects" for the evidence tree
// and "Overall average" otherwise.
SubjectTreeNode CreateComboTreeNodes(bool evidenceTree);

// Refills SchoolKeyStages, SchoolNcYears and SchoolClasses with the distinct values of the
// school's current-year records (taLookupLists), each in order.
void LoadSchoolGroupLists(ListLoaderParts parts, bool keyStages, bool ncYears, bool classes);

// QualificationTypes: every TYPE of STDQUALTYPES.DBF, then of USERQUALTYPES.DBF.
void LoadQualificationTypes(ListLoaderParts parts);

// ExternalSourceAspectFlags from ExternalData.dbf for DefinitiveSourceName (PIVATS combines the
// PIVATS4 and PIVATS5 rows); all false without a definitive source.
void LoadExternalSourceAspectFlags(ListLoaderParts parts);

}  // namespace tarlo::core
