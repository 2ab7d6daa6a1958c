// The one place the analyses take their parts out of the application context: callers that hold
// the whole context (the windows, their registration and the tests) hand it over as it stands.

#include "analysis/CompResults.h"
#include "analysis/CurrentYearSummaries.h"
#include "analysis/ThresholdDlg.h"
#include "analysis/ValueAdded.h"
#include "core/AppContext.h"

namespace tarlo::analysis {

CompResultsParts::CompResultsParts(core::AppContext &ctx)
    : compData(ctx.dmTemporary.taCompData),
      compResults(ctx.dmTemporary.taCompResults),
      subjectAbbreviations(ctx.lookups.SubjectAbbreviations),
      laModule(ctx.installation.LaModule),
      names{&ctx.dmPupilData.taMinus0, ctx.installation.VornModule} {}

SummaryParts::SummaryParts(core::AppContext &ctx)
    : lookups(ctx.lookups),
      installation(ctx.installation),
      pAxis(ctx.dmLookup.taPAxis),
      averages(ctx.dmComparative.taAverages),
      analysis(ctx.analysis),
      selection(ctx.pupilSelection) {}

ThresholdParts::ThresholdParts(core::AppContext &ctx)
    : localSettings(ctx.dmSettings.taLocalSettings), settings(ctx.settings), user(ctx.user) {}

ValueAddedParts::ValueAddedParts(core::AppContext &ctx)
    : fittedPercentiles(ctx.dmComparative.taPercentilesFitted),
      pupilData(ctx.dmPupilData),
      valueAddedData(ctx.dmTemporary.taValueAddedData),
      lookups(ctx.lookups) {}

}  // namespace tarlo::analysis
