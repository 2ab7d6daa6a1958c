/*
 * Each function picks members of the application context and hands them over as one braced value,
 * so the per-pupil window's logic need not know the context itself.
 */
#include "pupils/PupilContext.h"

#include "core/AppContext.h"

namespace tarlo::pupils {

// The values are matched by position here and in the functions below, so a change to a target
// type's order must be repeated in its list.
PupilWindowTables pupilWindowTables(core::AppContext &ctx) {
    return {core::dataModuleSet(ctx), ctx.installation, ctx.targets, ctx.user};
}

PupilWindowData pupilWindowData(core::AppContext &ctx) {
    return {ctx.dmPupilData, ctx.dmLookup, ctx.years, ctx.targets, ctx.installation, ctx.aspects, ctx.lookups};
}

PupilPanelsData pupilPanelsData(core::AppContext &ctx) {
    return {ctx.dmPupilData,  ctx.dmLookup, ctx.dmAudit,  ctx.lookups,  ctx.aspects,
            ctx.installation, ctx.years,    ctx.analysis, ctx.settings, ctx.user};
}

DataEntryData dataEntryData(core::AppContext &ctx) {
    return {ctx.dmPupilData, ctx.dmAudit, ctx.years, ctx.audit,   ctx.aspects,
            ctx.targets,     ctx.lookups, ctx.user,  ctx.settings};
}

PupilRecordParts pupilRecordParts(core::AppContext &ctx) {
    return {{ctx.dmPupilData, ctx.dmLookup, ctx.dmSettings, ctx.installation, ctx.settings, ctx.lookups, ctx.aspects},
            ctx.years};
}

}  // namespace tarlo::pupils
