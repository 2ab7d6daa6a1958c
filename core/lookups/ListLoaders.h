#pragma once
// Lookup lists that their owners refill after start-up: the school's group lists, the
// qualification types, the external-source flags, and the subject trees.

#include "core/LookupLists.h"

namespace tarlo::core {

class AppContext;

// The subject and aspect tree; its root reads "All aspects and subjects" for the evidence tree
// and "Overall average" otherwise.
SubjectTreeNode CreateComboTreeNodes(bool evidenceTree);

// Refills SchoolKeyStages, SchoolNcYears and SchoolClasses with the distinct values of the
// school's current-year records (taLookupLists), each in order.
void LoadSchoolGroupLists(AppContext &ctx, bool keyStages, bool ncYears, bool classes);

// QualificationTypes: every TYPE of STDQUALTYPES.DBF, then of USERQUALTYPES.DBF.
void LoadQualificationTypes(AppContext &ctx);

// ExternalSourceAspectFlags from ExternalData.dbf for DefinitiveSourceName (PIVATS combines the
// PIVATS4 and PIVATS5 rows); all false without a definitive source.
void LoadExternalSourceAspectFlags(AppContext &ctx);

}  // namespace tarlo::core
