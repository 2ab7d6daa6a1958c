/*
 * Applies one operation at a time to the earlier year tables and the GCSE table. Most functions
 * pass a small lambda to a shared slot loop and then treat taGcse separately, since it has no
 * slot. How many slots are touched depends on the function: some follow the audit method in force,
 * some use YearsSince2000 and closing covers them all. The last two functions turn a calendar year
 * into its slot for an import.
 */
#include "core/pupildata/YearTables.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/ImportRun.h"
#include "core/pupildata/AuditMethods.h"

namespace tarlo::core {

namespace {

// Slot 0 is the current-year table, so kSlotCount - 1 is the highest earlier slot. A negative
// count becomes 0 and the slot loop then does nothing.
int clampSlots(int count) { return std::clamp(count, 0, kSlotCount - 1); }

template <class F>
void forEachSlot(const TdmPupilData &dmPupilData, int count, F &&f) {
    for (int slot = 1; slot <= clampSlots(count); ++slot) f(dmPupilData.taMinus(slot));
}

void useOrder(TableComponent &table, std::string_view index) {
    if (table.order() != index) table.setOrder(index);
}

}  // namespace

YearTableSet yearTableSet(AppContext &ctx) { return {ctx.dmPupilData, ctx.years, ctx.audit}; }

int yearTableCount(const YearGlobals &years, const AuditGlobals &audit) {
    // The first test keeps an undefined audit method from passing as a manual edit, whatever id
    // the lookup returns.
    const bool manualEdit =
        audit.CurrentAuditMethod != AUD_Undefined && audit.CurrentAuditMethod == auditMethodId(audit, "AUD_ManualEdit");
    return clampSlots(manualEdit ? years.HistoryYearCount : years.YearsSince2000);
}

void OpenYearTables(YearTableSet set) { OpenYearTablesUpTo(set, yearTableCount(set)); }

void OpenYearTablesUpTo(YearTableSet set, int count) {
    forEachSlot(set.pupilData, count, [](TableComponent &t) {
        if (!t.isOpen()) t.open();
    });
    if (!set.pupilData.taGcse.isOpen()) set.pupilData.taGcse.open();
}

void CloseYearTables(YearTableSet set) {
    // Goes through every slot rather than the present count: the audit method or the years may
    // have changed since opening, and a table above the new count would stay open.
    forEachSlot(set.pupilData, kSlotCount - 1, [](TableComponent &t) { t.close(); });
    set.pupilData.taGcse.close();
}

void SetYearTablesExclusive(YearTableSet set, bool exclusive) {
    forEachSlot(set.pupilData, yearTableCount(set), [exclusive](TableComponent &t) { t.setExclusive(exclusive); });
    set.pupilData.taGcse.setExclusive(exclusive);
}

void LinkYearTablesToCurrentYear(YearTableSet set) {
    TableComponent &master = set.pupilData.taMinus0;
    // The audit method plays no part here: the count is YearsSince2000 during a manual edit too,
    // and unlinking uses the same count.
    forEachSlot(set.pupilData, set.years.YearsSince2000,
                [&master](TableComponent &t) { t.setMaster(master, "PUPIL_ID", "PUPIL_ID"); });
    set.pupilData.taGcse.setMaster(master, "PUPIL_ID", "PUPIL_ID");
}

void LinkReturnYearTables(TdmSchoolDataReturns &returns, const YearGlobals &years) {
    for (int slot = 1; slot <= clampSlots(years.YearsSince2000); ++slot)
        returns.taMinus(slot).setMaster(returns.taMinus0, "PUPIL_ID", "PUPIL_ID");
}

void UnlinkYearTables(YearTableSet set) {
    forEachSlot(set.pupilData, set.years.YearsSince2000, [](TableComponent &t) { t.clearMaster(); });
    set.pupilData.taGcse.clearMaster();
}

void ScopeYearTablesToPupil(YearTableSet set, std::string_view low, std::string_view high) {
    auto scope = [&](TableComponent &t) {
        if (!t.isOpen()) return;
        // The order comes before the scope because low and high are keys of the PUPIL_ID order.
        useOrder(t, "PUPIL_ID");
        t.setScope(low, high);
    };
    forEachSlot(set.pupilData, yearTableCount(set), scope);
    scope(set.pupilData.taGcse);
}

void RestorePupilDetailLinks(YearTableSet set) {
    TdmPupilData &pd = set.pupilData;
    TableComponent &master = pd.taMinus0;
    // The register only gets its index here; the four tables below also get taMinus0 as master,
    // with taAddQuals and taNotes following through tags of their own.
    pd.taPupils.setIndexName("PUPIL_ID");
    pd.taEvidence.setMaster(master, "PUPIL_ID", "PUPIL_ID");
    pd.taEvidence2.setMaster(master, "PUPIL_ID", "PUPIL_ID");
    pd.taAddQuals.setMaster(master, "PUPIL_ID", "PUP_YEAR");
    pd.taNotes.setMaster(master, "PUPIL_ID", "PUP_DATE");
}

void SetYearTablesIndex(YearTableSet set, std::string_view index) {
    SetYearTablesIndexUpTo(set, index, set.years.YearsSince2000);
}

void SetYearTablesIndexUpTo(YearTableSet set, std::string_view index, int count) {
    auto order = [index](TableComponent &t) {
        if (!t.isOpen()) return;
        t.setOrder(index);
        t.first();
    };
    forEachSlot(set.pupilData, count, order);
    order(set.pupilData.taGcse);
}

bool IsYearTableAvailable(const YearGlobals &years, const ImportRun &run, int year) {
    const int e = years.EffectiveYear;
    // With EffectiveYear 2012, year 2009 gives index 3. These tests must come before the array
    // access: they keep the index between 0 and kSlotCount - 1, and an EffectiveYear of 0 means
    // there is no year to count from.
    if (e == 0 || year < years.LowestYear || year > e || e - year >= kSlotCount) return false;
    return run.YearsSelectedForImport[static_cast<std::size_t>(e - year)];
}

TableComponent *YearTableFor(YearTableSet set, const ImportRun &run, int year) {
    if (!IsYearTableAvailable(set.years, run, year)) return nullptr;
    // The effective year itself gives slot 0, the current-year table. The pointer refers to a
    // table that the pupil data module owns.
    return &set.pupilData.taMinus(set.years.EffectiveYear - year);
}

}  // namespace tarlo::core
