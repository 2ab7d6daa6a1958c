/*
 * Turns a report request into the words printed around its tables: the title, up to four
 * introductory lines, the phrase naming the pupils covered and the name of each page group.
 * Everything is chosen by comparing the request's name, parameter and context with fixed strings,
 * so a name must match exactly, letter case included. The title comes first, because the heading
 * is built from its stem and from the subject name found with it. The heading's lines can then be
 * joined into one memo. The functions only read the request and keep no state between calls.
 */
#include "reports/defs/BasicRepTexts.h"

namespace tarlo::reports {

namespace {

// Compares by content and letter case, stopping at the first match. The list only has to live for
// the call, so callers can pass a braced list of literals.
bool isOneOf(std::string_view v, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (v == n) return true;
    return false;
}

// The sentence starts with two spaces because it is appended to text already in the line. SIMS
// wins when both flags are set, and with neither flag the result is empty, so callers can append
// it without testing. The originated flag changes only the SIMS wording; the school MIS sentence
// is the same either way.
std::string italicsSentence(const BasicRepRequest &r, bool originated = false) {
    if (r.misSims)
        return std::string(originated ? "  Data that originated from your SIMS system "
                                      : "  Data that originates from your SIMS system ") +
               "is shown in italics.";
    if (r.misCtf) return std::string("  Data that originates from your school MIS ") + "is shown in italics.";
    return {};
}

// Starts with two spaces, like italicsSentence, so that it can follow another sentence. It is
// built when this file's globals are initialised, so the functions that append it must not be
// called from another file's static initialiser, which may run earlier.
const std::string kUnverified = std::string("  Unverified targets based on ") + "Tarlo" +
                                " expected outcome levels are identified in red and underlined.";

// A filled helpLine replaces the two separate contacts completely. Otherwise both are put in one
// line with a carriage return between them, which keeps them a single entry of the heading's
// lines; basicRepIntroMemo separates entries with a newline instead.
std::string supportLine(const BasicRepRequest &r) {
    if (!r.helpLine.empty()) return r.helpLine;
    return r.helpTech + "\r" + r.helpOper;
}

// Adds no spaces of its own: the stem must end with one, and the phrase must be empty or end with
// one. For example "TARLO data report " and "for boys only " run straight on into the filter text.
std::string standardTitle(const BasicRepRequest &r, const std::string &stem, std::string_view phrase) {
    return stem + std::string(phrase) + r.reportFilterText;
}

// The MIS flags choose the source, SIMS before the transfer file, with CSV or manual entry as the
// remaining case. Within a source the parameter tells a preview of the file about to be imported
// from a listing of data already held. Each source tests only its own parameter value, while
// basicRepTitle looks at the parameter alone, so flags and parameter must agree: with misSims set
// and "CSVData" the title names the CSV file but the lines describe data copied from SIMS.
void basicRepLines(const BasicRepRequest &r, std::array<std::string, 4> &l) {
    const std::string &p = r.parameter;
    if (r.misSims) {
        if (p != "SimsData") {
            // The text for data already held mentions the italics itself, so italicsSentence is
            // not appended here; doing so would say it twice.
            l[0] =
                "This report lists the basic pupil data that has been copied from SIMS to TARLO, together with the "
                "Degree of Learning Difficulty and Other Categories of Need data recorded in TARLO.  Please note that "
                "neither of the categories of need 'OTH' or 'NSA' can be used as the basis for comparison within "
                "TARLO, so any needs of type 'OTH' or 'NSA' will not have been copied from SIMS to TARLO.  Data from "
                "your SIMS .net system is shown in italics.";
            l[1] = "Please check this report carefully and use it to record any necessary amendments.";
            l[2] =
                "Where amendments are necessary to any item of data shown in italics, please make the required "
                "changes to data in SIMS .net, re-run the SIMS .net export report to create a new export  file, and "
                "then use the 'File | Refresh pupil data from SIMS export file' menu option to refresh the data held "
                "in TARLO from this updated export file.";
        } else {
            l[0] =
                "This report lists the pupil data that has been exported from SIMS .net which will be used to create "
                "or refresh pupil records within TARLO.  Please note that neither of the categories of need 'OTH' or "
                "'NSA' can be used as the basis for comparison within TARLO, so any needs of type 'OTH' or 'NSA' will "
                "be disregarded by TARLO.";
            l[1] =
                "Please check this report carefully to verify that it shows pupils currently on-roll plus any leavers "
                "during this academic year, and that all data is correct.";
            l[2] =
                "If the data shown here is either incorrect or incomplete, please cancel this transfer of data to "
                "TARLO and make any necessary changes using SIMS .net.  You will then need to make a new export of "
                "data from SIMS .net to ensure that your changes are reflected in the exported data file before "
                "attempting to create or refresh pupil data in TARLO again.";
        }
        // Shared by both SIMS texts, because the rule about default values holds before and after
        // the import. The transfer file case below has its own wording of the same note, so a
        // change to the rule has to be made in both.
        l[3] =
            "Note: default values for the Tarlo Degree of Learning Difficulty and Tarlo Other Categories of Need are "
            "set during the first creation of pupil records by import of data exported from SIMS.  During any "
            "subsequent refreshes of Tarlo pupil data, information in Tarlo regarding the categories of need "
            "recorded in SIMS for school census purposes will be updated, but the Tarlo Degree of Learning "
            "Difficulty and Other Categories of Need will not be updated, to avoid over-writing any manual changes "
            "you may have made to these items when selecting the categories of needs you feel individual pupils at "
            "your school are best described by.";
        // Needed because the cases below are not chained with else: without it the CSV texts would
        // overwrite the first three lines and leave the SIMS note in the fourth.
        return;
    }
    if (r.misCtf) {
        if (p != "XmlData") {
            l[0] =
                "This report lists the basic pupil data that has been copied from your school MIS to TARLO via Common "
                "Transfer File, together with the Degree of Learning Difficulty and Other Categories of Need data "
                "recorded in TARLO.  Please note that neither of the categories of need 'OTH' or 'NSA' can be used as "
                "the basis for comparison within TARLO, so any needs of type 'OTH' or 'NSA' will not have been copied "
                "from your school MIS to TARLO.  Data from your school MIS is shown in italics.";
            l[1] = "Please check this report carefully and use it to record any necessary amendments.";
            l[2] =
                "Where amendments are necessary to any item of data shown in italics, please make the required "
                "changes using your school MIS, export the updated pupil data from your school MIS to CTF, then use "
                "the 'File | Refresh pupil data from Common Transfer File' menu option to refresh the data held in "
                "TARLO from this updated export file.";
        } else {
            // The name of the source file comes from the request, as it does in basicRepTitle's
            // "XmlData" title, so title and text name the same kind of file. It is used again in
            // the third line.
            l[0] = "This report lists the pupil data that has been exported from your school MIS to " +
                   r.pupilXmlSourceName + " file which " + "will be used to create or refresh " +
                   "pupil records within " + "Tarlo" + ".  Please note that neither of " +
                   "the categories of need 'OTH' or 'NSA' can be used as the basis " + "for comparison within " +
                   "Tarlo" + ", so any needs of type 'OTH' " + "or 'NSA' will be disregarded by " + "Tarlo" + ".";
            l[1] =
                "Please check this report carefully to verify that it shows pupils currently on-roll plus any leavers "
                "during this academic year, and that all data is correct.";
            l[2] =
                "If the data shown here is either incorrect or incomplete, please cancel this transfer of data to "
                "TARLO and make any necessary changes using your school MIS.  You will then need to make a new export "
                "of data from your school MIS to " +
                r.pupilXmlSourceName + " to ensure " + "that your changes are reflected in the exported data file before " +
                "attempting to create or refresh pupil data in " + "Tarlo" + " again.";
        }
        l[3] =
            "Note: default values for the Tarlo Degree of Learning Difficulty and Tarlo Other Categories of Need are "
            "set during the first creation of pupil records by import of data exported from your school MIS.  During "
            "any subsequent refreshes of Tarlo pupil data, information in Tarlo regarding the categories of need "
            "recorded in your school MIS for school census purposes will be updated, but the Tarlo Degree of Learning "
            "Difficulty and Other Categories of Need will not be updated, to avoid over-writing any manual changes "
            "you may have made to these items when selecting the categories of need you feel individual pupils at "
            "your school are best described by.";
        return;
    }
    // Reached only when neither MIS flag is set. The fourth line is left alone here, since the
    // note on defaults set by an MIS import does not apply, and basicRepIntroMemo skips it when
    // empty.
    if (p != "CSVData") {
        l[0] =
            "This report lists the basic pupil data that has either been entered manually into TARLO, or imported "
            "from a Comma Separated Variable (CSV) file.  Please note that neither of the categories of need 'OTH' or "
            "'NSA' can be used as the basis for comparison within TARLO, so any needs of type 'OTH' or 'NSA' will not "
            "have been imported from your CSV file.";
        l[1] = "Please check this report carefully and use it to record any necessary amendments.";
        l[2] =
            "Where amendments are necessary to any item of data, please either use the menu option 'Data | Basic pupil "
            "data' to change the data manually in TARLO or, alternatively, make any changes that are necessary to "
            "your CSV pupil data file and then use the menu option 'File | Refresh pupil data from CSV file' to "
            "refresh the pupil data data held in TARLO from this updated CSV file.";
    } else {
        l[0] =
            "This report lists the pupil data in your CSV file which will be used to create or refresh pupil records "
            "within TARLO.  Please note that neither of the categories of need 'OTH' or 'NSA' can be used as the "
            "basis for comparison within TARLO, so any needs of type 'OTH' or 'NSA' will be disregarded by TARLO.";
        // With laModule set, the wording about pupils on roll and leavers is left out and only the
        // correctness of the data is to be checked.
        l[1] = r.laModule ? "Please check this report carefully to verify that all data is correct."
                          : "Please check this report carefully to verify that it shows pupils currently on-roll plus "
                            "any leavers during this academic year, and that all data is correct.";
        l[2] =
            "If the data shown here is either incorrect or incomplete, please cancel this transfer of data to TARLO "
            "and make any necessary changes to your CSV pupil data file before attempting to create or refresh pupil "
            "data in TARLO again.";
    }
}

// Fills three or four lines depending on the source. With an MIS, corrections go two ways: italic
// columns are changed in the MIS and refreshed, the rest in TARLO, so the third and fourth lines
// form a pair of points. Without an MIS nothing is in italics and one instruction is enough.
void classListLines(const BasicRepRequest &r, std::array<std::string, 4> &l) {
    // One kind of target being on is enough for the sentence about unverified targets. It follows
    // the italics sentence here, whereas dataReportLine and unverifiedLine put it before; as both
    // start with their own spaces, either order joins properly.
    l[0] = "This report lists TARLO assessment and target data that is recorded in TARLO." + italicsSentence(r) +
           ((r.currentTargetsOn || r.yearAheadTargetsOn) ? kUnverified : std::string());
    l[1] = "Please check this report carefully, and use it to record any additional information or corrections.";
    // Kept in one place because both MIS cases use it as their fourth line. It points to a
    // literal, so it stays valid, and the assignment copies the text into the line.
    const char *line4 =
        "- where amendments are required to TARLO assessment and target data, please use the 'Data | TARLO "
        "assessment data' menu option to make any necessary changes.";
    if (r.misSims) {
        l[2] =
            "- where amendments are necessary to any column shown in italics, please make the necessary changes using "
            "SIMS .net, redo the export of data from SIMS .net, and then use the 'File | Refresh pupil data from SIMS' "
            "menu option to refresh the data held in TARLO.";
        l[3] = line4;
    } else if (r.misCtf) {
        l[2] =
            "- where amendments are necessary to any column shown in italics, please make the necessary changes using "
            "your school MIS, redo the export of data from your school MIS to Common Transfer File, then use the "
            "'File | Refresh pupil data from Common Transfer File' menu option to refresh the data held in TARLO.";
        l[3] = line4;
    } else {
        l[2] = "Please use the 'Data | TARLO assessment data' option to enter any necessary changes into TARLO.";
    }
}

// Builds a single paragraph from the data year and the two target switches. The year-ahead switch
// always refers to the year after the data year, not after the system year.
std::string dataReportLine(const BasicRepRequest &r) {
    const std::string y = r.dataYear.text(), y1 = (r.dataYear + 1).text();
    const bool t1 = r.currentTargetsOn, t2 = r.yearAheadTargetsOn;
    std::string s;
    // A data year other than the system's is described as a record of that summer: results for the
    // year, then targets "in place at" it. With only the year-ahead switch on, the text reads
    // "results for Summer Y and the targets for Summer Y+1 in place at Summer Y". With both
    // switches off it names just the results.
    if (r.dataYear != r.systemYear) {
        s = "This report lists the results for Summer " + y;
        if (t1 && t2)
            s += " and the targets for Summer " + y + " and Summer " + y1 + " in place at Summer " + y;
        else if (t1)
            s += " and the targets for Summer " + y + " in place at Summer " + y;
        else if (t2)
            s += " and the targets for Summer " + y1 + " in place at Summer " + y;
        // Closes the sentence for all four combinations above, which is why none of them ends with
        // a full stop.
        s += std::string(" that are recorded in ") + "Tarlo" + ".";
    } else {
        if (t1 && t2)
            s = "This report lists the current results and the current targets for Summer " + y + " and Summer " + y1 +
                " that are recorded in " + "Tarlo" + ".";
        else if (t1)
            s = "This report lists the current results and the current targets for Summer " + y +
                " that are recorded in " + "Tarlo" + ".";
        else if (t2)
            s = "This report lists the current results and the current targets for Summer " + y1 +
                " that area recorded in " + "Tarlo" + ".";
        else
            s = "This report lists the current results that are recorded in TARLO.";
        // Sits inside the branch for the system's own year, so a report on another year never
        // mentions unverified targets, even when its targets are shown.
        if (t1 || t2) s += kUnverified;
    }
    return s + italicsSentence(r);
}

// Takes its years from effectiveYear, where dataReportLine uses dataYear. At least one target
// switch must be on, since the opening sentence is chosen by them. The unverified targets sentence
// is appended without a test because such targets are the subject of the report.
std::string unverifiedLine(const BasicRepRequest &r) {
    const std::string e = r.effectiveYear.text(), e1 = (r.effectiveYear + 1).text();
    std::string s;
    if (r.currentTargetsOn && r.yearAheadTargetsOn)
        s = "This report lists the current results and the current targets for Summer " + e + " and Summer " + e1 +
            " that are recorded in " + "Tarlo" + " for pupils for whom there is at " + "least one unverified target.";
    else if (r.currentTargetsOn)
        s = "This report lists the current results and the current targets for Summer " + e +
            " that are recorded in " + "Tarlo" + " for pupils for whom there is at least one unverified target.";
    else if (r.yearAheadTargetsOn)
        s = "This report lists the current results and the current targets for Summer " + e1 +
            " that area recorded in " + "Tarlo" + " for pupils for whom there is at " + "least one unverified target.";
    return s + kUnverified + italicsSentence(r);
}

// Describes an export either before or after it has happened, as anonymisedReturnExported tells.
// Fills the first two lines and leaves the others alone.
void exportLines(const BasicRepRequest &r, std::array<std::string, 4> &l) {
    const std::string cy = r.effectiveYear.text(), ny = (r.effectiveYear + 1).text();
    const bool done = r.anonymisedReturnExported;
    // The plural wording, for sentences about results and targets. The sentence without targets
    // speaks of "data" and so carries its own singular form below.
    const std::string exported = done ? " that have been exported from " : " that are about to be exported from ";
    std::string s;
    // The test for both kinds of target must come first, because each single test below would also
    // be true then and would name only one year. With exportTargets off all three fail, and the
    // text speaks of assessment data alone, whatever the target switches say.
    if (r.currentTargetsOn && r.yearAheadTargetsOn && r.exportTargets) {
        if (done)
            s = "This report lists the TARLO assessment results for " + cy + " and verified targets for " + cy +
                " and " + ny + " that have been exported from " + "Tarlo" + ".";
        else
            s = "This report lists the TARLO assessment results for " + cy + " and targets for " + cy + " and " + ny +
                " that are about to be exported from " + "Tarlo" + ".";
    } else if (r.yearAheadTargetsOn && r.exportTargets) {
        s = "This report lists the TARLO assessment results for " + cy + " and targets for " + ny + exported +
            "Tarlo" + ".";
    } else if (r.currentTargetsOn && r.exportTargets) {
        s = "This report lists the TARLO assessment results for " + cy + " and targets for " + cy + exported +
            "Tarlo" + ".";
    } else {
        s = "This report lists the TARLO assessment data for " + cy +
            (done ? " that has been exported from " : " that is about to be exported from ") + "Tarlo" + ".";
    }
    // Appended in every case, including an export without targets, so the exclusion of unverified
    // targets is stated each time.
    l[0] = s + "  Please note that to avoid any risk of mis-interpretation, " +
           "unverified targets are excluded from the export of data." + italicsSentence(r);
    l[1] = done ? "Please keep a copy of this report for future reference."
                : "Please check this report carefully.  If any amendments are, necessary, please cancel this export, "
                  "make any necessary changes, and then run the export routine again.";
}

// Expects one of the six names accepted by isErrorListName; for another name only the support line
// would be set. Lists for the current targets speak of the data year, and the YearPlus2 lists of
// the one after it: for a data year of 2024 their text is about 2025.
void errorListLines(const BasicRepRequest &r, std::array<std::string, 4> &l) {
    const std::string y = r.dataYear.text(), y1 = (r.dataYear + 1).text();
    // Shared by the three lists of invalid values. The lists of incomplete values instead say that
    // the report is only a help in checking.
    const char *outside = "Errors of this type should only occur if your data has been edited outside TARLO.";
    const std::string &n = r.name;
    // Returns early because its support text is a full sentence around helpLine. The other lists
    // get supportLine, which can fall back on the two separate contacts; without the return that
    // would replace this sentence.
    if (n == "InvalidScores") {
        l[0] = "The following records have invalid TARLO aspect scores.";
        l[1] = outside;
        l[2] = "If you require further assistance, please contact " + r.helpLine;
        return;
    }
    l[2] = supportLine(r);
    if (n == "IncompleteScores") {
        l[0] =
            "The following pupils selected for assessment have incomplete TARLO results.  Missing scores are "
            "indicated by '***'.";
        // Only the import of a school's data return speaks of importing; every other context, the
        // plain one included, gets the export wording.
        l[1] = r.context == "LeaImport"
                   ? "Incomplete results will not prevent you importing a school data return."
                   : "Incomplete results will not prevent you exporting your data - this report is provided to "
                     "assist you in checking that all scores you intended to enter have been entered.";
    } else if (n == "InvalidTargets") {
        l[0] = "The following records have invalid TARLO targets for " + y + ".";
        l[1] = outside;
    } else if (n == "IncompleteTargets") {
        l[0] = "The following pupils selected for assessment have incomplete TARLO targets for " + y +
               ".  Missing targets for " + y + " are indicated by '***'.";
        l[1] = "This report is provided solely to assist you in checking that all targets for " + y +
               " that you intended to enter have been entered.";
    } else if (n == "InvalidTargetsYearPlus2") {
        l[0] = "The following records have invalid TARLO Targets for " + y1 + ".";
        l[1] = outside;
    } else if (n == "IncompleteTargetsYearPlus2") {
        l[0] =
            "The following pupils selected for assessment who are in NC Year groups for which targets are "
            "appropriate have incomplete TARLO targets for " +
            y1 + ".  Missing Targets for " + y1 + " are indicated by '***'.";
        l[1] = "This report is provided solely to assist you in checking that all  targets for " + y1 +
               " that you intended to " + "enter have been entered.";
    }
}

// Describes the filter but does not apply it: thresholds such as "3 or more" are fixed text and
// have to be kept in step with the code that selects the pupils. An empty result means the name is
// not one of these reports, and basicRepHeading relies on that to leave the line blank.
std::string filterLine(const BasicRepRequest &r) {
    const core::Year e = r.effectiveYear;
    const std::string cy = e.text(), py = (e - 1).text(), ny = (e + 1).text();
    const std::string &n = r.name;
    if (n == "NegativeMovement")
        return "This report lists only those pupils where there has been a negative movement in TARLO over the past "
               "year based on the data that is recorded in TARLO.";
    if (n == "PositiveMovement")
        return "This report lists only those pupils where there has been a positive movement in TARLO of 3 or more "
               "over the past year based on the data that is recorded in TARLO.";
    if (n == "NegativeTargetThisYear")
        return "This report lists only those pupils for whom targets for " + cy +
               " have been set at a lower level than their assessment result for " + py +
               ", based on the data recorded in " + "Tarlo" + ".";
    if (n == "PositiveTargetThisYear")
        return "This report lists only those pupils for whom targets for " + cy +
               " have been set at 3 or more levels higher than their assessment " + "result for " + py +
               ", based on the data that is recorded in " + "Tarlo" + ".";
    // Despite the name, this pair compares the targets of effectiveYear + 1 with those of
    // effectiveYear. For an effective year of 2024 it sets 2025 against 2024, while the ThisYear
    // pair above sets the 2024 targets against the 2023 results.
    if (n == "NegativeTargetYearPlus2")
        return "This report lists only those pupils for whom current targets for Summer " + ny +
               " have been set at a level lower " + "than the current target for Summer " + cy +
               ", based on the data recorded in " + "Tarlo" + ".";
    if (n == "PositiveTargetYearPlus2")
        return "This report lists only those pupils for whom current targets for Summer " + ny +
               " have been set 3 or more levels higher " + "than the current target for Summer " + cy +
               ", based on the data that " + "is recorded in " + "Tarlo" + ".";
    if (n == "95thPercentileReport")
        return "This report lists only those TARLO scores where the current assessment result recorded in TARLO for "
               "a pupil exceeds the 95th percentile value based on the relevant combination of aspect, pupil's age "
               "and pupil's main area of need.  The purpose of this report is to allow you to review the category of "
               "need assigned to this pupil.  However, please note that, by definition, one in every twenty pupils "
               "would be expected to be working above the 95th percentile.";
    if (n == "5thPercentileReport")
        return "This report lists only those TARLO assessment and target scores where the current assessment result "
               "recorded in TARLO is below the 5th percentile for that combination of aspect, pupil's age and "
               "pupil's main area of need.  The purpose of this report is to allow you to review the category of need "
               "assigned to this pupil.  However, please note that, by definition, one in every twenty pupils would "
               "be expected to be working below the 5th percentile.";
    return {};
}

// The subject is used only by the ranking report, and must be the display name rather than a code,
// since it is printed in quotes. An empty result means there is no text for the name or the kind.
std::string analysisLine(const BasicRepRequest &r, const std::string &subject) {
    const std::string cy = r.effectiveYear.text(), py = (r.effectiveYear - 1).text(), ny = (r.effectiveYear + 1).text();
    const std::string &n = r.name;
    if (n == "TargetReport")
        return "This report details the TARLO result for " + py + ", the current target for Summer " + cy +
               " and the current result, and " + "indicates whether the target for Summer " + cy +
               " has been achieved, exceeded or not met.";
    if (n == "SubjectTargetReport")
        return "This report details, for each subject group and overall, the average TARLO result for " + py +
               ", the current average target for Summer " + cy + " and the current average result, " +
               "and indicates whether the current average target for Summer " + cy +
               " has been achieved, exceeded or not met.  Averages " +
               "for results and targets are based on aspects for which results or targets exist only, and " +
               "should therefore be treated with caution in those cases where results or targets are not " +
               "available for all aspects";
    if (n == "CurrentRankingReport")
        return "This report lists TARLO current results for " + cy + " as " + "recorded in " + "Tarlo" +
               ", ranked by score for '" + subject + "'.  This " +
               "report is provided to assist in moderation of results, allowing " +
               "you to check that the performance of each child identified as working at " + "a particular level in '" +
               subject + "' is consistent with the " + "performance of the other children identified as working at the same level.";
    if (n == "TargetProgressReport") {
        // The kind is optional. An empty optional equals none of the enumerators, so the tests
        // below simply fail and control reaches the empty result at the end without the value
        // being read.
        const std::optional<TargetProgressKind> &k = r.targetKind;
        if (k == TargetProgressKind::LastYearResultToThisYearTarget)
            return "This report lists, where results exist in TARLO for Summer " + py + " and current targets " +
                   "exist in " + "Tarlo" + " for Summer " + cy + ", the amount of " +
                   "progress targeted over that period for each aspect.";
        if (k == TargetProgressKind::CurrentResultToThisYearTarget)
            return "This report lists, where both current results and current  targets for Summer " + cy +
                   " exist in " + "Tarlo" + ", the amount " +
                   "of progress required in each aspect for pupils to meet their current " + "targets for Summer " +
                   cy + ".";
        if (k == TargetProgressKind::ThisYearTargetToNextYearTarget)
            return "This report lists, where current targets exist in TARLO for both Summer " + cy + " and Summer " +
                   ny + ", the amount of progress targeted over that period for each aspect.";
        if (k == TargetProgressKind::CurrentResultToNextYearTarget)
            return "This report lists, where both current results and current  targets for Summer " + ny +
                   " exist in " + "Tarlo" + ", the amount of progress required in each aspect for pupils " +
                   "to meet their current targets for Summer " + ny + ".";
    }
    return {};
}

}  // namespace

// Decides in basicRepTitle and basicRepHeading whether a name is treated as an error list. A new
// name has to be added to errorListLines, basicRepGroupName and the category chain in
// basicRepHeading as well, as each of them tests the names separately.
bool isErrorListName(std::string_view name) {
    return isOneOf(name, {"InvalidScores", "IncompleteScores", "InvalidTargets", "IncompleteTargets",
                          "InvalidTargetsYearPlus2", "IncompleteTargetsYearPlus2"});
}

// "error" needs both an invalid list for scores or current targets and an LA or HQ transfer as
// context. So "InvalidScores" gives "error" for "ExportLea" but "warning" for "ExportAM7", and
// "InvalidTargetsYearPlus2" gives "warning" everywhere. The result is empty for names that are not
// error lists.
std::string basicRepProblemWord(const BasicRepRequest &r) {
    if (!isErrorListName(r.name)) return {};
    if ((r.name == "InvalidScores" || r.name == "InvalidTargets") &&
        isOneOf(r.context, {"ExportLea", "ExportHq", "LeaImport"}))
        return "error";
    return "warning";
}

// Knows the seven subject group codes and matches them exactly. An unknown code gives an empty
// name, which then leaves the title of the TargetReport ending after "for".
std::string targetReportSubjectName(std::string_view code) {
    if (code == "LL") return "Language and Literacy";
    if (code == "MA") return "Mathematics";
    if (code == "SCI") return "Science";
    if (code == "FOUND1") return "Art, Citizenship, Design, Geography and History";
    if (code == "FOUND2") return "Computing, MFL, Music and PE";
    if (code == "OTHER") return "PSHE and RE";
    if (code == "PS") return "Personal and Social";
    return {};
}

// Returns two forms: the title, complete in itself, and the stem, to which basicRepHeading adds
// the pupils, years and filter. It also keeps the subject's display name, so that the heading uses
// the same wording as the title.
BasicRepTitle basicRepTitle(const BasicRepRequest &r) {
    BasicRepTitle t;
    const std::string &n = r.name;
    if (isErrorListName(n)) {
        const std::string word = basicRepProblemWord(r);
        // The starting values serve any context not tested below. Both strings end with a space
        // because the problem word follows directly.
        std::string title = "Tarlo ", stem = "TARLO data ";
        if (r.context == "ExportLea" || r.context == "ExportHq")
            title = stem = "TARLO data export ";
        else if (r.context == "ExportAM7")
            title = stem = "Export of data to AM7 ";
        else if (r.context == "ExportEoksAM7")
            title = stem = "Export of EoKS data to AM7 ";
        else if (r.context == "ExportEoksCtf") {
            // Set one by one because the two spellings differ; the other contexts share a single
            // text for both.
            title = "Export of Eoks data to CTF ";
            stem = "Export of EoKS data to CTF ";
        } else if (r.context == "LeaImport")
            title = stem = "School data return import ";
        // For "InvalidScores" in the context "ExportLea" this gives the title "TARLO data export
        // error report" and the stem "TARLO data export error - ", which the heading continues
        // with the category and year.
        t.title = title + word + " report";
        t.stem = stem + word + " - ";
        return t;
    }
    if (n == "BasicRep") {
        // The three import previews are recognised by the parameter alone, without looking at the
        // MIS flags. Any other value means data already held.
        if (r.parameter == "SimsData")
            t.title = "SIMS .net exported data report";
        else if (r.parameter == "XmlData")
            t.title = r.pupilXmlSourceName + " file exported data report";
        else if (r.parameter == "CSVData")
            t.title = "CSV file pupil data report";
        else
            t.title = "Basic pupil data report";
    } else if (n == "ClassList") {
        t.title = "TARLO data recording and checking sheets";
    } else if (n == "DataReport") {
        t.title = "TARLO data report";
    } else if (n == "UnverifiedTargets") {
        t.title = "TARLO unverified targets report";
    } else if (n == "ExportReport") {
        t.title = "Exported TARLO data report";
    } else if (n == "BaselineResults") {
        t.title = "Baseline TARLO assessment results for new admissions report";
    } else if (n == "RestoreReport") {
        t.title = "Restore TARLO data from TARLO LA export file report";
    } else if (n == "NegativeMovement") {
        t.title = "Negative movement report " + (r.effectiveYear - 1).text() + "-" + r.effectiveYear.text();
    } else if (n == "PositiveMovement") {
        t.title = "Positive movement report " + (r.effectiveYear - 1).text() + "-" + r.effectiveYear.text();
    } else if (n == "NegativeTargetThisYear") {
        t.title = "Negative targets for Summer " + r.effectiveYear.text() + " report";
    } else if (n == "PositiveTargetThisYear") {
        t.title = "Positive targets for Summer " + r.effectiveYear.text() + " report";
    } else if (n == "NegativeTargetYearPlus2") {
        t.title = "Negative targets for Summer " + (r.effectiveYear + 1).text() + " report";
    } else if (n == "PositiveTargetYearPlus2") {
        t.title = "Positive targets for Summer " + (r.effectiveYear + 1).text() + " report";
    } else if (n == "TargetProgressReport") {
        t.title = "TARLO target progress report";
    } else if (n == "CurrentRankingReport") {
        // The ranking subject's name arrives ready to print in the request, while the TargetReport
        // below has to look its name up from the code in the parameter.
        t.subjectDisplayName = r.rankingSubjectName;
        t.title = "TARLO ranking report for '" + t.subjectDisplayName + "'";
    } else if (n == "95thPercentileReport") {
        t.title = "TARLO results exceeding 95th percentile report";
    } else if (n == "5thPercentileReport") {
        t.title = "TARLO results below 5th percentile report";
    } else if (n == "TargetReport") {
        t.subjectDisplayName = targetReportSubjectName(r.parameter);
        t.title = "TARLO actual vs target analysis report for " + t.subjectDisplayName;
    } else if (n == "SubjectTargetReport") {
        t.title = "TARLO actual vs target analysis report by subject group";
    } else {
        // "RankingReport" is printed as the current ranking report; anything else keeps the
        // report's own title.
        t.title = "Basic pupil data report";
    }
    // The closing space lets basicRepHeading append a phrase, year or filter directly. Error lists
    // have already returned with a stem of their own.
    t.stem = t.title + " ";
    return t;
}

// The sex is looked at only when each sex has pages of its own; otherwise one page may hold both,
// and the phrase must not name either. A value other than "M" or "F" counts as unknown. Each
// phrase ends with a space so the filter text can follow; the result is empty when there is
// nothing to restrict.
std::string pupilsPhrase(bool selectedOnly, bool bySexPages, std::string_view sex) {
    if (selectedOnly) {
        if (!bySexPages) return "for pupils selected for TARLO assessment ";
        if (sex == "M") return "for boys selected for TARLO assessment ";
        if (sex == "F") return "for girls selected for TARLO assessment ";
        return "for unknown gender pupils selected for TARLO assessment ";
    }
    if (!bySexPages) return {};
    if (sex == "M") return "for boys only ";
    if (sex == "F") return "for girls only ";
    return "for pupils of unknown gender ";
}

std::string sexGroupName(std::string_view sex) {
    if (sex == "M") return "Boys only";
    if (sex == "F") return "Girls only ";
    return "Unknown gender";
}

// "Selected" is said only of the basic report on data already held, when unselected pupils are
// left out and the current year has pupils. An import preview never says it. The sex is named only
// if groups also start new pages; without page breaks basicRepGroupName gives the sex instead.
std::string basicRepGroupPhrase(const BasicRepRequest &r, std::string_view sex) {
    const bool selectedOnly = r.name == "BasicRep" && !isOneOf(r.parameter, {"SimsData", "XmlData", "CSVData"}) &&
                              !r.includesUnselected && r.currentYearHasPupils;
    return pupilsPhrase(selectedOnly, r.groupBySex && r.pageBreakPerGroup, sex);
}

// The order of the tests is the priority. With page breaks the grouping value's heading is the
// name, as the sex is already in basicRepGroupPhrase. Without them the sex comes next, so
// "InvalidScores" grouped by sex is headed "Boys only" and not "Errors found".
std::string basicRepGroupName(const BasicRepRequest &r, std::string_view sex, std::string_view groupHeading) {
    if (r.pageBreakPerGroup) return std::string(groupHeading);
    if (r.groupBySex) return sexGroupName(sex);
    // Goes by the report's name only, not by its context, so this wording does not follow the
    // "error" or "warning" chosen by basicRepProblemWord.
    if (isOneOf(r.name, {"InvalidScores", "InvalidTargets", "InvalidTargetsYearPlus2"}))
        return "Errors found " + r.reportFilterText;
    if (isOneOf(r.name, {"IncompleteScores", "IncompleteTargets", "IncompleteTargetsYearPlus2"}))
        return "Warnings raised " + r.reportFilterText;
    return {};
}

// The title passed in must come from basicRepTitle for the same request, since its stem and
// subject name are used here. The phrase must be empty or end with a space, as pupilsPhrase
// returns it. Each branch fills only the lines it needs; the rest stay empty and are dropped by
// basicRepIntroMemo.
BasicRepHeading basicRepHeading(const BasicRepRequest &r, const BasicRepTitle &t, std::string_view phrase) {
    BasicRepHeading h;
    auto &l = h.lines;
    const std::string &n = r.name;
    const std::string e = r.effectiveYear.text(), ePrev = (r.effectiveYear - 1).text(),
                      eNext = (r.effectiveYear + 1).text();
    // The usual title is set before the branches, so a branch assigns one only where its wording
    // differs: the data report, the error lists and the target progress report.
    h.title = standardTitle(r, t.stem, phrase);
    if (n == "BasicRep") {
        basicRepLines(r, l);
    } else if (n == "ClassList") {
        classListLines(r, l);
    } else if (n == "DataReport") {
        // The academic year goes between the stem and the phrase, which the standard title has no
        // place for. The space after it is added here because the year's text is not expected to
        // bring one.
        h.title = t.stem + "for " + r.dataYear.academicText() + " " + std::string(phrase) + r.reportFilterText;
        l[0] = dataReportLine(r);
    } else if (n == "UnverifiedTargets") {
        l[0] = unverifiedLine(r);
    } else if (n == "ExportReport") {
        exportLines(r, l);
    } else if (n == "BaselineResults") {
        l[0] =
            "This report lists the baseline TARLO assessment results for new admissions since the initial export of "
            "data to your LA." +
            italicsSentence(r);
        l[1] =
            "Please check this report carefully.  If any amendments are, necessary, please cancel the locking of "
            "baseline assessment results, make any necessary changes, and then run the routine to lock baseline "
            "assessment results for new admissions again.";
    } else if (n == "RestoreReport") {
        // Only the current year's targets count here; the year-ahead switch has no influence on
        // the text of a restore.
        if (r.currentTargetsOn && r.exportTargets)
            l[0] = "This report lists the TARLO assessment results for " + e + " and targets for " + e +
                   " that will be restored from the " + "Tarlo" + " LA export file.";
        else
            l[0] = "This report lists the TARLO assessment data for " + e + " that will be restored from the " +
                   "Tarlo" + " LA export file.";
        // The flag selects the past tense "originated" for SIMS data, because here the values come
        // back from an export file.
        l[0] += italicsSentence(r, true);
        l[1] =
            "Please check this report carefully prior to choosing to restore TARLO data from the TARLO LA export "
            "file to TARLO.";
        l[2] = supportLine(r);
    } else if (isErrorListName(n)) {
        // The last arm takes any name not tested above it, which is right only while
        // isErrorListName lets through exactly these six. A seventh name without an arm of its own
        // would be titled as incomplete year-ahead targets.
        const char *category = n == "InvalidScores"             ? " invalid assessments for "
                               : n == "IncompleteScores"        ? " incomplete assessment for "
                               : n == "InvalidTargets"          ? " invalid current-year targets for"
                               : n == "IncompleteTargets"       ? " incomplete current-year targets for "
                               : n == "InvalidTargetsYearPlus2" ? " invalid year-ahead targets "
                                                                : " incomplete year-ahead targets for ";
        // Unlike the standard title this one leaves out the phrase and the filter text. For error
        // lists the filter appears in basicRepGroupName's heading instead, when neither page
        // breaks nor sex decide that name.
        h.title = t.stem + category + r.dataYear.text();
        errorListLines(r, l);
    } else if (n == "TargetProgressReport") {
        const std::optional<TargetProgressKind> &k = r.targetKind;
        const std::string tail = std::string(phrase) + r.reportFilterText;
        // The kind names the two ends of the comparison, and the title repeats them. For an
        // effective year of 2024 this first kind reads "for Summer 2023 result to Summer 2024
        // target", followed by the phrase and filter.
        if (k == TargetProgressKind::LastYearResultToThisYearTarget)
            h.title = t.stem + "for Summer " + ePrev + " result to Summer " + e + " target " + tail;
        else if (k == TargetProgressKind::CurrentResultToThisYearTarget)
            h.title = t.stem + "for current result to " + "Summer " + e + " target " + tail;
        else if (k == TargetProgressKind::ThisYearTargetToNextYearTarget)
            h.title = t.stem + "for Summer " + e + " target to Summer " + eNext + " target " + tail;
        else if (k == TargetProgressKind::CurrentResultToNextYearTarget)
            h.title = t.stem + "for current result to " + "Summer " + eNext + " target " + tail;
        else {
            // Without a kind there is nothing to compare, so the standard title set at the top is
            // withdrawn and no lines are filled. Callers must therefore expect a heading without a
            // title and test for it before reading.
            h.title.reset();
            return h;
        }
        l[0] = analysisLine(r, t.subjectDisplayName) + italicsSentence(r);
    } else if (isOneOf(n, {"TargetReport", "SubjectTargetReport", "CurrentRankingReport", "RankingReport"})) {
        l[0] = analysisLine(r, t.subjectDisplayName) + italicsSentence(r);
    } else {
        // Takes all remaining names: the movement, target filter and percentile reports get their
        // sentence, and an unknown name gets none. The italics sentence is added only to an
        // existing one, since it is worded and spaced as a continuation and would otherwise stand
        // alone as the introduction.
        l[0] = filterLine(r);
        if (!l[0].empty()) l[0] += italicsSentence(r);
    }
    return h;
}

// Keeps the order of the lines and puts a newline only between two that have text, so skipped
// entries leave no blank line and the memo neither starts nor ends with a separator of its own.
// Lines "A", empty, "C", empty give "A", a newline and "C"; four empty lines give an empty memo.
std::string basicRepIntroMemo(const std::array<std::string, 4> &lines) {
    std::string memo;
    for (const std::string &l : lines) {
        if (l.empty()) continue;
        // Tests the memo rather than the position, because the first line with text need not be
        // the first entry.
        if (!memo.empty()) memo += '\n';
        memo += l;
    }
    return memo;
}

}  // namespace tarlo::reports
