/*
 * Matches staged assessment records to pupils by UPN and settles whether the import may go on.
 * MatchPupilsToScores opens the two pupil tables exclusively, walks the staging records not yet
 * processed, copies the details of the pupil found into each and stores the number of differing
 * details as its status. It then reads the statuses back in order, and the highest and lowest of
 * them decide between going on silently, showing the report and refusing, or showing the report
 * and asking for confirmation. The pupil records are only read during the matching: the record
 * numbers found travel in RecordMarks, which writePupilMarks writes later, so the matching has to
 * come first.
 */
#include "validation/UpnMatching.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/base/CursorReading.h"
#include "core/base/Dates.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmPupilData.h"
#include "core/ui/UserInterface.h"

namespace tarlo::validation {

namespace {

constexpr const char *kTarlo = "TARLO";

namespace P = fields::Pupils;
// Every assessment staging table names the fields of the matching alike: the B Squared table's
// constants name them, and a staging table that names one otherwise fails to compile here.
namespace St = fields::InterimBSquared;
// The fold compares each field's name with `name` by content and case, and one mismatch makes the
// whole result false.
template <class... Fields>
constexpr bool sameNames(std::string_view name, Fields... f) {
    return ((f.name == name) && ...);
}
// InterimPivats is missing from the SEX group because its field is called GENDER, which
// MatchPupilsToScores chooses at run time. A staging table newly passed to the matching belongs in
// these groups as well, since the code below addresses its fields through the St constants alone.
static_assert(sameNames(St::UPN.name, fields::InterimCTF::UPN, fields::InterimPivats::UPN,
                        fields::InterimBareOnline::UPN) &&
              sameNames(St::SURNAME.name, fields::InterimCTF::SURNAME, fields::InterimPivats::SURNAME,
                        fields::InterimBareOnline::SURNAME) &&
              sameNames(St::FORENAME.name, fields::InterimCTF::FORENAME, fields::InterimPivats::FORENAME,
                        fields::InterimBareOnline::FORENAME) &&
              sameNames(St::DOB.name, fields::InterimCTF::DOB, fields::InterimPivats::DOB,
                        fields::InterimBareOnline::DOB) &&
              sameNames(St::SEX.name, fields::InterimCTF::SEX, fields::InterimBareOnline::SEX) &&
              sameNames(St::PUPIL_ID.name, fields::InterimCTF::PUPIL_ID, fields::InterimPivats::PUPIL_ID,
                        fields::InterimBareOnline::PUPIL_ID) &&
              sameNames(St::TARLO_UPN.name, fields::InterimCTF::TARLO_UPN, fields::InterimPivats::TARLO_UPN,
                        fields::InterimBareOnline::TARLO_UPN) &&
              sameNames(St::TARLO_SNM.name, fields::InterimCTF::TARLO_SNM, fields::InterimPivats::TARLO_SNM,
                        fields::InterimBareOnline::TARLO_SNM) &&
              sameNames(St::TARLO_FNM.name, fields::InterimCTF::TARLO_FNM, fields::InterimPivats::TARLO_FNM,
                        fields::InterimBareOnline::TARLO_FNM) &&
              sameNames(St::TARLO_DOB.name, fields::InterimCTF::TARLO_DOB, fields::InterimPivats::TARLO_DOB,
                        fields::InterimBareOnline::TARLO_DOB) &&
              sameNames(St::TARLO_SEX.name, fields::InterimCTF::TARLO_SEX, fields::InterimPivats::TARLO_SEX,
                        fields::InterimBareOnline::TARLO_SEX) &&
              sameNames(St::STATUS.name, fields::InterimCTF::STATUS, fields::InterimPivats::STATUS,
                        fields::InterimBareOnline::STATUS) &&
              sameNames(St::PROCESSED.name, fields::InterimCTF::PROCESSED, fields::InterimPivats::PROCESSED,
                        fields::InterimBareOnline::PROCESSED));

// Text is tried as an ISO date first and as a UK date only when that gives a blank, so
// "2009-03-04" and "04/03/2009" yield the same day. The trimming matters for text fields padded
// with spaces.
dbf::Date dateOf(const dbf::Value &v) {
    if (v.type() == dbf::ValueType::Date) return v.asDate();
    const std::string text = core::trimmed(v.asText());
    const dbf::Date iso = core::parseIsoDate(text);
    return iso.isBlank() ? core::parseUkDate(text) : iso;
}

// Text made up only of spaces counts as blank too, so a padded empty field compares like a missing
// value.
bool blankValue(const dbf::Value &v) {
    if (v.isBlank()) return true;
    return v.type() == dbf::ValueType::Text && core::trimmed(v.asText()).empty();
}

// Differences of letter case are not counted as differences: "SMITH" equals "Smith".
bool sameText(const std::string &a, const std::string &b) { return core::equalsIgnoringCase(a, b); }

std::string upperFileName(const core::TableComponent &table) { return core::upperAscii(table.fileName()); }

// Closes a table on the way out, also after an error.
struct Closer {
    core::TableComponent &table;
    ~Closer() {
        // A destructor that lets an exception out ends the program, and this one may run while a
        // DbfError is already being handled, so a failing close is swallowed.
        try {
            if (table.isOpen()) table.close();
        } catch (...) {}
    }
};

}  // namespace

bool sameBirthDate(const dbf::Value &staged, const dbf::Value &pupil) {
    const bool stagedBlank = blankValue(staged);
    const bool pupilBlank = blankValue(pupil);
    // One blank date against a filled one is a difference, while two blank ones agree. Deciding
    // this first means that the parsing below only sees filled values.
    if (stagedBlank || pupilBlank) return stagedBlank && pupilBlank;
    const dbf::Date a = dateOf(staged);
    const dbf::Date b = dateOf(pupil);
    // Both blank tests are needed: two texts that cannot be read as dates would otherwise be
    // compared by the day number of a blank date and could pass as equal.
    return !a.isBlank() && !b.isBlank() && a.julian == b.julian;
}

MatchUpnConfirmation matchConfirmationTexts(std::string_view system, std::string_view file, bool anyUnmatched,
                                            bool anyDiffering) {
    const std::string s(system), f(file), t(kTarlo);
    std::string memo = "Potentially serious mismatches of records based on UPN were found between the records in "
                       "your selected " +
                       f + " and pupil records in " + t + " and were " +
                       "displayed via the UPN Matching Report to allow you to determine " +
                       "any actions required to reconcile UPNs between " + s + " and " + t + ".\r\n\r\n";
    // Section 1 of the report holds the records without a pupil, so this paragraph depends on at
    // least one status of kUnmatchedStatus.
    if (anyUnmatched)
        memo += "Please note that results will not be imported into TARLO for any pupils listed in Section 1 of the "
                "UPN Matching Report.\r\n\r\n";
    // Section 2 holds the matched records whose details differ. Both paragraphs can appear
    // together, as the two flags are independent.
    if (anyDiffering)
        memo += "Please note that data will be imported for all pupils listed in Section 2 of the UPN Matching "
                "Report, with the results from your selected " +
                f + " being applied to the pupil in " + t + " that " + "has the same UPN.\r\n\r\n";
    memo += "If any actions are required to reconcile UPNs between " + s + " and " + t + " please cancel this import " +
            "by pressing the 'Cancel' button now, then take the actions " + "required to reconcile UPNs between " + s +
            " and " + t + " before exporting corrected data from " + s +
            " and attempting to import results from your new " + f + " into " + t + " again.\r\n\r\n";
    memo += "If you are certain that the matches of pupils based on UPN matching of UPNs between " + s + " and " + t +
            "are appropriate, please tick the checkbox below to confirm you " +
            "wish to proceed with this import of results from your selected " + f + " into " + t + ", then click 'OK'";
    // The box starts unticked in a new MatchUpnConfirmation, so OK stays disabled until
    // chkConfirmClick(true) arrives.
    MatchUpnConfirmation dialog;
    dialog.meIntro = memo;
    dialog.chkConfirmCaption = "I wish to import results into TARLO from the selected " + f +
                               " based on the UPN matches previously displayed, " + "which I confirm are correct";
    return dialog;
}

void writePupilMarks(core::TableComponent &pupils, const RecordMarks &marks) {
    // `marks` should be the object that a successful MatchPupilsToScores filled, as it carries
    // both the marks found at the start and the records taken.
    writeRecordMarks(pupils, P::TO_PRINT.name, marks);
}

// Returns true without asking when there are no staging records or all details agree. It returns
// false after a DbfError, when no record found a pupil, or when the confirmation is declined.
// Statuses and PROCESSED flags already posted to the staging table are not taken back on a false
// result.
bool MatchPupilsToScores(core::TdmPupilData &pupilData, ui::UserInterface &ui, MatchServices &services,
                         core::TableComponent &staging, std::string_view system, std::string_view file,
                         RecordMarks &marks) {
    core::TableComponent &pupils = pupilData.taPupils;
    core::TableComponent &year = pupilData.taMinus0;
    const std::string s(system), f(file), t(kTarlo);
    const std::string failure = "Cannot open " + upperFileName(pupils) + " or " + upperFileName(year) +
                                " in exclusive mode - process aborted. " + "Please ensure no other users are running " +
                                t;
    // Declared outside the try block, the closers act on each way out of the function. The two
    // pupil tables therefore stay open, in exclusive mode, while the report and the dialog are
    // shown, and close when the function returns.
    Closer closeYear{year};
    Closer closePupils{pupils};
    int firstStatus = 0;
    int lastStatus = 0;
    bool anyDiffering = false;
    bool anyRecord = false;
    try {
        for (core::TableComponent *table : {&pupils, &year}) {
            // Exclusive mode has to be set before a table is opened, so one that is already open
            // is closed first.
            if (table->isOpen()) table->close();
            table->setExclusive(true);
        }
        pupils.open();
        year.open();

        ui::ProgressScope progress(ui.progress(), {.caption = "Matching pupils to scores",
                                                   .status = "Matching pupil scores from " + f,
                                                   .stepDivisor = 1,
                                                   .barVisible = true});
        // Only the pupils some record matches end up marked, by the import's write.
        marks = {};
        // The marks present now are kept beside the new matches, so that the later write is given
        // both sets.
        marks.marked = markedRecords(pupils, P::TO_PRINT.name);
        // A filter left on the table could hide a pupil from the seek below and turn a match into
        // an unmatched record.
        if (!pupils.filter().empty()) pupils.clearFilter();
        // The seek below looks up its value in the active order, so this must stay UPN for the
        // whole loop.
        pupils.setOrder("UPN");

        core::OpenedTable opened(staging);
        const std::string_view genderField =
            staging.name() == "taInterimPivats" ? fields::InterimPivats::GENDER.name : St::SEX.name;
        // Records processed by an earlier run keep their status and are not matched again.
        staging.setFilter(".not.PROCESSED");
        staging.setOrder("UPN");
        // The records to match, found before any is marked processed (which takes it out of the
        // filter).
        std::vector<std::uint32_t> records;
        for (staging.first(); !staging.eof(); staging.next()) records.push_back(staging.recno());
        staging.clearFilter();

        std::size_t done = 0;
        for (const std::uint32_t recno : records) {
            staging.goTo(recno);
            const std::string upn = core::trimmed(core::fieldText(staging, St::UPN.name));
            core::EditGuard guard(staging);
            staging.edit();
            // A blank UPN matches nobody, not a pupil whose UPN is blank.
            if (!upn.empty() && pupils.seek(dbf::Value::text(upn))) {
                // Counts the details that disagree, from 0 to 4. It can never reach
                // kUnmatchedStatus, so the two meanings of STATUS stay apart.
                int differences = 0;
                const std::string surname = core::fieldText(pupils, P::SURNAME.name);
                const std::string forename = core::fieldText(pupils, P::FORENAME.name);
                const std::string sex = core::fieldText(pupils, P::SEX.name);
                const dbf::Value dob = pupils.field(P::DOB.name);
                // The pupil's own values go into separate fields beside the imported ones, which
                // stay untouched, so both versions remain in the record.
                staging.setField(St::PUPIL_ID.name, pupils.field(P::PUPIL_ID.name));
                staging.setField(St::TARLO_UPN.name, pupils.field(P::UPN.name));
                staging.setField(St::TARLO_SNM.name, pupils.field(P::SURNAME.name));
                staging.setField(St::TARLO_FNM.name, pupils.field(P::FORENAME.name));
                staging.setField(St::TARLO_DOB.name, dob);
                staging.setField(St::TARLO_SEX.name, pupils.field(P::SEX.name));
                // Each comparison adds 0 or 1. With "SMITH" against "Smith", "Jon" against "John",
                // a blank birth date against a filled one and equal gender, the sum is 0 + 1 + 1 +
                // 0 = 2.
                differences += !sameText(core::fieldText(staging, St::SURNAME.name), surname);
                differences += !sameText(core::fieldText(staging, St::FORENAME.name), forename);
                differences += !sameBirthDate(staging.field(St::DOB.name), dob);
                differences += !sameText(core::fieldText(staging, genderField), sex);
                staging.setField(St::STATUS.name, dbf::Value::number(differences));
                staging.setField(St::PROCESSED.name, dbf::Value::logical(true));
                staging.post();
                marks.taken.push_back(pupils.recno());
            } else {
                // The pupil fields are left as they were. The record still counts as processed, so
                // a further run does not pick it up while that flag stands.
                staging.setField(St::STATUS.name, dbf::Value::number(kUnmatchedStatus));
                staging.setField(St::PROCESSED.name, dbf::Value::logical(true));
                staging.post();
            }
            ++done;
            // The division cannot meet a zero, as the loop body runs only when there are records.
            // The first of three gives 100 / 3 = 33.
            ui.progress().SetProgressPosition(static_cast<int>(done * 100 / records.size()));
        }
        ui.progress().SetProgressPosition(100);
        // Several staged records may carry the same UPN and so take the same pupil. Taken records
        // 12, 7, 12 become 7, 12, 12 and then 7, 12; std::unique removes only neighbours, hence
        // the sort.
        std::sort(marks.taken.begin(), marks.taken.end());
        marks.taken.erase(std::unique(marks.taken.begin(), marks.taken.end()), marks.taken.end());

        // The tests after the loop take the first status as the highest and the last as the
        // lowest, so they depend on STATUS_NAM running from high to low. The filter was cleared
        // above, so records processed by an earlier run are read as well.
        staging.setOrder("STATUS_NAM");
        for (staging.first(); !staging.eof(); staging.next()) {
            const int status = core::integerField(staging, St::STATUS.name);
            if (!anyRecord) firstStatus = status;
            anyRecord = true;
            lastStatus = status;
            // Only a status between the two extremes means a pupil was found with differing
            // details; 0 is full agreement and 99 is no pupil.
            anyDiffering = anyDiffering || (status > 0 && status < kUnmatchedStatus);
        }
        staging.first();
    } catch (const dbf::DbfError &) {
        // A DbfError from any step of the block arrives here, not just one from the two opens.
        // Other exceptions pass through to the caller, with the closers still acting.
        ui.inform(ui::MessageKind::Error, failure);
        return false;
    }

    // With the highest status at 0, each record has found its pupil and agrees with it, so there
    // is nothing to show.
    if (!anyRecord || firstStatus == 0) return true;

    ui.inform(ui::MessageKind::Warning,
              "Validation has identified a number of differences between the pupil data in the " + f +
                  " selected for import and the pupil data " + "currently held in " + t + "." + "\r\r" +
                  "A report will now be generated to allow you to verify that " + "the records in the " + f +
                  " selected for import have been appropriately " + "matched to pupil records in " + t +
                  ", based on the UPN information " + "held in " + s + " and " + t + "." + "\r\r" +
                  "Please check all sections of this report carefully to ensure that all " +
                  "pupils have been correctly matched, based on UPN, prior to importing " + "results into " + t + ".");
    // The report is shown before the refusal below as well, so the user sees the unmatched records
    // before being told that nothing can be imported.
    services.previewMatchReport(f);
    // The lowest status being 99 means that not one record found a pupil. With 99, 99, 2 the last
    // is 2, and the import can still go on for that one record.
    if (lastStatus == kUnmatchedStatus) {
        ui.inform(ui::MessageKind::Information,
                  "No data can be imported from your selected " + f +
                      " because no matches on UPN were found between the records in " + "your selected " + f +
                      " and the pupil records in " + t + "." + "\r\r" + "Please review the UPN information in " + s +
                      " carefully and " + "ensure that pupil records exist in " + t + " for all pupils for " +
                      "whom you are attempting to import assessment data from " + s + "." + "\r\r" +
                      "The import process will now close.");
        return false;
    }
    // Here the highest status is not 0, so at least one flag is true. Statuses 99, 0 give only the
    // Section 1 paragraph, 3, 0 only the Section 2 paragraph, and 99, 2, 0 both.
    MatchUpnConfirmation dialog = matchConfirmationTexts(system, file, firstStatus == kUnmatchedStatus, anyDiffering);
    return services.confirmMatches(dialog);
}

}  // namespace tarlo::validation
