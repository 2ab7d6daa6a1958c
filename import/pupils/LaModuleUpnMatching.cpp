/*
 * Matches the staged pupils to the held ones and leads the user through the questions that must be
 * answered with yes before the import may write. VerifyUpnMatchingLaModule runs the matching,
 * stops on UPN conflicts, has reviewLaMatch count the statuses, and shows the matching report when
 * any eligible pupil is less than an exact match. It then compares the NC years, shows the data to
 * be imported and asks about the academic year. The steps share the INTERIM.DBF cursor, so the
 * filter and order one step leaves on it decide what the next one sees.
 */
#include "import/pupils/LaModuleUpnMatching.h"

#include <cstdio>
#include <string>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/NcYears.h"
#include "core/LookupLists.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/ExclusiveTable.h"
#include "validation/UpnMatching.h"
#include "import/pupils/PupilRows.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
using ui::Button;
using ui::MessageKind;

constexpr int kMatchHelp = validation::kMatchConfirmationHelpContext;  // 4128
// Leaves out the pupils with status 0 or 1 who have a leaving date: DTOS of a blank date is eight
// spaces, so any other text means DOL is filled. A leaver with status 2 or higher stays in.
constexpr const char *kEligible = ".not.( ((STATUS=0).or.(STATUS=1)) .and. (DTOS(DOL)<>SPACE(8)) )";

// The report's sections that call for attention before the user confirms the matches.
std::vector<int> attentionSections(const LaMatchReview &r) {
    // The numbers are those matchSectionNumber gives with the LA's words, status plus one: status
    // 0 is section 1, status 1 is section 2 and status 4 is section 5. Change both together. The
    // list is asked for only when the review is serious, and then it has at least one entry.
    std::vector<int> sections;
    if (r.fresh) sections.push_back(1);
    if (r.notOnRoll) sections.push_back(2);
    if (r.differing) sections.push_back(5);
    return sections;
}

}  // namespace

// Makes one pass over the eligible rows and leaves the kEligible filter on the table, which the
// caller has to clear. With no eligible row `lowest` keeps its 5, so the caller treats the match
// as exact and shows no matching report.
LaMatchReview reviewLaMatch(core::TableComponent &interim) {
    LaMatchReview r;
    interim.setFilter(kEligible);
    // Counts need no order: the STATUS_NAM order is built only when the report shows it. The
    // lowest status is the one that order would put first, compared as its key's STR(STATUS,2,0).
    interim.setOrder("");
    // Text order differs from number order for a negative status: " 5" sorts before "-1", because
    // a space comes before a minus sign. From 0 to 9 the two orders agree.
    const auto statusKey = [](int status) {
        char key[16];
        std::snprintf(key, sizeof key, "%2d", status);
        return std::string(key);
    };
    std::string lowestKey;
    const int statusAt = interim.fieldIndex(I::STATUS.name);
    for (bool on = interim.first(); on; on = interim.next()) {
        const int status = static_cast<int>(interim.field(statusAt).asNumber());
        // The test for `eligible == 0` lets the first row set the lowest status whatever it is; it
        // works because the count is raised only further down.
        if (const std::string key = statusKey(status); r.eligible == 0 || key < lowestKey) {
            r.lowest = status;
            lowestKey = key;
        }
        ++r.eligible;
        // Statuses 2 and 3 set no flag of their own; they show only in `lowest` and in the gap
        // between `exact` and `eligible`.
        r.exact += status == 5;
        r.fresh |= status == 0;
        r.notOnRoll |= status == 1;
        r.differing |= status == 4;
    }
    return r;
}

// Returns false at the first conflict or refusal, so each later question is asked only when the
// earlier ones were passed. `marks` is filled before the first question and therefore also holds
// values when the result is false.
bool VerifyUpnMatchingLaModule(const PupilImportParts &parts, ui::UserInterface &ui, PupilMatchServices &services,
                               const std::string &s, int help, MatchMarks &marks) {
    const core::YearGlobals &yg = parts.years;
    // In the messages P/Y is the academic year the data has to belong to, and Y/N the one after
    // it.
    const std::string Y = yg.yearText(), P = yg.yearText(-1), N = yg.yearText(1);
    core::TableComponent &interim = parts.dmImport.taInterim;
    // Both tables stay wrapped until the function returns, so also while the reports and questions
    // are on screen.
    ExclusiveTable pupils(parts.dmPupilData.taPupils);
    ExclusiveTable year(parts.dmPupilData.taMinus0Edit);
    const auto yesNo = [&ui](const std::string &text, int helpContext) {
        // Only Yes counts as consent; any other answer is taken as a refusal.
        return ui.ask(MessageKind::Confirmation, text, Button::Yes | Button::No, Button::None, helpContext) ==
               Button::Yes;
    };
    const auto preview = [&services](std::string_view report, std::string_view parameter) {
        // Without a previewReport service the report is skipped, and the questions after it are
        // still asked.
        if (services.previewReport) services.previewReport(report, parameter);
    };

    ui.progress().setStatus("Verifying matching of records by UPN");
    ui.progress().setBarVisible(true);
    // Has to run before the conflict check and the review, which both read what the matching left
    // in INTERIM.DBF.
    marks = matchStagedPupils(ui, interim, *pupils, *year, MatchRules{.schoolNumber = true, .unmatchedYearRows = false});
    if (const std::string conflicts = upnConflictsAfterMatching(interim, *pupils, s); !conflicts.empty()) {
        ui.inform(MessageKind::Error, conflicts, help);
        return false;
    }

    // Example: of 200 eligible pupils 198 have status 5, one has 0 and one has 4. Then `lowest` is
    // 0, the first warning says 198 out of 200, serious() is true, and sections 1 and 5 are passed
    // to the confirmation.
    const LaMatchReview r = reviewLaMatch(interim);
    if (r.lowest < 5) {
        // With `lowest` at 4 there are only statuses 4 and 5, so the report and a plain question
        // follow without this warning. The match cannot be serious then, as that takes a status 0
        // or 1.
        if (r.lowest < 4) {
            std::string t = "Whilst " + std::to_string(r.exact) + " out of " + std::to_string(r.eligible) +
                            " eligible pupils in " + s + " can be exactly matched " + "against pupil records in " +
                            "TARLO" + ", there are pupil records in " + s + " that cannot be exactly matched against " +
                            "records in " + "TARLO" + "." + "\r\r" +
                            "A report will now be generated to allow you to either verify that these mismatches " +
                            "of pupil data between " + "TARLO" + " and " + s + " are correct and " +
                            "reflect normal situations such as new admissions, changes of school, changes of " +
                            "UPN or changes to basic pupil data such as Surname, Forename, Gender or " +
                            "Date of Birth, or to determine what course of action is required to " +
                            "allow your refresh of pupil data to complete.";
            // A serious match gets its own, stronger message next, so this paragraph is added only
            // when that one will not appear.
            if (!r.serious())
                t += std::string("\r\r") + "Please check all sections of this report carefully to ensure that all " +
                     "pupils have been correctly matched based on UPN and Former UPN prior " +
                     "prior to refreshing pupil data in " + "TARLO" + ".";
            ui.inform(MessageKind::Warning, t, kMatchHelp);
        }
        if (r.serious())
            ui.inform(MessageKind::Warning,
                      "TARLO has detected that there are discrepancies between the UPNs in " + s + " and " + "TARLO" +
                          " that may " + "require resolution before pupil data in " + "TARLO" + " is updated " +
                          "from " + s + "." + "\r\r" +
                          "You are strongly recommended to print the UPN Matching Report that is " +
                          "about to be displayed, to allow you to identify what actions are " +
                          "required to reconcile UPNs between " + s + " and " + "TARLO",
                      kMatchHelp);
        // Filter and order are set before the rows are read into `shown`, so that the report has
        // the eligible pupils in STATUS_NAM order.
        interim.setFilter(kEligible);
        interim.setOrder("STATUS_NAM");
        // The LA's matching is always a refresh of its pupils from its CSV file.
        MatchUpnShown shown{"Refresh", s, readMatchedPupils(interim)};
        interim.first();
        if (services.previewMatchReport) services.previewMatchReport("MatchUpnReportLaModule", shown);
        // Cleared before the questions, so that a refusal does not leave the table filtered.
        interim.clearFilter();
        if (r.serious()) {
            if (!confirmShownMatches(services, s, attentionSections(r))) return false;
        } else if (!yesNo("You should only proceed with the import of pupil data from " + s +
                              " if no issues were reported on the previous report." + "\r\r" +
                              "Are you sure that the matching of pupil records in TARLO against pupil " +
                              "records in " + s + " was correct and " +
                              "that you wish to proceed with importing this data?.",
                          kMatchHelp)) {
            return false;
        }
    }
    // Needed when `lowest` is 5: the block above was skipped and the review's filter is still on.
    // Left there, it would hide the unmatched leavers from the counts and the report below.
    interim.clearFilter();

    // The counts feed both the summary and the later questions, so the figures in the two agree.
    const NcYearCounts c = countNcYears(parts.lookups, parts.years.EffectiveYear, interim, *year, true);
    const bool ages = c.agesWarning(), held = c.heldWarning();
    std::string summary = "A report showing the data in " + s + " that " + "will be imported into " + "TARLO" +
                          " will now be displayed." + "\r\r" +
                          "Please check this report carefully and verify that the data in " + s +
                          " is correct and relates to the " + P + "/" + Y + " academic year.";
    // The wording follows the larger side: with 100 staged pupils, 60 higher gives 100 < 120 and
    // "higher than", while 50 gives 100 < 100, which is false, and "lower than".
    if (ages)
        summary += "\r\rFor the majority of the pupils exported from " + s + " who are currently on roll, the 'NC " +
                   "Year taught in' value recorded in " + s + " is " +
                   (c.staged < 2 * c.higher ? "higher than" : "lower than") +
                   " the Chronological Year value for the pupil for the academic year " + P + "/" + Y +
                   ".  Please verify that the NC Year values exported from " + s + " that " +
                   "are shown on the report are correct and that the data exported from " + s +
                   " relates to the academic year " + P + "/" + Y + ".";
    if (held)
        summary += "\r\rFor " + std::to_string(c.differing) + " of the " + std::to_string(c.held) + " pupils in " +
                   "TARLO" + " who remain on roll, " + "the 'NC Year taught in' value recorded in " + s +
                   " is different to the current NC Year value recorded in " + "TARLO" + ".  Please " +
                   "verify that these changes of NC Year are correct, and that the data in " + s +
                   " relates to the academic year " + P + "/" + Y + ".";
    ui.inform(ages || held ? MessageKind::Warning : MessageKind::Information, summary, help);

    // This order replaces STATUS_NAM or none, whichever the steps above left, so the data report
    // runs by name on both paths.
    interim.setOrder("NAME");
    interim.first();
    preview("BasicRep", "CSVData");
    if (!yesNo("Do you wish to proceed with using the data just displayed to create or refresh pupil records in TARLO?",
               help))
        return false;

    const std::string relates = "\r\rAre you sure the pupil data in " + s + " relates to the " + "academic year " + P +
                                "/" + Y + "?";
    // Asked only when the ages gave a warning. A No skips the question on held years and goes
    // straight to the explanation below.
    bool stopped = ages && !yesNo(std::to_string(c.higher + c.lower) + " out of " + std::to_string(c.staged) +
                                      " pupils currently on roll in " + s + " have " + "NC Year values in " + s +
                                      " that do not match their " +
                                      "Chronological Year values, based on date of birth, for the academic year " + P +
                                      "/" + Y + "." + relates,
                                  help);
    if (!stopped && held)
        stopped = !yesNo(std::to_string(c.differing) + " out of the " + std::to_string(c.held) + " pupils in " +
                             "TARLO" + " who remain on roll " + "have different NC Year Group values in " + s +
                             " compared to the NC Year Group values recorded in " + "TARLO" + " when pupil " +
                             "data was last imported or refreshed." + relates,
                         help);
    // Only a No to one of the two NC year questions brings this explanation; the other refusals
    // return without a message from here.
    if (stopped) {
        ui.inform(MessageKind::Warning,
                  "TARLO " + Y + " is designed to " + "record and analyse current and historic assessment data for pupils " +
                      "on-roll during the academic year " + P + "/" + Y + "." + "\r\r" + "- if the data in " + s +
                      " relates to an academic year prior to " + P + "/" + Y + ", then " + s + " must be updated to " +
                      "reflect pupils on roll in the academic year " + P + "/" + Y + "\r\r" + "- if the data in " + s +
                      " relates to the academic year " + Y + "/" + N + ", you will not be able to import this data " +
                      "until your " + "TARLO" + " system has been upgraded to " + "TARLO" + " " + Y + "/" + N,
                  help);
        return false;
    }
    // This last question is put even when no NC year warning was raised, and its answer is the
    // result of the stage.
    return yesNo("Are you certain that the pupil data in " + s + " relates to the academic year " + P + "/" + Y + ", " +
                     "and that you wish to proceed with importing this data?",
                 help);
}

}  // namespace tarlo::imports::pupils
