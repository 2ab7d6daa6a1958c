/*
 * Selects from the application context the tables, lookups and settings that the analyses work on.
 * compDataParts and summaryParts read the context itself; the other three functions read only a
 * CompDataParts, so they need no context of their own. The designated initialisers must keep the
 * member order of the struct they fill, or the code does not compile.
 */
#include "analysis/AnalysisContext.h"

#include "core/AppContext.h"

namespace tarlo::analysis {

CompDataParts compDataParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .temporary = ctx.dmTemporary,
            .fittedPercentiles = ctx.dmComparative.taPercentilesFitted,
            .lookupTables = ctx.dmLookup,
            .localSettings = ctx.dmSettings.taLocalSettings,
            .years = ctx.years,
            .audit = ctx.audit,
            .targets = ctx.targets,
            .aspects = ctx.aspects,
            .lookups = ctx.lookups,
            .analysis = ctx.analysis,
            .selection = ctx.pupilSelection,
            .settings = ctx.settings,
            .installation = ctx.installation,
            .folders = ctx.folders,
            .user = ctx.user};
}

SummaryParts summaryParts(core::AppContext &ctx) {
    return {.lookups = ctx.lookups,
            .installation = ctx.installation,
            .pAxis = ctx.dmLookup.taPAxis,
            .averages = ctx.dmComparative.taAverages,
            .analysis = ctx.analysis};
}

// The result holds the address of taMinus0, the current-year table inside the pupil data module,
// so it may be used only while that module exists.
CompResultsParts compResultsParts(const CompDataParts &parts) {
    return {.compData = parts.temporary.taCompData,
            .compResults = parts.temporary.taCompResults,
            .subjectAbbreviations = parts.lookups.SubjectAbbreviations,
            .laModule = parts.installation.LaModule,
            .names = {&parts.pupilData.taMinus0, parts.installation.VornModule}};
}

ThresholdParts thresholdParts(const CompDataParts &parts) {
    return {.localSettings = parts.localSettings, .settings = parts.settings, .user = parts.user};
}

// Passes on the same fitted percentiles and pupil data that the comparison uses, with the value
// added table taken from the temporary module.
ValueAddedParts valueAddedParts(const CompDataParts &parts) {
    return {.fittedPercentiles = parts.fittedPercentiles,
            .pupilData = parts.pupilData,
            .valueAddedData = parts.temporary.taValueAddedData,
            .lookups = parts.lookups};
}

}  // namespace tarlo::analysis
