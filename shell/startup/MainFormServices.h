#pragma once
// Routines of the main window's unit that other parts call: the analysis notes, group headings,
// the basis-of-need key, the subject tree, the school's group lists, the qualification types,
// the external-source flags, the workstation's name and the warning about a last System manager.

#include <string>
#include <string_view>

#include "core/LookupLists.h"
#include "core/StartupGlobals.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {
class AppContext;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

// The sixteen note texts (both texts of every AnalysisNote).
void SetAnalysisNoteTexts(core::AppContext &ctx);
const std::string &AnalysisNoteText(const core::AppContext &ctx, core::AnalysisNote note, bool specifiedNeed);

// The heading of a report group for the record's value of `field` (or of GROUP_VAL when
// `useGroupVal`). `reportName` is the report in force; the ranking reports name a result's
// level, the previous year's from ctx.dmPupilData.taMinus1 at its current row.
std::string GroupHeadingText(core::AppContext &ctx, const dbf::Cursor &record, std::string_view field, bool useGroupVal,
                             std::string_view reportName = {});

// The need key the percentile lookups use, padded to five characters, into BasisNeedKey.
// `choice` is a need code, "Ignore" or "Default" (the record's own first need).
const std::string &SetBasisNeed(core::AppContext &ctx, std::string_view choice, const dbf::Cursor &record);

// The subject and aspect tree; its root reads "All aspects and subjects" for the evidence tree
// and "Overall average" otherwise.
core::SubjectTreeNode CreateComboTreeNodes(bool evidenceTree);

// Refills SchoolKeyStages, SchoolNcYears and SchoolClasses with the distinct values of the
// school's current-year records (taLookupLists), each in order.
void LoadSchoolGroupLists(core::AppContext &ctx, bool keyStages, bool ncYears, bool classes);

// QualificationTypes: every TYPE of STDQUALTYPES.DBF, then of USERQUALTYPES.DBF.
void LoadQualificationTypes(core::AppContext &ctx);

// ExternalSourceAspectFlags from ExternalData.dbf for DefinitiveSourceName (PIVATS combines the
// PIVATS4 and PIVATS5 rows); all false without a definitive source.
void LoadExternalSourceAspectFlags(core::AppContext &ctx);

// The computer's name for display (its host name); the machine id identifies it.
std::string GetWorkstationName();

// The warning shown when exactly one live System manager account is left.
void WarnSingleSystemManager(core::AppContext &ctx, ui::UserInterface &ui, bool addMenuHint);

} // namespace tarlo::shell
