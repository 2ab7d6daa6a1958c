#include "settings/SettingsContext.h"

#include "core/AppContext.h"
#include "core/lookups/ContextYearView.h"
#include "core/lookups/ListLoaders.h"
#include "core/pupildata/ContextBinding.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::settings {

namespace {

// Binds the year tables anew to the years the globals name (their modules closed) and shows the
// main window's view the year: the parts it reads, taken from the context once.
struct YearBinding {
    core::YearGlobals &years;
    core::LookupLists &lookups;
    const core::SettingsGlobals &settings;
    core::ModuleYearBinder binder;
    core::ListLoaderParts lists;  // what the view refills for the year

    void bind(core::YearView *yearView) {
        core::ContextYearView view(lists, yearView);
        core::SetEffectiveYear(years, lookups, settings.LowHistoryYear, binder, &view);
    }
};

YearBinding yearBinding(core::AppContext &ctx) {
    return {.years = ctx.years,
            .lookups = ctx.lookups,
            .settings = ctx.settings,
            .binder = {ctx.dmPupilData, ctx.dmSchoolDataReturns, ctx.dmAudit},
            .lists = core::listLoaderParts(ctx)};
}

}  // namespace

SetTarloYrParts setTarloYrParts(core::AppContext &ctx) {
    return {.years = ctx.years,
            .settings = ctx.settings,
            .installation = ctx.installation,
            .pupilData = ctx.dmPupilData,
            .runAsYear = [modules = core::dataModuleSet(ctx),
                          binding = yearBinding(ctx)](int year, core::YearView *yearView) mutable {
                // The year tables are bound anew only while closed.
                core::CloseAllDataModules(modules);
                binding.years.EffectiveYear = year;
                binding.bind(yearView);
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
            .applyToYears = [modules = core::dataModuleSet(ctx),
                             binding = yearBinding(ctx)](core::YearView *yearView) mutable {
                core::LoadExternalSourceAspectFlags(binding.lists);
                core::CloseDataModules(modules, core::daPupilData | core::daSchoolDataReturns | core::daAudit);
                binding.bind(yearView);
            }};
}

}  // namespace tarlo::settings
