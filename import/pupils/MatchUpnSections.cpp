/*
 * Builds the titles and explanatory paragraphs of the UPN matching report's sections, one section
 * for each match status. A status is first brought into the range the report shows, then turned
 * into a section number, and a switch picks the sentences. MatchSectionWords selects between the
 * school's and the LA's form, while the request brings the source's name, the mode, the years and
 * the help line. Phrases holds the parts used by several sections and is built afresh in each
 * call, so nothing is kept between calls.
 */
#include "import/pupils/MatchUpnSections.h"

#include <algorithm>

#include "import/pupils/TfmMatchUpnReport.h"

namespace tarlo::imports::pupils {

// The school's report uses the default values of MatchSectionWords as they are; a changed default
// there changes this report.
MatchSectionWords schoolSectionWords() { return {}; }

// The LA's report has no section for pupils held in TARLO without a match, so its numbering starts
// with status 0. It names the school number among the compared details and calls the source by its
// plain name instead of "the data exported from" it.
MatchSectionWords laSectionWords() {
    return {.tarloUnmatched = false, .schoolNumber = true, .exportedData = false, .cancelled = "import"};
}

namespace {

// Statuses below the first section's are shown in it, those above 5 (none) with 5.
int shownStatus(int status, const MatchSectionWords &w) {
    // Examples: -1 stays -1 when there is a section for unmatched TARLO pupils and becomes 0 when
    // there is none; 7 becomes 5 in both. The switches below rely on this, as their default branch
    // is written for status 5.
    return std::min(std::max(status, w.tarloUnmatched ? -1 : 0), 5);
}

}  // namespace

// With the section for unmatched TARLO pupils, status -1 is section 1, 0 is section 2 and 5 is
// section 7. Without it, 0 is section 1 and 5 is section 6. The attention sections of the LA's
// matching use the second numbering as fixed numbers, so a change here has to be made there too.
int matchSectionNumber(int status, const MatchSectionWords &w) {
    return shownStatus(status, w) + (w.tarloUnmatched ? 2 : 1);
}

namespace {

// The words every section's sentences are made of.
struct Phrases {
    // The request and the words are held by reference, and S refers into the request, so a Phrases
    // object must not outlive the arguments it was made from.
    const MatchUpnReportRequest &r;
    const MatchSectionWords &w;
    // The members from here on are initialised in the order they are declared: S has to stand
    // before `records`, and `details` before `compared` and `differing`. Moving one above the
    // member it uses would read a string that does not exist yet.
    const std::string &S = r.sourceText;
    const bool rollForward = r.mode == "RollForward";
    const std::string records = w.exportedData ? "the data exported from " + S : S;
    const std::string details = std::string(w.schoolNumber ? "School Number, " : "") + "Surname, Forename, Gender";
    // `compared` ends in "and" for sentences on a complete match, `differing` in "or" for
    // sentences on single differences; otherwise they list the same details.
    const std::string compared = details + " and Date of Birth";
    const std::string differing = details + " or Date of Birth";
    // The year before the one the roll forward leads to: this pair ends with previousYear, while
    // cancelFor names the target as previousYear/currentYear.
    const std::string academicYear = r.yearBeforePrevious + "/" + r.previousYear;

    // Takes a status, not a section number, so the cross-references in the text follow the
    // numbering of the report at hand. Status 4 reads "Section 6" in the school's default form if
    // that shows unmatched TARLO pupils, and "Section 5" in the LA's.
    std::string section(int status) const { return "Section " + std::to_string(matchSectionNumber(status, w)); }

    // `listedIn` is the status whose section may show the same pupil from the other side: the text
    // for -1 points to 0 and the text for 0 to -1. Without a section for unmatched TARLO pupils
    // there is nothing to point to, so a general sentence is used and `listedIn` has no effect.
    std::string upnChanged(int listedIn) const {
        return kMatchReportBullet + "the pupil's UPN has been changed more than once in " + S +
               " since pupil data in TARLO was last refreshed from " + S +
               ", so that neither the UPN nor the Former UPN in " + S + " matches the UPN recorded in TARLO.  " +
               (w.tarloUnmatched ? "If the same pupil is listed in " + section(listedIn) + " of this report, then"
                                 : std::string("If the same pupil is known to already exist in TARLO, then")) +
               " the UPN and Former UPN in TARLO needs to be updated to match the UPN in " + S +
               " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers";
    }
    std::string gone() const {
        return kMatchReportBullet + "the pupil's record is no longer visible within " + S +
               ", for example in the case of the death of a child, but the pupil's record still exists in TARLO in "
               "which case the pupil's record in TARLO should be deleted via the menu option Data | Advanced tasks | "
               "Delete pupil records";
    }
    std::string taken() const {
        return kMatchReportBullet +
               "the pupil's UPN has previously been assigned to another pupil, for whom a record already exists in "
               "TARLO.  If so, and the pupil's UPN in " +
               S +
               " is correct, then a new UPN must be assigned in TARLO to the pupil previously assigned this UPN; if "
               "the UPN assigned to the pupil record in TARLO is correct, then a new UPN must be assigned for the "
               "pupil record in " +
               S + ".";
    }
    std::string formerTaken() const {
        return kMatchReportBullet +
               "the pupil's UPN has not previously been assigned to another pupil, but pupil's Former UPN has "
               "previously been assigned to another pupil, for whom a record already exists in TARLO.  If so, the "
               "Former UPN value recorded in " +
               S + " should be cleared.";
    }
    // The sentence speaks of "the latter two reasons above", so it has to follow the two bullets
    // it means. A new bullet between them and this sentence would make it point to the wrong
    // reasons.
    std::string cancelFor(int status) const {
        return "If either of the latter two reasons above apply to any of the pupils listed in " + section(status) +
               " of this report, please cancel this " + w.cancelled +
               " and take the appropriate actions from the suggestions above to resolve these issues prior to "
               "attempting to roll your pupil data forward to the academic year " +
               r.previousYear + "/" + r.currentYear + ".";
    }
    std::string upnModified() const {
        return kMatchReportBullet + "the pupil's UPN has been modified in " + S +
               " since pupil data in TARLO was last refreshed from " + S;
    }
    std::string detailsModified(const std::string &which) const {
        return kMatchReportBullet + "One or more of the pupil's " + which + " has been modified in " + S +
               " since pupil data in TARLO was last refreshed from " + S;
    }
    // `listedIn` is again a status. The section for status 0 passes 4, because a pupil whose old
    // UPN went to somebody else shows up there as a UPN match with different details.
    std::string updateUpns(int listedIn) const {
        return "If the same pupil is listed in the 'Pupil information recorded in TARLO' area of " + section(listedIn) +
               " of this report, then the UPN and Former UPN in TARLO for this pupil needs to be updated to match the "
               "new UPN for this pupil in " +
               S +
               " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers before you allow this import "
               "or refresh of data to proceed.";
    }
};

}  // namespace

// The status is brought into range before the switch, so callers may pass a raw one. An empty
// title means that the section does not exist for this request.
std::string matchSectionTitle(int status, const MatchSectionWords &w, const MatchUpnReportRequest &r) {
    const Phrases p{r, w};
    const std::string &S = p.S;
    status = shownStatus(status, w);
    const std::string section = p.section(status) + " - ";
    switch (status) {
    // Reached only when the words include unmatched TARLO pupils, since otherwise -1 has already
    // become 0. The "Extract" mode has no such section, and matchSectionText returns no lines for
    // the same case, so title and text agree.
    case -1:
        if (r.mode == "Extract") return {};
        return p.rollForward ? section + "Pupils in TARLO for " + p.academicYear + " with no match in " + S
                             : section + "Pupils in TARLO with no match in " + S;
    case 0: return section + "Pupils in " + S + " with no match in TARLO";
    case 1:
        return section + "Pupils in " + S +
               (p.rollForward ? " who were not on roll in TARLO during " + p.academicYear
                              : std::string(" who are not currently on roll in TARLO")) +
               ", but whose UPN or Former UPN matches a pupil previously on roll in TARLO";
    case 2:
        return section + "Pupils in " + S + " whose Former UPN matches a UPN in TARLO but where there is not a " +
               "complete match on " + p.compared;
    case 3:
        return section + "Pupils in " + S + " whose Former UPN matches a UPN in TARLO and where there is a " +
               "complete match on " + p.compared;
    case 4:
        return section + "Pupils in " + S + " whose UPN matches a UPN in TARLO but where there is not a complete " +
               "match on Former UPN, " + p.compared;
    // After the range check only status 5 arrives here.
    default:
        return section + "Pupils in " + S + " whose UPN matches a UPN in TARLO and where there is a complete match " +
               "on Former UPN, " + p.compared;
    }
}

// Each entry is one paragraph and an empty entry is a blank line. The switch supplies the
// section's own paragraphs; the code after it adds the closing advice, a blank line and the help
// line. The one early return, for unmatched TARLO pupils in "Extract" mode, gives an empty list
// without these endings.
std::vector<std::string> matchSectionText(int status, const MatchSectionWords &w, const MatchUpnReportRequest &r) {
    const Phrases p{r, w};
    const std::string &S = p.S, &Y = r.currentYear, &P = r.previousYear, &Y2 = r.yearBeforePrevious;
    status = shownStatus(status, w);
    // `reasons` opens the sections that offer possible explanations, statuses -1 to 1;
    // `conditions` opens those from 2 to 4, where the match itself says what holds. The latter
    // ends without a colon so that a section can add the plural first.
    const std::string reasons =
        "Pupils may appear in " + p.section(status) + " of this report for a number of " + "reasons, as follows:";
    const std::string conditions =
        "Pupils appearing in " + p.section(status) + " of this report will meet the " + "following condition";
    const std::string redNote = " between the two systems, these are highlighted in red.";

    std::vector<std::string> lines;
    switch (status) {
    case -1: {
        if (r.mode == "Extract") return {};
        const std::string held = p.rollForward ? "pupil records in TARLO for the academic year " + p.academicYear
                                               : "existing pupil records in TARLO";
        lines = {
            p.section(-1) + " of this report lists " + held +
                " that cannot definitively be matched, based on either UPN or Former UPN, against pupil records in " +
                p.records + ".  " + p.section(-1) + " should be read in conjunction with " + p.section(0) +
                " of this report, which lists pupil records in " + p.records +
                " that cannot be definitively matched, based on either UPN or Former UPN, against pupil records "
                "in TARLO",
            "", reasons};
        // Being a leaver explains a missing match only in a roll forward, so the bullet is added
        // for that mode. It goes in front of the two shared bullets, which keeps those last for
        // cancelFor.
        if (p.rollForward)
            lines.push_back(kMatchReportBullet + "the pupil was a leaver from your school at the end of the " + Y2 +
                            "/" + P + " academic year");
        for (const std::string &l : {p.upnChanged(0), p.gone(), std::string()}) lines.push_back(l);
        // cancelFor(-1) speaks of rolling the data forward, so it is added in that mode only; the
        // two reasons it refers to are upnChanged and gone, just above.
        if (p.rollForward)
            for (const std::string &l : {p.cancelFor(-1), std::string()}) lines.push_back(l);
        break;
    }
    case 0:
        // The advice to read this section together with the one for unmatched TARLO pupils appears
        // only if the report has that section. In the LA's form it is left out, and upnChanged(-1)
        // falls back to its general sentence.
        lines = {p.section(0) + " of this report lists pupil records in " + p.records +
                     " that cannot definitively be matched, based on either UPN or Former UPN, against existing pupil "
                     "records in TARLO." +
                     (w.tarloUnmatched ? "  " + p.section(0) + " should be read in conjunction with " + p.section(-1) +
                                             " of this report, which lists existing pupil records in TARLO that cannot "
                                             "be definitively matched, based on either UPN or Former UPN, against "
                                             "pupil records in " +
                                             p.records
                                       : std::string()),
                 "",
                 reasons,
                 kMatchReportBullet +
                     "the pupil is a new admission to the school since pupil data in TARLO was last refreshed from " +
                     S,
                 p.upnChanged(-1),
                 kMatchReportBullet + "the pupil's existing UPN in TARLO has been reassigned to another pupil in " + S +
                     " and a new UPN assigned for this pupil in " + S + ".  " + p.updateUpns(4),
                 ""};
        break;
    case 1:
        lines = {p.section(1) + " of this report lists records where a UPN or Former UPN in " + p.records +
                     " does not match the UPN of any pupil " +
                     (p.rollForward ? "on roll in TARLO during the academic year " + p.academicYear
                                    : std::string("currently on roll in TARLO")) +
                     ", but does match the UPN of a pupil previously on roll in TARLO.  Where there are differences "
                     "in " +
                     p.differing + redNote,
                 "", reasons};
        // A roll forward has one explanation, a pupil who left earlier and returns. The other
        // modes get two, depending on whether this year's TARLO was made as an update from the
        // previous year's or as an upgrade from an older one.
        if (p.rollForward)
            lines.push_back(kMatchReportBullet +
                            "the pupil may have previously been on-roll and have left prior to the academic year " +
                            Y2 + "/" + P + ", and is now being re-admitted for the academic year " + P + "/" + Y);
        else {
            lines.push_back(kMatchReportBullet + "if TARLO " + Y + " was created as an update from TARLO " + P +
                            ", the pupil may have previously been on-roll and have left prior to the academic year " +
                            Y2 + "/" + P + ", and is now being re-admitted for the academic year " + P + "/" + Y);
            lines.push_back(kMatchReportBullet + "if TARLO " + Y + " was created as an upgrade from TARLO " + Y2 +
                            " or earlier, the pupil may have existed in your previous TARLO installation, but as "
                            "there were no records in your previous TARLO installation for the current academic "
                            "year, the pupil is being identified as a new admission");
        }
        // The order is fixed by the wording: taken and formerTaken are the "latter two reasons"
        // that cancelFor(1) names after the blank line.
        for (const std::string &l : {p.taken(), p.formerTaken(), std::string(), p.cancelFor(1), std::string()})
            lines.push_back(l);
        break;
    case 2:
        // Two bullets follow, a changed UPN and changed details, hence the plural added to
        // `conditions`. Status 3 has every compared detail equal, so there only the changed UPN is
        // left.
        lines = {p.section(2) + " of this report lists records where a Former UPN in " + p.records +
                     " has been matched against a UPN in TARLO but where there is not a complete match on " +
                     p.compared + " between the two systems.  Where there are differences in " + p.differing + redNote,
                 "",
                 conditions + "s:",
                 p.upnModified(),
                 p.detailsModified(p.differing),
                 ""};
        break;
    case 3:
        lines = {p.section(3) + " of this report lists records where a Former UPN in " + p.records +
                     " has been matched against a UPN in TARLO and where there is a complete match on " + p.compared +
                     " between the two systems.",
                 "", conditions + ":", p.upnModified(), ""};
        break;
    case 4:
        // Unlike the sections for status 2 and 3, this one counts the Former UPN among the
        // compared details, because here it was the UPN itself that matched. It is therefore put
        // in front of `compared` and `differing` wherever they are used.
        lines = {p.section(4) + " of this report lists records where a UPN in " + p.records +
                     " has been matched against a UPN in TARLO but where there is not a complete match on Former "
                     "UPN, " +
                     p.compared + " between the two systems.  Where there are differences in Former UPN, " +
                     p.differing + redNote,
                 "",
                 conditions + ":",
                 p.detailsModified("Former UPN, " + p.differing),
                 kMatchReportBullet + "The UPN recorded in TARLO has been reassigned to a different pupil in " + S +
                     ".  Where this is the case, there will normally be a complete mis-match on " + p.compared +
                     " and all of these items will be listed in red; in addition, the pupil whose UPN in TARLO has "
                     "been reassigned in " +
                     S + " should also appear in " + p.section(1) +
                     " of this report with their new UPN as recorded in " + S +
                     ".  If this is the case then the UPN and Former UPN in TARLO for this pupil needs to be "
                     "updated to match the new UPN for this pupil in " +
                     S +
                     " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers before you allow this "
                     "import or refresh of data to proceed.",
                 ""};
        break;
    default:
        lines = {p.section(status) + " of this report lists records where a UPN in " + p.records +
                     " has been matched against a UPN in TARLO and where there is a complete match on Former UPN, " +
                     p.compared + " between the two systems.",
                 ""};
    }
    // Uses the status already brought into range. With words that have no section for unmatched
    // TARLO pupils, the first branch cannot be reached, and even a status of -1 gets the general
    // advice to review the section.
    if (status == -1 && r.mode == "Refresh")
        lines.push_back("Pupil data in TARLO cannot be refreshed whilst there are pupil records in TARLO that have no "
                        "match in " +
                        S +
                        ".  Please take the appropriate actions described above to correct the data in TARLO before "
                        "attempting to refresh pupil data in TARLO from " +
                        S + " again.");
    else if (status >= 5)
        lines.push_back("Pupil records in this section are fully matched and no review of data nor any actions are "
                        "required.");
    else
        lines.push_back("Please review this section carefully to ensure that all data is correct.");
    lines.push_back("");
    // A help line given whole is used as it is. Otherwise the technical and the operational one
    // are joined by a carriage return within one entry, so the list has the same number of entries
    // in both cases.
    lines.push_back(!r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper);
    return lines;
}

}  // namespace tarlo::imports::pupils
