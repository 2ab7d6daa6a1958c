/*
 * Connects the year change and the target checks to the application's data modules. A year change
 * passes through a ModuleYearBinder, which turns a family and slot into a component and gives it
 * the year. The checks receive their settings gathered in a TargetCheckContext, with the current
 * pupil year and slot 0 of the history as their tables.
 */
#include "core/pupildata/ContextBinding.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

TableComponentRef componentRef(TableComponent &component) {
    // The callback ignores the cursor it is handed and calls the component's own open(), which
    // brings the bound file, password and tags. It captures by reference, so the component must
    // outlive the result.
    return {component, [&component](dbf::Cursor &) { component.open(); }};
}

}  // namespace

void ModuleYearBinder::bindSlot(YearFamily family, int slot, int year) {
    switch (family) {
    case YearFamily::PupilYears: pupilData_.taMinus(slot).setYear(year); break;
    case YearFamily::ReturnYears: returns_.taMinus(slot).setYear(year); break;
    case YearFamily::History: dmAudit_.taHistoryMinus(slot).setYear(year); break;
    case YearFamily::NeedsHistory: dmAudit_.taTarloNeedsHistoryMinus(slot).setYear(year); break;
    }
}

void ModuleYearBinder::bindPupilDataComponent(std::string_view component, int year) {
    pupilData_.component(component).setYear(year);
}

void SetEffectiveYear(AppContext &context, YearLookupLists &lists, std::string_view lowHistoryYear, YearView *view) {
    ModuleYearBinder binder(context.dmPupilData, context.dmSchoolDataReturns, context.dmAudit);
    // Passing the year globals instead of the context selects the other overload, so this does not
    // recurse. The binder is a local and ends with this call.
    SetEffectiveYear(context.years, lists, lowHistoryYear, binder, view);
}

TargetCheckParts targetCheckParts(AppContext &ctx) {
    return {ctx.targets, ctx.aspects, ctx.audit, ctx.dmPupilData, ctx.dmAudit};
}

TargetCheckContext targetCheckContext(const TargetFlags &targets, const AspectVocabulary &aspects,
                                      const AuditGlobals &audit) {
    TargetCheckContext out;
    out.settings = {targets.CurrentTargetsOn, targets.YearAheadTargetsOn, targets.AutoTargets1Stamp,
                    targets.AutoTargets2Stamp};
    out.aspectTargetPrefixes = aspects.AspectTargetPrefixes;
    const auto &methods = audit.AuditMethodList;
    // The position found is the METHOD_ID: a name in third place gives 2, and a list without it
    // gives -1.
    const auto it = std::find(methods.begin(), methods.end(), "AUD_AutoTargets");
    out.autoTargetsMethodId = it == methods.end() ? -1 : static_cast<int>(it - methods.begin());
    return out;
}

int CheckUnverifiedTargets(TargetCheckParts parts, ui::UserInterface &ui, int kind, std::string_view mode,
                           const MarkTargetsVerified &markVerified) {
    // The type of the first argument picks the overload that does the checking. Each table travels
    // with its opener, and errors come back through the callback to `ui`.
    return CheckUnverifiedTargets(targetCheckContext(parts.targets, parts.aspects, parts.audit),
                                  componentRef(parts.pupilData.taMinus0), componentRef(parts.dmAudit.taHistoryMinus(0)),
                                  kind, mode, markVerified, [&ui](const std::string &message, int helpContext) {
                                      ui.inform(ui::MessageKind::Error, message, helpContext);
                                  });
}

int CountUnverifiedAutoTargets(TargetCheckParts parts) {
    // Here the components are passed without an opener, unlike in the check above.
    return CountUnverifiedAutoTargets(targetCheckContext(parts.targets, parts.aspects, parts.audit),
                                      parts.pupilData.taMinus0, parts.dmAudit.taHistoryMinus(0));
}

}  // namespace tarlo::core
