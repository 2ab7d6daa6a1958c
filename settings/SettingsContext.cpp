#include "settings/SettingsContext.h"

#include "core/AppContext.h"
#include "core/lookups/ContextYearView.h"
#include "core/lookups/ListLoaders.h"
#include "core/pupildata/ContextBinding.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::settings {

SetTarloYrParts setTarloYrParts(core::AppContext &ctx) {
    return {.years = ctx.years,
            .settings = ctx.settings,
            .installation = ctx.installation,
            .pupilData = ctx.dmPupilData,
            .runAsYear = [&ctx](int year, core::YearView *yearView) {
                // The year tables are bound anew only while closed.
                core::CloseAllDataModules(ctx);
                ctx.years.EffectiveYear = year;
                core::ContextYearView view(ctx, yearView);
                core::SetEffectiveYear(ctx, ctx.lookups, ctx.settings.LowHistoryYear, &view);
            }};
}

ClassListParts classListParts(core::AppContext &ctx) {
    return {ctx.dmPupilData, ctx.installation, ctx.years, ctx.lookups.ClassCodeList};
}

OptionsParts optionsParts(core::AppContext &ctx) {
    return {.dmSettings = ctx.dmSettings,
            .installation = ctx.installation,
            .years = ctx.years,
            .settings = ctx.settings,
            .folders = ctx.folders,
            .targets = ctx.targets,
            .applyToYears = [&ctx](core::YearView *yearView) {
                core::LoadExternalSourceAspectFlags(ctx);
                core::CloseDataModules(ctx, core::daPupilData | core::daSchoolDataReturns | core::daAudit);
                core::ContextYearView view(ctx, yearView);
                core::SetEffectiveYear(ctx, ctx.lookups, ctx.settings.LowHistoryYear, &view);
            }};
}

}  // namespace tarlo::settings
