#include "core/pupildata/YearTables.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/ImportRun.h"
#include "core/pupildata/AuditMethods.h"

namespace tarlo::core {

namespace {

int clampSlots(int count) { return std::clamp(count, 0, kSlotCount - 1); }

template <class F>
void forEachSlot(const TdmPupilData &dmPupilData, int count, F &&f) {
    for (int slot = 1; slot <= clampSlots(count); ++slot) f(dmPupilData.taMinus(slot));
}

void useOrder(TableComponent &table, std::string_view index) {
    if (table.order() != index) table.setOrder(index);
}

}  // namespace

int yearTableCount(const AppContext &ctx) {
    const bool manualEdit = ctx.audit.CurrentAuditMethod != AUD_Undefined &&
                            ctx.audit.CurrentAuditMethod == auditMethodId(ctx.audit, "AUD_ManualEdit");
    return clampSlots(manualEdit ? ctx.years.HistoryYearCount : ctx.years.YearsSince2000);
}

void OpenYearTables(AppContext &ctx) { OpenYearTablesUpTo(ctx, yearTableCount(ctx)); }

void OpenYearTablesUpTo(AppContext &ctx, int count) {
    forEachSlot(ctx.dmPupilData, count, [](TableComponent &t) {
        if (!t.isOpen()) t.open();
    });
    if (!ctx.dmPupilData.taGcse.isOpen()) ctx.dmPupilData.taGcse.open();
}

void CloseYearTables(AppContext &ctx) {
    forEachSlot(ctx.dmPupilData, kSlotCount - 1, [](TableComponent &t) { t.close(); });
    ctx.dmPupilData.taGcse.close();
}

void SetYearTablesExclusive(AppContext &ctx, bool exclusive) {
    forEachSlot(ctx.dmPupilData, yearTableCount(ctx), [exclusive](TableComponent &t) { t.setExclusive(exclusive); });
    ctx.dmPupilData.taGcse.setExclusive(exclusive);
}

void LinkYearTablesToCurrentYear(AppContext &ctx) {
    TableComponent &master = ctx.dmPupilData.taMinus0;
    forEachSlot(ctx.dmPupilData, ctx.years.YearsSince2000,
                [&master](TableComponent &t) { t.setMaster(master, "PUPIL_ID", "PUPIL_ID"); });
    ctx.dmPupilData.taGcse.setMaster(master, "PUPIL_ID", "PUPIL_ID");
}

void LinkReturnYearTables(AppContext &ctx) {
    TdmSchoolDataReturns &returns = ctx.dmSchoolDataReturns;
    for (int slot = 1; slot <= clampSlots(ctx.years.YearsSince2000); ++slot)
        returns.taMinus(slot).setMaster(returns.taMinus0, "PUPIL_ID", "PUPIL_ID");
}

void UnlinkYearTables(AppContext &ctx) {
    forEachSlot(ctx.dmPupilData, ctx.years.YearsSince2000, [](TableComponent &t) { t.clearMaster(); });
    ctx.dmPupilData.taGcse.clearMaster();
}

void ScopeYearTablesToPupil(AppContext &ctx, std::string_view low, std::string_view high) {
    auto scope = [&](TableComponent &t) {
        if (!t.isOpen()) return;
        useOrder(t, "PUPIL_ID");
        t.setScope(low, high);
    };
    forEachSlot(ctx.dmPupilData, yearTableCount(ctx), scope);
    scope(ctx.dmPupilData.taGcse);
}

void RestorePupilDetailLinks(AppContext &ctx) {
    TdmPupilData &pd = ctx.dmPupilData;
    TableComponent &master = pd.taMinus0;
    pd.taPupils.setIndexName("PUPIL_ID");
    pd.taEvidence.setMaster(master, "PUPIL_ID", "PUPIL_ID");
    pd.taEvidence2.setMaster(master, "PUPIL_ID", "PUPIL_ID");
    pd.taAddQuals.setMaster(master, "PUPIL_ID", "PUP_YEAR");
    pd.taNotes.setMaster(master, "PUPIL_ID", "PUP_DATE");
}

void SetYearTablesIndex(AppContext &ctx, std::string_view index) {
    SetYearTablesIndexUpTo(ctx, index, ctx.years.YearsSince2000);
}

void SetYearTablesIndexUpTo(AppContext &ctx, std::string_view index, int count) {
    auto order = [index](TableComponent &t) {
        if (!t.isOpen()) return;
        t.setOrder(index);
        t.first();
    };
    forEachSlot(ctx.dmPupilData, count, order);
    order(ctx.dmPupilData.taGcse);
}

bool IsYearTableAvailable(const YearGlobals &years, const ImportRun &run, int year) {
    const int e = years.EffectiveYear;
    if (e == 0 || year < years.LowestYear || year > e || e - year >= kSlotCount) return false;
    return run.YearsSelectedForImport[static_cast<std::size_t>(e - year)];
}

TableComponent *YearTableFor(AppContext &ctx, const ImportRun &run, int year) {
    if (!IsYearTableAvailable(ctx.years, run, year)) return nullptr;
    return &ctx.dmPupilData.taMinus(ctx.years.EffectiveYear - year);
}

}  // namespace tarlo::core
