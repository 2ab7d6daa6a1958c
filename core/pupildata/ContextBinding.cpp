#include "core/pupildata/ContextBinding.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

TableComponentRef componentRef(TableComponent &component) {
    return {component, [&component](dbf::Cursor &) { component.open(); }};
}

}  // namespace

void ModuleYearBinder::bindSlot(YearFamily family, int slot, int year) {
    switch (family) {
    case YearFamily::PupilYears: context_.dmPupilData.taMinus(slot).setYear(year); break;
    case YearFamily::ReturnYears: context_.dmSchoolDataReturns.taMinus(slot).setYear(year); break;
    case YearFamily::History: context_.dmAudit.taHistoryMinus(slot).setYear(year); break;
    case YearFamily::NeedsHistory: context_.dmAudit.taTarloNeedsHistoryMinus(slot).setYear(year); break;
    }
}

void ModuleYearBinder::bindPupilDataComponent(std::string_view component, int year) {
    context_.dmPupilData.component(component).setYear(year);
}

void SetEffectiveYear(AppContext &context, YearLookupLists &lists, std::string_view lowHistoryYear, YearView *view) {
    ModuleYearBinder binder(context);
    SetEffectiveYear(context.years, lists, lowHistoryYear, binder, view);
}

TargetCheckContext targetCheckContext(const AppContext &context) {
    TargetCheckContext out;
    out.settings = {context.targets.CurrentTargetsOn, context.targets.YearAheadTargetsOn,
                    context.targets.AutoTargets1Stamp, context.targets.AutoTargets2Stamp};
    out.aspectTargetPrefixes = context.aspects.AspectTargetPrefixes;
    const auto &methods = context.audit.AuditMethodList;
    const auto it = std::find(methods.begin(), methods.end(), "AUD_AutoTargets");
    out.autoTargetsMethodId = it == methods.end() ? -1 : static_cast<int>(it - methods.begin());
    return out;
}

int CheckUnverifiedTargets(AppContext &context, ui::UserInterface &ui, int kind, std::string_view mode,
                           const MarkTargetsVerified &markVerified) {
    return CheckUnverifiedTargets(targetCheckContext(context), componentRef(context.dmPupilData.taMinus0),
                                  componentRef(context.dmAudit.taHistoryMinus(0)), kind, mode, markVerified,
                                  [&ui](const std::string &message, int helpContext) {
                                      ui.inform(ui::MessageKind::Error, message, helpContext);
                                  });
}

int CountUnverifiedAutoTargets(AppContext &context) {
    return CountUnverifiedAutoTargets(targetCheckContext(context), context.dmPupilData.taMinus0,
                                      context.dmAudit.taHistoryMinus(0));
}

}  // namespace tarlo::core
