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
class TdmAudit;
class TdmPupilData;
class TdmSchoolDataReturns;
struct AspectVocabulary;
struct AuditGlobals;
struct TargetFlags;

// Binds TdmPupilData and TdmSchoolDataReturns taMinus<n>, TdmAudit taHistoryMinus<n> and
// taTarloNeedsHistoryMinus<n> and the current-year components to a year's files.
class ModuleYearBinder : public YearTableBinder {
public:
    ModuleYearBinder(TdmPupilData &pupilData, TdmSchoolDataReturns &returns, TdmAudit &dmAudit)
        : pupilData_(pupilData), returns_(returns), dmAudit_(dmAudit) {}
    void bindSlot(YearFamily family, int slot, int year) override;
    void bindPupilDataComponent(std::string_view component, int year) override;

private:
    TdmPupilData &pupilData_;
    TdmSchoolDataReturns &returns_;
    TdmAudit &dmAudit_;
};

// What the target checks read: the target settings, the aspects' target fields, the audit
// methods, taMinus0 and the effective year's History.
struct TargetCheckParts {
    TargetCheckParts(const TargetFlags &targets, const AspectVocabulary &aspects, const AuditGlobals &audit,
                     TdmPupilData &pupilData, TdmAudit &dmAudit)
        : targets(targets), aspects(aspects), audit(audit), pupilData(pupilData), dmAudit(dmAudit) {}

    const TargetFlags &targets;
    const AspectVocabulary &aspects;
    const AuditGlobals &audit;
    TdmPupilData &pupilData;
    TdmAudit &dmAudit;
};
// The target checks' parts of a program's context.
TargetCheckParts targetCheckParts(AppContext &ctx);

// SetEffectiveYear on the context's year globals and data modules. The tables must be closed.
void SetEffectiveYear(AppContext &context, YearLookupLists &lists, std::string_view lowHistoryYear, YearView *view);

// The target settings, AspectTargetPrefixes and the METHOD_ID of "AUD_AutoTargets".
TargetCheckContext targetCheckContext(const TargetFlags &targets, const AspectVocabulary &aspects,
                                      const AuditGlobals &audit);

// On taMinus0 and taHistoryMinus0; the error box goes to `ui`.
int CheckUnverifiedTargets(TargetCheckParts parts, ui::UserInterface &ui, int kind, std::string_view mode,
                           const MarkTargetsVerified &markVerified = {});
int CountUnverifiedAutoTargets(TargetCheckParts parts);

}  // namespace tarlo::core
