/*
 * Works out, aspect by aspect, which targets of the current taMinus0 pupil still stand as the
 * automatic generation left them, and hands the flags to the target session. The search only reads
 * tables and returns flags; findFor brings the session to the right pupil before storing the flags
 * of one kind, so the two kinds can be searched in either order.
 */
#include "core/audit/AutoTargets.h"

#include <algorithm>
#include <cmath>

#include "core/AppContext.h"
#include "core/audit/AuditTrail.h"
#include "core/audit/TargetEditSession.h"
#include "core/pupildata/AuditMethods.h"

namespace tarlo::core {

AutoTargetParts autoTargetParts(AppContext &ctx) { return {ctx.dmPupilData, ctx.dmAudit, ctx.audit, ctx.aspects}; }

PerAspect<bool> FindAutoTargetFlags(AutoTargetParts parts, int kind) {
    PerAspect<bool> out{};
    TableComponent &year = parts.pupilData.taMinus0;
    const int autoTargets = auditMethodId(parts.audit, "AUD_AutoTargets");
    // The loop below indexes the prefixes up to kAspectCount, so a shorter list has to be turned
    // away here.
    if (autoTargets < 0 || !year.isOpen() || year.isEmpty() ||
        parts.aspects.AspectTargetPrefixes.size() < static_cast<std::size_t>(kAspectCount))
        return out;
    TableComponent &history = parts.dmAudit.taHistoryMinus(0);
    openHistory(history, "PUPSUBDATM");
    const std::string suffix = kind == 1 ? "_T1" : "_T2";
    const double pupilId = year.field("PUPIL_ID").asNumber();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::string field = parts.aspects.AspectTargetPrefixes[i] + suffix;
        if (year.fieldIndex(field) < 0) continue;
        const dbf::Value v = year.field(field);
        // A blank target counts as code 0, which fails the test below before History is searched.
        const int code = v.isBlank() ? 0 : static_cast<int>(std::lround(v.asNumber()));
        // A field without any History row gives an empty optional, which equals no method number,
        // so its flag stays false.
        out[i] = code > 0 && latestHistoryMethod(history, pupilId, field) == autoTargets;
    }
    return out;
}

bool AllTargetsManual(const PerAspect<bool> &flags) {
    return std::none_of(flags.begin(), flags.end(), [](bool b) { return b; });
}

namespace {

void findFor(AutoTargetParts parts, TargetEditSession &session, int kind) {
    TableComponent &year = parts.pupilData.taMinus0;
    if (!year.isOpen() || year.isEmpty()) {
        session.clear();
        return;
    }
    const double pupilId = year.field("PUPIL_ID").asNumber();
    // Done only for a different pupil, so that searching kind 2 straight after kind 1 does not
    // start the session over.
    if (!session.showsPupil(pupilId)) session.showPupil(pupilId, {}, {});
    session.setUnverifiedFlags(kind, FindAutoTargetFlags(parts, kind));
}

}  // namespace

void FindAutoTargets1(AutoTargetParts parts, TargetEditSession &session) { findFor(parts, session, 1); }
void FindAutoTargets2(AutoTargetParts parts, TargetEditSession &session) { findFor(parts, session, 2); }
void ClearAutoTargetFlags1(TargetEditSession &session) { session.setUnverifiedFlags(1, {}); }
void ClearAutoTargetFlags2(TargetEditSession &session) { session.setUnverifiedFlags(2, {}); }

}  // namespace tarlo::core
