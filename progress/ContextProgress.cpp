/*
 * Gathers what the progress table needs for the pupil taMinus0 stands on, and hands it to
 * buildProgressTable. openProgressTables has to run first, since a table left closed yields no
 * codes or percentiles instead of an error. Settings and lookups go into ProgressSources, the
 * pupil's own values into PupilProgressRecord. Both steps also change shared state: the analysis
 * settings' BasisNeedKey and the marks in the target session.
 */
#include "progress/ContextProgress.h"

#include <cmath>
#include <map>
#include <memory>

#include "core/analysis/AnalysisServices.h"
#include "core/audit/AuditTrail.h"
#include "core/audit/AutoTargets.h"
#include "core/audit/TargetEditSession.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/YearTables.h"

namespace tarlo::progress {

namespace {

// Reads a whole-number code, with 0 standing for no code: a field the table lacks, a blank and a
// value that is not a number all give 0. Others are rounded, so 2.6 becomes 3.
int codeOf(const dbf::Cursor &c, std::string_view field) {
    if (c.fieldIndex(field) < 0) return 0;
    const dbf::Value v = c.field(field);
    if (v.isBlank() || v.type() != dbf::ValueType::Number) return 0;
    return static_cast<int>(std::lround(v.asNumber()));
}

bool onRecord(const dbf::Cursor &c) { return c.isOpen() && !c.isEmpty() && c.recno() != 0 && !c.eof(); }

// The pupil's record in an earlier year's table: the row it stands on when it follows the
// pupil, else sought on its pupil order; null when the pupil has none.
dbf::Cursor *pupilRowIn(core::TableComponent &t, double pupilId) {
    if (!t.isOpen()) return nullptr;
    // A table that already stands on the pupil is used without moving it.
    if (onRecord(t) && codeOf(t, "PUPIL_ID") == static_cast<int>(pupilId)) return &t;
    // Seeking is left to tables without a master, and only in PUPIL_ID order, as the key means
    // nothing in another order. A successful seek leaves the table on the pupil's row.
    if (!t.master() && t.order() == "PUPIL_ID" && t.seek(core::pupilKey(pupilId))) return &t;
    return nullptr;
}

// The aspect fields of a record, read once.
PupilProgressRecord::Codes snapshot(const dbf::Cursor *c, const core::SubjectTable &subjects) {
    // No record gives an empty Codes, not one that answers 0 for each field.
    if (!c) return {};
    // The codes are copied out of the cursor, so the record stays right when the table moves on.
    // The shared pointer lets copies of the returned function use one map and keeps it alive.
    auto codes = std::make_shared<std::map<std::string, int, std::less<>>>();
    for (const core::AspectRow &a : subjects.aspects)
        for (const std::string &f : {a.resultField, a.targetPrefix + "_T1", a.targetPrefix + "_T2"})
            (*codes)[f] = codeOf(*c, f);
    return [codes](std::string_view field) {
        auto it = codes->find(field);
        return it == codes->end() ? 0 : it->second;
    };
}

}  // namespace

void openProgressTables(const ProgressParts &parts) {
    core::TableComponent &fitted = parts.comparative.taPercentilesFitted;
    if (!fitted.isOpen()) {
        // contextProgressSources uses the percentiles only in this order, so the index is named
        // before the table is opened.
        fitted.setIndexName("NEEDSUBJYR");
        fitted.open();
    }
    // The two earlier years the tables read; a year the tree has no table for stays closed.
    for (int slot = 1; slot <= 2; ++slot) {
        core::TableComponent &year = parts.pupilData.taMinus(slot);
        if (year.isOpen()) continue;
        try {
            year.setIndexName("PUPIL_ID");
            year.open();
        } catch (const dbf::DbfError &e) {
            // Only a missing table is accepted; other errors go on to the caller. For the closed
            // table pupilRowIn later returns null, and that year's codes stay empty.
            if (e.code() != dbf::ErrorCode::NotFound) throw;
        }
    }
    // The History is opened only if at least one kind of target is switched on and has an
    // automatic stamp, the same test readPupilProgress makes before it looks for automatic
    // targets.
    const core::TargetFlags &t = parts.targets;
    if ((t.CurrentTargetsOn && !t.AutoTargets1Stamp.empty()) || (t.YearAheadTargetsOn && !t.AutoTargets2Stamp.empty()))
        core::openHistory(parts.dmAudit.taHistoryMinus(0), "PUPSUBDATM");
}

ProgressSources contextProgressSources(const ProgressParts &parts, std::string_view basisNeedChoice) {
    ProgressSources s;
    // Levels and subjects are held by pointer, so the lookups must outlive the returned sources.
    s.levels = &parts.lookups.Levels;
    s.subjects = &parts.lookups.Subjects;
    s.ncYears = parts.lookups.NcYearList;
    s.effectiveYear = parts.years.EffectiveYear;
    s.currentTargetsOn = parts.targets.CurrentTargetsOn;
    s.yearAheadTargetsOn = parts.targets.YearAheadTargetsOn;
    s.basisNeedChoice = std::string(basisNeedChoice);
    core::TableComponent &year = parts.pupilData.taMinus0;
    // The basis need belongs to the current record, so it is set anew on each call. Without a
    // record the key is set to "ANY", which counts as ignored below.
    if (year.isOpen() && onRecord(year))
        core::SetBasisNeed(parts.analysis, basisNeedChoice, year);
    else
        parts.analysis.BasisNeedKey = "ANY  ";
    s.basisNeedKey = parts.analysis.BasisNeedKey;
    const std::string trimmedKey = core::trimmed(s.basisNeedKey);
    s.basisNeedIgnored = basisNeedChoice == "Ignore" || trimmedKey == "ANY";
    // When the need is ignored the caller's choice is kept as given; otherwise the trimmed key
    // replaces it. So "Ignore" stays "Ignore", while a choice that led to the key "X    " becomes
    // "X".
    s.basisNeedChoice = s.basisNeedIgnored ? std::string(basisNeedChoice) : trimmedKey;
    s.ignoredNote = core::AnalysisNoteText(parts.analysis, core::AnalysisNote::ExpectedProgress, false);
    s.specifiedNote = core::AnalysisNoteText(parts.analysis, core::AnalysisNote::ExpectedProgress, true);
    core::TableComponent *fitted = &parts.comparative.taPercentilesFitted;
    // In another order the keys would not match, so s.fitted is then left empty. The function
    // holds a pointer to the table and moves its cursor with each seek.
    if (fitted->isOpen() && fitted->order() == "NEEDSUBJYR")
        s.fitted = [fitted](const std::string &key) -> std::optional<core::FittedPercentiles> {
            if (!fitted->seek(key)) return std::nullopt;
            return core::fittedPercentilesOf(*fitted);
        };
    return s;
}

PupilProgressRecord readPupilProgress(const ProgressParts &parts, core::TargetEditSession &session, ProgressView view) {
    PupilProgressRecord p;
    core::TableComponent &year = parts.pupilData.taMinus0;
    if (!onRecord(year)) {
        // With no pupil, marks left from the one before must not remain in the session.
        session.clear();
        return p;
    }
    const core::SubjectTable &subjects = parts.lookups.Subjects;
    const double pupilId =
        year.field(fields::Year::PUPIL_ID.name).isBlank() ? 0 : year.field(fields::Year::PUPIL_ID.name).asNumber();
    p.minus0 = snapshot(&year, subjects);
    // Only as many earlier years are read as yearTableCount allows, even if more tables are open.
    const int earlier = core::yearTableCount(parts.years, parts.audit);
    if (earlier >= 1) p.minus1 = snapshot(pupilRowIn(parts.pupilData.taMinus(1), pupilId), subjects);
    if (earlier >= 2) p.minus2 = snapshot(pupilRowIn(parts.pupilData.taMinus(2), pupilId), subjects);
    p.yearGroup = codeOf(year, "YEAR_GRP");
    p.forename = core::trimmedText(year, fields::Year::FORENAME.name);
    p.surname = core::trimmedText(year, fields::Year::SURNAME.name);
    p.className = core::trimmedText(year, fields::Year::CLASS.name);
    // A table without the verified field counts as not verified, which leaves the search for
    // automatic targets open.
    p.target1Verified =
        year.fieldIndex(fields::Year::TGT1_VERFD.name) >= 0 && year.field(fields::Year::TGT1_VERFD.name).asLogical();
    p.target2Verified =
        year.fieldIndex(fields::Year::TGT2_VERFD.name) >= 0 && year.field(fields::Year::TGT2_VERFD.name).asLogical();

    const core::TargetFlags &t = parts.targets;
    const bool kind1 = view != ProgressView::Targets;
    const bool kind2 = view == ProgressView::Results;
    // Verified targets need no search. The else branch matters as much as the search: it removes
    // marks the session may still hold from another pupil or view.
    if (kind1 && t.CurrentTargetsOn && !t.AutoTargets1Stamp.empty() && !p.target1Verified)
        core::FindAutoTargets1(parts.autoTargets(), session);
    else
        core::ClearAutoTargetFlags1(session);
    if (kind2 && t.YearAheadTargetsOn && !t.AutoTargets2Stamp.empty() && !p.target2Verified)
        core::FindAutoTargets2(parts.autoTargets(), session);
    else
        core::ClearAutoTargetFlags2(session);
    // The marks are copied only after both kinds have been found or cleared, so the record matches
    // the session for this pupil.
    for (int i = 0; i < core::kAspectCount; ++i) {
        p.autoTargets1[static_cast<std::size_t>(i)] = session.isUnverified(1, i);
        p.autoTargets2[static_cast<std::size_t>(i)] = session.isUnverified(2, i);
    }
    return p;
}

ProgressTable currentPupilProgress(const ProgressParts &parts, core::TargetEditSession &session, ProgressView view,
                                   std::string_view basisNeedChoice) {
    // The sources are rebuilt for each pupil because the basis need depends on the record taMinus0
    // stands on.
    const ProgressSources s = contextProgressSources(parts, basisNeedChoice);
    return buildProgressTable(s, readPupilProgress(parts, session, view), view);
}

}  // namespace tarlo::progress
