/*
 * Rolls pupil data into a new school year: pupils of last year's table without a leaving date get
 * a record in the current year's table, one year group up, with results and eligible targets
 * carried over. The run takes exclusive use, requires an empty new year, asks the user, checks the
 * data and takes a restore point before the leaver selection makes the first change. The new
 * records follow, then a second check of the same areas. A failure once the selection has begun
 * puts the restore point back, so the year is rolled whole or not at all.
 */
#include "core/maintenance/RollForward.h"

#include <exception>
#include <string>

#include "core/AppContext.h"
#include "core/audit/AuditTrail.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/lock/SystemLock.h"
#include "core/base/WriteFailure.h"
#include "core/maintenance/RestorePoint.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/Progress.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

using ui::Button;
using ui::MessageKind;

namespace {

constexpr int kHelpContext = 5230;
// Used for the check before and the check after, so both judge the same areas. The lock is wider:
// it is taken on daAll.
constexpr TDataAreas kCheckedAreas = daImport | daPupilData | daAudit;

// The need carried into the new year: "BESD" is now "SEMH".
dbf::Value carriedNeed(const dbf::Value &need) {
    // Trimmed on the right first, so a value padded with spaces to the field's width still
    // matches. Any other need passes through unchanged.
    return trimmedRight(need.asText()) == "BESD" ? dbf::Value::text("SEMH") : need;
}

// Finds a pupil by id and leaves the table on that record, which callers then read or edit. The
// order is changed only when another is active, because this runs once for each pupil in a loop.
bool seekPupil(TableComponent &pupils, double pupilId) {
    if (pupils.order() != "PUPIL_ID") pupils.setOrder("PUPIL_ID");
    return pupils.seek(pupilKey(pupilId));
}

// What rolling the pupils forward reads and writes: the year tables and their History, the audit
// method, and what a new record is filled with.
struct RollParts {
    TdmPupilData &dmPupilData;
    TdmAudit &dmAudit;
    AuditGlobals &audit;
    const YearGlobals &years;
    const InstallationFlags &installation;
    const AspectVocabulary &aspects;
};

// Fills the new year's record of one pupil from last year's.
void fillNewYear(const RollParts &parts, TableComponent &record, TableComponent &last, TableComponent &history) {
    namespace Y = fields::Year;
    const YearGlobals &y = parts.years;
    CursorRecord row(record);
    row.set(Y::ON_ROLL, true);
    for (const char *f : {"SELECTED", "TO_PRINT"}) record.setField(f, last.field(f));
    // A pupil in year group 5 last year is written as 6; there is no upper limit here.
    row.set(Y::YEAR_GRP, integerField(last, "YEAR_GRP") + 1);
    row.set(Y::LEA_NUM, parts.installation.LaNumber);
    row.set(Y::SCHOOL_NUM, parts.installation.SchoolNumber);
    row.setValue(Y::PUPIL_ID, last.field("PUPIL_ID"));
    // Class codes do not carry over: the user assigns them for the new year afterwards, as the
    // opening question explains.
    row.set(Y::CLASS, "");
    for (const char *f : {"SURNAME", "FORENAME", "SEN_STATUS", "FSM", "IN_CARE"}) record.setField(f, last.field(f));
    for (const char *f : {"PLASCNEED1", "PLASCNEED2", "PLASCNEED3"}) record.setField(f, carriedNeed(last.field(f)));
    for (const char *f : {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2", "PROVISION"}) record.setField(f, last.field(f));
    // With an EffectiveYear of 2024 the assessment date is 1 June 2024.
    row.set(Y::ASSESSED, dbf::Date::fromYmd(y.EffectiveYear, 6, 1));
    // Both flags are set for every new record, whether or not a target is carried below.
    row.set(Y::TGT1_VERFD, true);
    row.set(Y::TGT2_VERFD, true);

    const double pupilId = last.field("PUPIL_ID").asNumber();
    const auto &results = parts.aspects.AspectResultFields;
    const auto &stems = parts.aspects.AspectTargetPrefixes;
    // Results and target prefixes are paired by position, so the two lists must keep the same
    // order; the loop stops at the end of the shorter one.
    for (std::size_t a = 0; a < results.size() && a < stems.size(); ++a) {
        record.setField(results[a], last.field(results[a]));
        // Last year's _T2 looked two summers on from its start and so is this year's _T1. When the
        // test fails, _T1 is left as the append made it, and the new _T2 is not filled here in
        // either case.
        if (carriesYearAheadTarget(parts.audit, history, last, pupilId, stems[a]))
            record.setField(stems[a] + "_T1", last.field(stems[a] + "_T2"));
    }
}

std::string successText(const YearGlobals &y) {
    const std::string from = y.yearText(-2) + "/" + y.yearText(-1);
    const std::string to = y.yearText(-1) + "/" + y.yearText();
    const std::string e1 = y.yearText(-1);
    const std::string e = y.yearText();
    return "Pupil data in TARLO has been successfully rolled forward to the "
           "academic year " +
           to + "\r\r" + "For pupils who were on roll in " + from + ", the " +
           "following actions have been carried out as part of the roll "
           "forward " +
           "to the academic year " + to + "." + "\r\r" + "   - Results for Summer " + e1 +
           " have been carried forward as " + "the current result for " + to + "\r\r" + "   - Targets for Summer " + e +
           " in place at Summer " + e1 + " have been carried forward as the current target for Summer " + e +
           " where the target for Summer " + e + " in place at Summer " + e1 +
           " was a verified target; targets based on unverified " + "TARLO" +
           "-generated expected outcome levels are not carried forward " + "and should be re-generated in " + "TARLO" +
           " " + e + " if desired." + "\r\r" + "   - TARLO categories of need in place at Summer " + e1 +
           " have been carried forward as the TARLO categories of need " + "for " + to;
}

std::string introText(const YearGlobals &y) {
    const std::string from = y.yearText(-2) + "/" + y.yearText(-1);
    const std::string to = y.yearText(-1) + "/" + y.yearText();
    return "For schools who maintain their pupil data by manual entry, rolling "
           "your existing " +
           from + " " + "TARLO" + " data forward to the academic year " + to + " involves two stages:" + "\r\r" +
           "1. Identify pupils on roll in " + from + " who were " + "leavers prior to the start of the academic year " +
           to + "\r" + "2. Promote all pupils continuing on roll to next NC Year group" + "\r\r" +
           "Once the roll forward is complete you can, if necessary, amend "
           "pupil " +
           "data for the academic year " + to + " via the " +
           "menu option 'Data | Basic pupil data'.  You will also be able to " +
           "assign class codes via the same menu option, and to maintain your "
           "list " +
           "of class codes for the academic year " + to + " via the " +
           "menu option 'Data | Setup | Maintain class codes'." + "\r\r" +
           "Do you wish to proceed with rolling forward your " + "TARLO" + " pupil data " + "to the academic year " +
           to + "?";
}

// Steps 9-10: a record in the new year for every pupil of last year still on
// roll.
void rollPupilsForward(const RollParts &parts, ui::UserInterface &ui, const BulkWriteSteps &steps) {
    TdmPupilData &pd = parts.dmPupilData;
    TableComponent &last = pd.taMinus(1);
    TableComponent &pupils = pd.taPupils;
    TableComponent &record = pd.taMinus0Edit;
    TableComponent &history = parts.dmAudit.taHistoryMinus(1);
    // A filter or scope left on the table would hide pupils from the loop, and they would be
    // missing from the new year without any error.
    last.clearFilter();
    last.clearScope();
    last.first();
    const std::uint32_t count = last.count();
    ui::Progress &progress = ui.progress();
    const int method = auditMethodId(parts.audit, "AUD_RollForward");
    // A negative id means the roll forward method was not found; the rows are then written under
    // the method already current.
    AuditMethodScope scope(parts.audit, method < 0 ? parts.audit.CurrentAuditMethod : method);
    std::uint32_t done = 0;
    for (bool on = last.first(); on; on = last.next()) {
        // Counts from 1 and is called for every record of last year, including pupils skipped
        // below.
        if (steps.beforeRecord) steps.beforeRecord(static_cast<int>(done) + 1);
        const double pupilId = last.field("PUPIL_ID").asNumber();
        // Both conditions must hold: a pupil missing from the pupils table is skipped just like
        // one with a leaving date. The leaving dates must therefore be in place before this loop
        // starts.
        if (seekPupil(pupils, pupilId) && pupils.field("DOL").asDate().isBlank()) {
            // Appended and posted first, so that the audit sees every carried value
            // as an edit.
            record.append();
            {
                // The inner block ends this guard before edit() opens the same record a second
                // time under a guard of its own.
                EditGuard unfinished(record);
                record.post();
            }
            record.edit();
            EditGuard unfinished(record);
            fillNewYear(parts, record, last, history);
            record.post();
        }
        ++done;
        if (count > 0) progress.SetProgressPosition(static_cast<int>(done * 100 / count));
    }
}

}  // namespace

// Decides whether last year's _T2 may become the new _T1, cheapest test first. A target of zero or
// less is never carried; a verified one is carried without reading the history; only an unverified
// one needs the history search. So a target of 4, unverified and with rows from the generation
// alone, stays behind.
bool carriesYearAheadTarget(const AuditGlobals &audit, dbf::Cursor &history, const dbf::Cursor &last,
                            double pupilId, const std::string &stem) {
    const std::string yearAhead = stem + "_T2";
    if (integerField(last, yearAhead) <= 0) return false;
    if (logicalField(last, "TGT2_VERFD")) return true;
    // Set by a person at some time, even if generated again later: any row of another method
    // than the generation. A scheme conversion only restates a value, so its rows do not count.
    return anyHistoryMethodOtherThan(history, pupilId, yearAhead,
                                     {auditMethodId(audit, "AUD_AutoTargets"), auditMethodId(audit, "AUD_ScoreConversion")});
}

// Brings leaving dates into line with the ticks, for pupils in last year's table only. A ticked
// pupil without a date gets 31 July of the year before EffectiveYear, so 2024 gives 31 July 2023;
// an unticked pupil with a date has it blanked. Where tick and date already agree nothing is
// written, so a ticked pupil keeps an existing date even if it differs.
void WriteLeavingDates(TdmPupilData &pupilData, const YearGlobals &years, const std::set<double> &tickedPupilIds) {
    TdmPupilData &pd = pupilData;
    OpenedTable last(pd.taMinus1Leavers);
    OpenedTable pupils(pd.taPupils);
    const dbf::Date leaving = dbf::Date::fromYmd(years.EffectiveYear - 1, 7, 31);
    for (bool on = last->first(); on; on = last->next()) {
        const double pupilId = last->field("PUPIL_ID").asNumber();
        if (!seekPupil(*pupils, pupilId)) continue;
        const bool ticked = tickedPupilIds.count(pupilId) > 0;
        const bool hasDate = !pupils->field("DOL").asDate().isBlank();
        if (ticked == hasDate) continue;
        pupils->edit();
        EditGuard unfinished(*pupils);
        CursorRecord(*pupils).set(fields::Pupils::DOL, ticked ? leaving : dbf::Date{});
        pupils->post();
    }
}

RollForwardParts rollForwardParts(AppContext &ctx) {
    return {exclusiveUseParts(ctx), tableMaintenanceParts(ctx), ctx.audit, ctx.installation, ctx.aspects};
}

void RollForwardPupilData(const RollForwardParts &parts, ui::UserInterface &ui, LeaverSelection &leavers,
                          const BulkWriteSteps &steps) {
    if (!steps.confirmExclusiveUse || !steps.confirmExclusiveUse()) return;
    // Declared before the lock is tried, so that its destructor runs on every return below, a
    // refused lock included.
    ExclusiveUseRelease release(parts.exclusive, ui);
    if (!LockForExclusiveUse(parts.exclusive, ui, daAll, "Manual roll foward of pupil data in progress")) return;

    const DataModuleSet &modules = parts.maintenance.modules;
    const YearGlobals &y = modules.years;
    TdmPupilData &pd = modules.dmPupilData;
    {
        // The new year must be empty: rolling forward over records would duplicate
        // pupils.
        OpenedTable current(pd.taMinus0Edit);
        current->setOrder("");
        // A single record is enough to stop. The test comes before the question and the restore
        // point, so nothing has been changed yet.
        if (current->first()) {
            ui.inform(MessageKind::Error, "Records found in table " + pd.taMinus0Edit.fileName() +
                                              " prior to roll forward." + "\r\r" +
                                              "Please contact your TARLO support provider for assistance.");
            return;
        }
    }
    if (ui.ask(MessageKind::Confirmation, introText(y), Button::Yes | Button::No, Button::None, kHelpContext) !=
        Button::Yes)
        return;

    ui::Progress &progress = ui.progress();
    const std::string to = y.yearText(-1) + "/" + y.yearText();
    const ui::ProgressShow show{.caption = "Roll TARLO pupil data forward to " + to,
                                .status = "Rolling TARLO data forward to " + to + " - please wait",
                                .barVisible = true};
    // Lives outside the progress block and the try, so it covers the writing and the handling of
    // its failure. It is given no release or resume steps, which is why the failure path lets go
    // of the tables itself before putting back.
    RestorePoint restorePoint(steps);
    {
        ui::ProgressScope shown(progress, show);
        std::string report;
        // Checked before the restore point is taken, so data already unsound are neither archived
        // as the state to return to nor rolled forward.
        if (!CheckDataIntegrity(parts.maintenance, ui, kCheckedAreas, "Pre-Manual roll forward", report)) {
            ui.inform(MessageKind::Error, report);
            progress.SetProgressCaption("Aborting: " + progress.state().caption);
            return;
        }
        if (!restorePoint.take("BCK_MANUAL_ROLLFWD")) return;
    }

    bool leaversDone = false;
    bool succeeded = false;
    std::string failure;
    WriteFailure cause = WriteFailure::Other;
    try {
        OpenedTable site(modules.dmSettings.taSiteSettings);
        pd.taPupils.open();
        pd.taPupils.setOrder("PUPIL_ID");
        pd.taPupils.first();
        for (TableComponent *t : {&pd.taMinus0Edit, &pd.taMinus(1), &pd.taMinus1Leavers}) {
            if (!t->isOpen()) t->open();
            t->setOrder("SCHNAMEPUP");
            t->first();
        }
        TableComponent &history = modules.dmAudit.taHistoryMinus(1);
        openHistory(history, "PUPSUBDATM");
        history.first();

        // Set before the call, not after it: the selection may have written some leaving dates
        // when it throws, and those must be put back too.
        leaversDone = true;
        if (!leavers.selectLeavers()) {  // Cancel: nothing was written
            restorePoint.finished();
            return;
        }

        {
            // The progress form is shown afresh here; the earlier scope ended before the leaver
            // selection, so the two are not up together.
            ui::ProgressScope shown(progress, show);
            rollPupilsForward({pd, modules.dmAudit, parts.audit, y, parts.installation, parts.aspects}, ui, steps);
        }
        CloseAllDataModules(modules);
        // The check afterwards is part of the roll forward: data it finds unsound go back.
        std::string report;
        // A failed check leaves cause at Other, so its report is shown with the plain put-back
        // sentence when putting back works.
        if (!CheckDataIntegrity(parts.maintenance, ui, kCheckedAreas, "Post-Manual roll forward", report))
            failure = report;
        else
            succeeded = true;
    } catch (const std::exception &e) {
        failure = e.what();
        cause = writeFailureOf(e);
    }
    if (!succeeded) {
        // An error while opening the tables lands here: there is nothing to undo, so the record is
        // cleared and the live tables are not replaced.
        if (!leaversDone) {
            restorePoint.finished();  // nothing was written
            if (!failure.empty()) ui.inform(MessageKind::Error, failure);
            return;
        }
        // Leaving dates, new records and their audit rows all go back to how they
        // were.
        ReleaseAllDataModules(modules);
        // The modules are released first because putting back replaces the live tables. If it
        // fails, the undo record stays for the next start.
        const bool putBack = restorePoint.putBack();
        // The short text is used only for an ordinary failure that was put back. A full disk,
        // refused access or a failed putting back gets the longer text, which is also given the
        // archive's name.
        ui.inform(MessageKind::Error,
                  putBack && cause == WriteFailure::Other
                      ? failure + "\r\rThe pupil data have been put back as they were before the roll forward."
                      : bulkWriteFailedText(failure, cause, "The roll forward", putBack, restorePoint.archive()));
        return;
    }
    // Reached only after the second check has passed. Until here a kill of the program leaves the
    // undo record standing, and the next start undoes the roll forward.
    restorePoint.finished();
    ui.inform(MessageKind::Information, successText(y), kHelpContext);
}

}  // namespace tarlo::core
