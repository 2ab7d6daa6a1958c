#pragma once
// The effective year and the target checks over the application context: its year globals, the
// year components of its data modules, its target settings and the ask-the-user interface.

#include <string_view>

#include "core/conversions/EffectiveYear.h"
#include "core/pupildata/TargetChecks.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

// Binds TdmPupilData and TdmSchoolDataReturns taMinus<n>, TdmAudit taHistoryMinus<n> and
// taTarloNeedsHistoryMinus<n> and the current-year components to a year's files.
class ModuleYearBinder : public YearTableBinder {
public:
    explicit ModuleYearBinder(AppContext &context) : context_(context) {}
    void bindSlot(YearFamily family, int slot, int year) override;
    void bindPupilDataComponent(std::string_view component, int year) override;

private:
    AppContext &context_;
};

// SetEffectiveYear on the context's year globals and data modules. The tables must be closed.
void SetEffectiveYear(AppContext &context, YearLookupLists &lists, std::string_view lowHistoryYear, YearView *view);

// The target settings, AspectTargetPrefixes and the METHOD_ID of "AUD_AutoTargets".
TargetCheckContext targetCheckContext(const AppContext &context);

// On taMinus0 and taHistoryMinus0; the error box goes to `ui`.
int CheckUnverifiedTargets(AppContext &context, ui::UserInterface &ui, int kind, std::string_view mode,
                           const MarkTargetsVerified &markVerified = {});
int CountUnverifiedAutoTargets(AppContext &context);

}  // namespace tarlo::core
