#pragma once
// The earlier year tables of TdmPupilData (taMinus1 ... taMinus16) and the GCSE table handled as
// a set: opened, closed, linked to the current pupil or read on their own, indexed and scoped.
// Slot n is the year E-n; "n" below is HistoryYearCount while pupil data is edited by hand
// (AUD_ManualEdit) and YearsSince2000 otherwise.

#include <string_view>

namespace tarlo::core {

class AppContext;
class TableComponent;
class TdmPupilData;
class TdmSchoolDataReturns;
struct AuditGlobals;
struct ImportRun;
struct YearGlobals;

// What the set reads: the pupil data module's tables, the years and the audit method in force.
struct YearTableSet {
    YearTableSet(TdmPupilData &pupilData, const YearGlobals &years, const AuditGlobals &audit)
        : pupilData(pupilData), years(years), audit(audit) {}

    TdmPupilData &pupilData;
    const YearGlobals &years;
    const AuditGlobals &audit;
};
// The year tables of a program's context.
YearTableSet yearTableSet(AppContext &ctx);

// How many earlier year tables the set holds now.
int yearTableCount(const YearGlobals &years, const AuditGlobals &audit);
inline int yearTableCount(const YearTableSet &set) { return yearTableCount(set.years, set.audit); }

// Slots 1..n (or 1..count) in slot order, then taGcse; tables already open stay as they are.
void OpenYearTables(YearTableSet set);
void OpenYearTablesUpTo(YearTableSet set, int count);
// Every open earlier year table and taGcse.
void CloseYearTables(YearTableSet set);
// Takes effect at their next open.
void SetYearTablesExclusive(YearTableSet set, bool exclusive);

// Slots 1..YearsSince2000 and taGcse follow taMinus0's pupil on their PUPIL_ID tag, or stop
// following it so that they can be read whole.
void LinkYearTablesToCurrentYear(YearTableSet set);
void UnlinkYearTables(YearTableSet set);
// The same for an imported data return (TdmSchoolDataReturns): its year tables of slots
// 1..YearsSince2000 follow its current-year table's pupil on their PUPIL_ID tag.
void LinkReturnYearTables(TdmSchoolDataReturns &returns, const YearGlobals &years);
// Every open table of slots 1..n and taGcse: PUPIL_ID order, keys low..high (pupil keys,
// STR(PUPIL_ID,8,0)).
void ScopeYearTablesToPupil(YearTableSet set, std::string_view low, std::string_view high);
// The register and the per-pupil tables back in their pupil orders, following taMinus0.
void RestorePupilDetailLinks(YearTableSet set);

// The open tables of slots 1..YearsSince2000 (or 1..count) and taGcse: the named order, first
// record.
void SetYearTablesIndex(YearTableSet set, std::string_view index);
void SetYearTablesIndexUpTo(YearTableSet set, std::string_view index, int count);

// The table of a calendar year when LowestYear <= year <= EffectiveYear and the import run selected
// the year; null otherwise.
TableComponent *YearTableFor(YearTableSet set, const ImportRun &run, int year);
bool IsYearTableAvailable(const YearGlobals &years, const ImportRun &run, int year);

}  // namespace tarlo::core
