#pragma once
// Which of the current pupil's targets are automatic targets nobody has verified yet: a target
// holding a code whose newest History row was written by the automatic target generation. The
// data-entry frame and the reports that print targets ask before they show them; the answer goes
// into the target session.
//
// Each routine reads the current record of taMinus0 and the History of the effective year
// (opened in PUPSUBDATM order when closed).

#include "core/GlobalVariables.h"

namespace tarlo::core {

class AppContext;
class TargetEditSession;
class TdmAudit;
class TdmPupilData;
struct AspectVocabulary;
struct AuditGlobals;

// What the search reads: taMinus0's pupil, its history, the automatic targets' audit method and
// the aspects' target fields.
struct AutoTargetParts {
    AutoTargetParts(TdmPupilData &pupilData, TdmAudit &dmAudit, const AuditGlobals &audit,
                    const AspectVocabulary &aspects)
        : pupilData(pupilData), dmAudit(dmAudit), audit(audit), aspects(aspects) {}

    TdmPupilData &pupilData;
    TdmAudit &dmAudit;
    const AuditGlobals &audit;
    const AspectVocabulary &aspects;
};
// The search's parts of a program's context.
AutoTargetParts autoTargetParts(AppContext &ctx);

// The unverified automatic targets of kind 1 (current-year) or 2 (year-ahead).
PerAspect<bool> FindAutoTargetFlags(AutoTargetParts parts, int kind);
// Nothing set: every target of the kind was entered or verified by a person.
bool AllTargetsManual(const PerAspect<bool> &flags);

// The session shows taMinus0's pupil with its unverified targets of the kind.
void FindAutoTargets1(AutoTargetParts parts, TargetEditSession &session);
void FindAutoTargets2(AutoTargetParts parts, TargetEditSession &session);
// No unverified target of the kind.
void ClearAutoTargetFlags1(TargetEditSession &session);
void ClearAutoTargetFlags2(TargetEditSession &session);

}  // namespace tarlo::core
