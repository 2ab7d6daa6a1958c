/*
 * Builds the sets of parts that the return imports work on out of one application context. The set
 * for a school's or LA's return also needs the user interface, because it carries a callback that
 * draws pupil ids and may have to speak to the user; the set for a full return carries the parts
 * for exclusive use instead.
 */
#include "import/returns/ReturnsContext.h"

#include "core/AppContext.h"
#include "core/pupildata/PupilIds.h"

namespace tarlo::imports::returns {

namespace {

// New pupil ids from the counter of the program's pupil tables.
std::function<bool(int count, int &first)> pupilIdAllocator(core::TdmPupilData &pupilData, ui::UserInterface &ui) {
    // Both captures are references, so the pupil tables and the user interface must outlive every
    // copy of this callback.
    return [&pupilData, &ui](int count, int &first) { return core::AllocatePupilIdBlock(pupilData, ui, count, first); };
}

}  // namespace

ReturnParts returnParts(core::AppContext &ctx, ui::UserInterface &ui) {
    return {.returns = ctx.dmSchoolDataReturns,
            .pupilData = ctx.dmPupilData,
            .auditTables = ctx.dmAudit,
            .lookupTables = ctx.dmLookup,
            .years = ctx.years,
            .audit = ctx.audit,
            .lookups = ctx.lookups,
            .installation = ctx.installation,
            .archivePassword = ctx.archivePassword,
            .tempFolder = ctx.folders.TempFolder,
            .yearTables = {ctx.dmPupilData, ctx.years, ctx.audit},
            .modules = core::dataModuleSet(ctx),
            .importLog = {ctx.dmAudit, ctx.user, ctx.computer, ctx.audit, ctx.years},
            .allocatePupilIds = pupilIdAllocator(ctx.dmPupilData, ui)};
}

// No user interface is taken here, as this set has no id callback.
FullReturnParts fullReturnParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .returns = ctx.dmSchoolDataReturns,
            .years = ctx.years,
            .lookups = ctx.lookups,
            .aspectFields = ctx.aspects.AspectResultFields,
            .exclusiveUse = {{ctx.folders, ctx.flags, ctx.user, ctx.computer, ctx.dmLck}, core::dataModuleSet(ctx)}};
}

}  // namespace tarlo::imports::returns
