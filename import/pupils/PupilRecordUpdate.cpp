/*
 * Writes the staged pupils of INTERIM.DBF into Pupils.dbf, the year tables and Gcse.dbf, then
 * records the import and offers the user what to do next. UpdatePupilRecords opens the tables and
 * walks the staging rows; for each one PupilWriter reads the row under the cursor, writes the
 * pupil and the current year, and in a roll forward brings last year's values over. The writer and
 * the walk share the staging cursor, and the stages run in a fixed order because later ones rely
 * on rows and cursors left by earlier ones. The NC year X flag and the log entry are written after
 * the whole walk has succeeded.
 */
#include "import/pupils/PupilRecordUpdate.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/audit/AuditTrail.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/lookups/ListLoaders.h"
#include "core/LookupLists.h"
#include "core/maintenance/RollForward.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSettings.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/PupilIds.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/PupilImportSource.h"
#include "import/pupils/PupilRows.h"
#include "import/pupils/PupilUpdateTables.h"
#include "import/pupils/StagedPupilUpdate.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
namespace Y = fields::Year;
using ui::Button;
using ui::MessageKind;

// An empty code counts as not listed, even if the list itself holds an empty entry, so blank need
// fields drop out here.
bool listed(const std::vector<std::string> &list, const std::string &code) {
    return !code.empty() && std::find(list.begin(), list.end(), code) != list.end();
}

// Writes one staged pupil per call of apply(). It holds references to the parts, the run and the
// open tables, so all three have to outlive it.
class PupilWriter {
public:
    PupilWriter(const PupilImportParts &parts, const PupilImportRun &run, PupilUpdateTables &tables)
        : parts_(parts), run_(run), tables_(tables), interim_(parts.dmImport.taInterim), pd_(parts.dmPupilData) {}

    // Takes no pupil as argument: it works on the INTERIM row the walk currently stands on.
    void apply() {
        const PupilToWrite s = readPupilToWrite(interim_, run_.today);
        const bool rollForward = run_.mode == PupilImportMode::RollForward;
        if (rollForward && s.status == -1) {
            // A pupil of last year that the file no longer holds left at the end of last year.
            if (seekPupil(pd_.taPupils, s.id)) {
                pd_.taPupils.edit();
                core::EditGuard unfinished(pd_.taPupils);
                // With an EffectiveYear of 2015 the leaving date becomes 31 July 2014.
                core::CursorRecord(pd_.taPupils)
                    .set(fields::Pupils::DOL, dbf::Date::fromYmd(parts_.years.EffectiveYear - 1, 7, 31));
                pd_.taPupils.post();
            }
            // Returning here leaves such a pupil without a new current year row or GCSE row; one
            // not found in Pupils.dbf is passed over.
            return;
        }
        writePupilRow(parts_, s, parts_.installation.SchoolNumber);
        const bool hasRow = writeCurrentYear(s);
        // Has to follow writeCurrentYear directly: carryForward edits the current year's row
        // without seeking it again, and its needs are meant to replace those just taken from the
        // file.
        if (rollForward && hasRow) carryForward(s);
        writeEarlierYearNames(parts_, s, tables_.earlier);
        // Adds the bare GCSE row, with just the pupil's id, for a pupil on roll who lacks one. An
        // existing row is left as it is.
        if (s.onRoll && !seekPupil(pd_.taGcse, s.id)) {
            pd_.taGcse.append();
            core::EditGuard unfinished(pd_.taGcse);
            core::CursorRecord(pd_.taGcse).set(fields::Gcse::PUPIL_ID, s.id);
            pd_.taGcse.post();
        }
    }

private:
    // The current year's row; false when the pupil has none and is not on roll.
    bool writeCurrentYear(const PupilToWrite &s) {
        core::TableComponent &year = pd_.taMinus0Edit;
        const bool found = seekPupil(year, s.id);
        // A pupil who is not on roll gets no new row, but an existing row is still updated below,
        // so that ON_ROLL turns false in it.
        if (!found && !s.onRoll) return false;
        const std::string schoolType = parts_.installation.SchoolType;
        const std::string sen = text(interim_, I::SEN_STATUS);
        if (found)
            year.edit();
        else
            year.append();
        core::EditGuard unfinished(year);
        core::CursorRecord r(year);
        if (!found) {
            r.set(Y::PUPIL_ID, s.id);
            // Set for new rows alone, so a later refresh keeps the user's own selection. In a
            // special school every new pupil starts selected; elsewhere a pupil with status "K"
            // does, and one with a blank status does not.
            r.set(Y::SELECTED, schoolType == "Special school" || sen == "S" || sen == "P" || sen == "E" || sen == "K");
            r.set(Y::TGT1_VERFD, true);
            r.set(Y::TGT2_VERFD, true);
        }
        r.set(Y::ON_ROLL, s.onRoll);
        r.set(Y::SURNAME, text(interim_, I::SURNAME));
        r.set(Y::FORENAME, text(interim_, I::FORENAME));
        r.set(Y::LEA_NUM, parts_.installation.LaNumber);
        r.set(Y::SCHOOL_NUM, parts_.installation.SchoolNumber);
        // With a leaving date the class and year group are not written, so an existing row keeps
        // the last ones it had.
        if (s.dol.isBlank()) {
            // A CTF carries no registration group the school keeps.
            if (run_.source->kind != "XmlData") r.set(Y::CLASS, text(interim_, I::CLASS));
            // The flag belongs to the run, not to this pupil: one staged pupil with NC year "X"
            // makes every existing row keep its year group, while new rows still take the staged
            // one.
            if (!(found && run_.ncYearXUsed)) r.set(Y::YEAR_GRP, s.yearGroup);
        }
        r.set(Y::SEN_STATUS, sen);
        r.set(Y::FSM, value(interim_, I::FSM).asLogical());
        r.set(Y::IN_CARE, value(interim_, I::IN_CARE).asLogical());
        const bool virtualSchool = parts_.settings.IsVirtualSchool;
        const std::string provision = text(interim_, I::PROVISION);
        // A virtual school's staged provision replaces the stored one. In other cases the school
        // type fills a blank field and a provision already there stays.
        if (virtualSchool && !provision.empty())
            r.set(Y::PROVISION, provision);
        else if (text(year, Y::PROVISION).empty())
            r.set(Y::PROVISION, schoolType);
        const std::string needs[] = {text(interim_, I::PLASCNEED1), text(interim_, I::PLASCNEED2),
                                     text(interim_, I::PLASCNEED3)};
        r.set(Y::PLASCNEED1, needs[0]);
        r.set(Y::PLASCNEED2, needs[1]);
        r.set(Y::PLASCNEED3, needs[2]);
        // Fills a blank field and never replaces a category already held. The first listed need
        // wins: if the first is unlisted and the second and third are listed, the second is taken.
        if (text(year, Y::LEARN_DIFF).empty())
            for (const std::string &n : needs)
                if (listed(parts_.lookups.LearningDifficultyCodes, n)) {
                    r.set(Y::LEARN_DIFF, n);
                    break;
                }
        if (!found) {
            // "None" doubles as the mark of a free slot. Listed needs fill the two slots in file
            // order: with the first and third listed, they become OTHERNEED1 and OTHERNEED2; with
            // all three listed, the third is dropped.
            std::string other1 = "None", other2 = "None";
            for (const std::string &n : needs) {
                if (!listed(parts_.aspects.OtherNeedCodes, n)) continue;
                if (other1 == "None")
                    other1 = n;
                else if (other2 == "None")
                    other2 = n;
            }
            r.set(Y::OTHERNEED1, other1);
            r.set(Y::OTHERNEED2, other2);
        }
        if (virtualSchool) {
            // Comes after the needs derived above so that categories staged explicitly win over
            // them. A blank staged value leaves the derived or stored one in place.
            for (const auto &[from, to] :
                 {std::pair{I::LEARN_DIFF.name, Y::LEARN_DIFF.name}, std::pair{I::OTHERNEED1.name, Y::OTHERNEED1.name},
                  std::pair{I::OTHERNEED2.name, Y::OTHERNEED2.name}}) {
                const std::string v = text(interim_, from);
                if (!v.empty()) year.setField(to, dbf::Value::text(v));
            }
            // Reads the row being edited, so it sees what the steps above have set and fills in
            // "None" just where they left the field blank.
            if (text(year, Y::LEARN_DIFF).empty()) r.set(Y::LEARN_DIFF, "None");
        }
        year.post();
        return true;
    }

    // Last year's results, carried targets and needs, audited as a roll forward.
    void carryForward(const PupilToWrite &s) {
        core::TableComponent &last = pd_.taMinus(1);
        // A pupil without a row last year, or a missing table for that year, has nothing to carry;
        // the row stays as the import wrote it.
        if (!last.isOpen() || !seekPupil(last, s.id)) return;
        core::TableComponent &year = pd_.taMinus0Edit;
        // Stays in force until the function returns, so both the edit and the post below fall
        // under the roll forward's audit method instead of the import's.
        core::AuditMethodScope method(parts_.audit, core::auditMethodId(parts_.audit, "AUD_RollForward"));
        year.edit();
        core::EditGuard unfinished(year);
        namespace Y = fields::Year;
        core::CursorRecord row(year);
        // A blank category last year does not wipe the one derived from the file. The two other
        // needs below are copied whatever they hold.
        if (!text(last, Y::LEARN_DIFF).empty()) row.setValue(Y::LEARN_DIFF, value(last, Y::LEARN_DIFF));
        row.setValue(Y::OTHERNEED1, value(last, Y::OTHERNEED1));
        row.setValue(Y::OTHERNEED2, value(last, Y::OTHERNEED2));
        const auto &results = parts_.aspects.AspectResultFields;
        const auto &stems = parts_.aspects.AspectTargetPrefixes;
        // The two lists run in parallel: the same index has to mean the same aspect in both. The
        // loop ends with the shorter one.
        for (std::size_t a = 0; a < results.size() && a < stems.size(); ++a) {
            year.setField(results[a], dbf::Value::number(last.field(results[a]).asNumber()));
            // What was last year's "_T2" target is this year's "_T1", so the value moves down one
            // suffix under the same stem. Without the history table, or when the check declines,
            // "_T1" is left untouched.
            if (tables_.history && core::carriesYearAheadTarget(parts_.audit, *tables_.history, last, s.id, stems[a]))
                year.setField(stems[a] + "_T1", last.field(stems[a] + "_T2"));
        }
        year.post();
    }

    const PupilImportParts &parts_;
    const PupilImportRun &run_;
    PupilUpdateTables &tables_;
    core::TableComponent &interim_;
    core::TdmPupilData &pd_;
};

}  // namespace

// Returns false as soon as the walk reports failure, before the site setting and the log are
// touched, so an abandoned update is not recorded as an import. Rows already posted are not undone
// here.
bool UpdatePupilRecords(const PupilImportParts &parts, ui::UserInterface &ui, const PupilImportRun &run,
                        const core::TLogImportRecord &log, const std::function<void(int)> &beforeRecord) {
    // The history is asked for in a roll forward alone, since carryForward is its one user here.
    // Declared before the writer, which keeps a reference to it.
    PupilUpdateTables tables(
        parts.yearTables(), parts.dmAudit,
        {.pupilCounter = true, .gcse = true, .rollForwardHistory = run.mode == PupilImportMode::RollForward});
    PupilWriter writer(parts, run, tables);
    if (!walkStagedPupils(parts, ui, tables, {.beforeRecord = beforeRecord}, [&writer] { writer.apply(); }))
        return false;

    ui::Progress &progress = ui.progress();
    progress.SetProgressPosition(0);
    progress.setStatus("Logging import");
    {
        // The inner block ends the table's use before the import is logged. With no site settings
        // row there is nothing to edit, and the flag in memory is still set below.
        core::OpenedTable site(parts.dmSettings.taSiteSettings);
        if (site->first()) {
            site->edit();
            core::EditGuard unfinished(*site);
            core::CursorRecord(*site).set(fields::SiteSettings::NCYRX_USED, run.ncYearXUsed);
            site->post();
        }
    }
    // Keeps the running program's copy in step with the table. Both are overwritten on every
    // successful run, so an import without NC year "X" clears the flag.
    parts.settings.NcYearXUsed = run.ncYearXUsed;
    core::LogImport(parts.auditLog, log);
    progress.SetProgressPosition(100);
    return true;
}

// Runs the closing dialogue: a message or question for the mode, the note on selection, then the
// offers to review the selection and print recording sheets. It changes no pupil data itself; the
// work is handed to the callbacks in `f`, each of which may be empty.
void offerPupilImportFollowUps(const PupilImportParts &parts, ui::UserInterface &ui, const PupilImportRun &run,
                               const PupilImportFollowUps &f) {
    const core::YearGlobals &y = parts.years;
    // If Y is 2015, P is 2014 and Y2 is 2013: P/Y names the current academic year and Y2/P the one
    // rolled forward from.
    const std::string Y = y.yearText(), P = y.yearText(-1), Y2 = y.yearText(-2);
    // Any answer other than Yes counts as declining.
    const auto yes = [&ui](const std::string &text) {
        return ui.ask(MessageKind::Confirmation, text, Button::Yes | Button::No, Button::None, 0) == Button::Yes;
    };
    const bool special = parts.installation.SchoolType == "Special school";
    // A school without an information system copies its pupils from a CSV file: the messages name
    // what the data came from.
    const std::string from =
        run.source && run.source->kind == csvPupilSource().kind ? std::string(run.source->text) : "your school MIS";
    switch (run.mode) {
    case PupilImportMode::Extract:
        ui.inform(MessageKind::Information,
                  "Pupil data successfully copied from " + from + " - a Basic Data report listing the data copied "
                  "from " + from + " will now be displayed.  Please use this report to verify that pupil data has "
                  "imported correctly.");
        if (f.previewReport) f.previewReport("BasicRep", "");
        break;
    case PupilImportMode::Refresh:
        if (yes("Pupil data successfully updated from " + from + " - do you wish to view or print a Basic Data "
                "report listing some or all of the updated data copied from " + from + "?") &&
            f.showReportSelection)
            f.showReportSelection("MultiplePupilReportOrGraph", "BasicRep");
        break;
    // This text tells the user what carryForward did with results, targets and needs, so a change
    // there has to be matched here.
    case PupilImportMode::RollForward:
        if (yes("Pupil data successfully rolled forward to the academic year " + P + "/" + Y + "." + "\r\r" +
                "For pupils who were on roll in " + Y2 + "/" + P + ", the " +
                "following actions have been carried out as part of the roll forward " + "to the academic year " + P +
                "/" + Y + "." + "\r\r" + "   - Results for Summer " + P + " have been carried forward as " +
                "the current result for " + P + "/" + Y + "\r\r" + "   - Targets for Summer " + Y +
                " in place at Summer " + P + " have been carried forward as the current target for Summer " + Y +
                " where the target for Summer " + Y + " in place at Summer " + P +
                " was a verified target; targets "
                "based on unverified " +
                "TARLO" + "-generated expected outcome levels are not carried forward " +
                "and should be re-generated in " + "TARLO" + " " + Y + " if desired." + "\r\r" +
                "   - TARLO categories of need in place at Summer " + P +
                " have been carried forward as the TARLO categories of need " + "for " + P + "/" + Y + "\r\r" +
                "Do you wish to view or print a Basic Data report listing some or all of the " +
                "updated data copied from " + from + "?") &&
            f.showReportSelection)
            f.showReportSelection("MultiplePupilReportOrGraph", "BasicRep");
        break;
    }
    // The wording repeats the default that writeCurrentYear gives SELECTED, including the statuses
    // S, P, E and K; the two have to change together.
    if (run.mode != PupilImportMode::Refresh)
        ui.inform(MessageKind::Information,
                  special ? "TARLO results and targets can only be entered for pupils who have been selected for "
                            "TARLO assessment.  By default, all pupils in your school will have been selected for "
                            "TARLO assessment.\r\rHowever, you may select or de-select any pupil for TARLO assessment "
                            "at any time as you feel appropriate."
                          : "TARLO results and targets can only be entered for pupils who have been selected for "
                            "TARLO assessment.  By default, all pupils in your school with an SEN status of 'S' "
                            "(Statement), 'P' (School Action Plus), 'E' (Education Health and Care Plan) or 'K' (SEN "
                            "Support) will have been selected for TARLO assessment by default.\r\rHowever, you may "
                            "select or de-select any pupil for TARLO assessment at any time as you feel appropriate.");
    if (yes("Do you wish to review which of your pupils are selected for TARLO assessment?") && f.selectForAssessment)
        f.selectForAssessment();
    // The mode decides first: a newly created list gets the same wording in every school. After
    // that, mainstream schools get a text that also mentions changes to the selection, and all
    // other school types the shorter one.
    const std::string sheets =
        run.mode == PupilImportMode::Extract
            ? std::string("Do you wish to view or print data recording/checking sheets to assist with the collection "
                          "of TARLO assessment and target data?")
        : parts.installation.SchoolType == "Mainstream school"
            ? "Do you wish to view or print data recording/checking sheets to reflect either data updated from " +
                  from + ", or any changes you have made to the pupils selected for TARLO assessment?"
            : "Do you wish to view or print data recording/checking sheets to reflect data updated from " + from +
                  "?";
    if (yes(sheets) && f.showReportSelection)
        f.showReportSelection("IndividualPupilReportOrGraph", "IndividualPupilDataRecordingSheet");
}

}  // namespace tarlo::imports::pupils
