#include "import/pupils/TfmMatchUpnReportLaModule.h"

namespace tarlo::imports::pupils {

std::string laMatchUpnSectionTitle(int status, const MatchUpnReportRequest &r) {
    const std::string &S = r.sourceText;
    switch (status) {
    case 0: return "Section 1 - Pupils in " + S + " with no match in " + "TARLO";
    case 1:
        return "Section 2 - Pupils in " + S + " who are not currently on roll in " + "TARLO" + ", but whose UPN or " +
               "Former UPN matches a pupil previously on roll in " + "TARLO";
    case 2:
        return "Section 3 - Pupils in " + S + " whose Former UPN matches a UPN in " + "TARLO" +
               " but where there is not " + "a complete match on Surname, Forename, Gender and Date of Birth";
    case 3:
        return "Section 4 - Pupils in " + S + " whose Former UPN matches a UPN in " + "TARLO" +
               " and where there is a " +
               "complete match on School Number, Surname, Forename, Gender and Date of Birth";
    case 4:
        return "Section 5 - Pupils in " + S + " whose UPN matches a UPN in " + "TARLO" + " but where there is not " +
               "a complete match on Former UPN, School Number, Surname, Forename, Gender and Date of Birth";
    default:
        return "Section 6 - Pupils in " + S + " whose UPN matches a UPN in " + "TARLO" + " and where there is a " +
               "complete match on Former UPN, School Number, Surname, Forename, Gender and Date of Birth";
    }
}

std::vector<std::string> laMatchUpnSectionText(int status, const MatchUpnReportRequest &r) {
    const std::string &S = r.sourceText, &Y = r.currentYear, &P = r.previousYear, &Y2 = r.yearBeforePrevious;
    std::vector<std::string> lines;
    switch (status) {
    case 0:
        lines = {"Section 1 of this report lists pupil records in " + S + " that cannot definitively be matched, " +
                     "based on either UPN or Former UPN, against existing pupil records in " + "TARLO" + ".",
                 "",
                 "Pupils may appear in Section 1 of this report for a number of reasons, as follows:",
                 kMatchReportBullet +
                     "the pupil is a new admission to the school since pupil data in TARLO was last refreshed from " +
                     S,
                 kMatchReportBullet + "the pupil's UPN has been changed more than once in " + S +
                     " since pupil data in " + "TARLO" + " was last refreshed from " + S + ", so " +
                     "that neither the UPN nor the Former UPN in " + S + " matches the UPN " + "recorded in " +
                     "TARLO" + ".  If the same pupil is known to already exist in " + "TARLO" +
                     ", then the UPN and Former UPN in " + "TARLO" + " needs to be updated to match " + "the UPN in " +
                     S + " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers",
                 kMatchReportBullet + "the pupil's existing UPN in TARLO has been reassigned to another pupil in " + S +
                     " and a new UPN assigned for this pupil in " + S +
                     "  If the same pupil is listed in the 'Pupil information recorded in TARLO' " +
                     "area of Section 5 of this report, then the UPN and Former UPN in " + "TARLO" + " for " +
                     "this pupil needs to be updated to match the new UPN for this pupil in " + S +
                     " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers before " +
                     "you allow this import or refresh of data to proceed.",
                 ""};
        break;
    case 1:
        lines = {"Section 2 of this report lists records where a UPN or Former UPN in " + S + " does not match " +
                     "the UPN of any pupil currently on roll in " + "TARLO" + ", but does match " +
                     "the UPN of a pupil previously on roll in " + "TARLO" + ".  Where there " +
                     "are differences in School Number, " +
                     "Surname, Forename, Gender or Date of Birth between the two systems, these " +
                     "are highlighted in red.",
                 "",
                 "Pupils may appear in Section 2 of this report for a number of reasons,as follows:",
                 kMatchReportBullet + "if TARLO " + Y + " was created as an " + "update from " + "TARLO" + " " + P +
                     ", the pupil may have previously been " + "on-roll and have left prior to the academic year " +
                     Y2 + "/" + P + ", and is now being re-admitted for the academic year " + P + "/" + Y,
                 kMatchReportBullet + "if TARLO " + Y + " was created as an " + "upgrade from " + "TARLO" + " " + Y2 +
                     " or earlier, the pupil may have " + "existed in your previous " + "TARLO" +
                     " installation, but as there were no " + "records in your previous " + "TARLO" +
                     " installation for the current academic " +
                     "year, the pupil is being identified as a new admission",
                 kMatchReportBullet +
                     "the pupil's UPN has previously been assigned to another pupil, for whom a record already exists "
                     "in TARLO.  If so, and the pupil's UPN in " +
                     S + " is correct, then a " + "new UPN must be assigned in " + "TARLO" +
                     " to the pupil previously " + "assigned this UPN; if the UPN assigned to the pupil record in " +
                     "TARLO" + " is correct, then a new UPN must be assigned for the pupil record in " + S + ".",
                 kMatchReportBullet +
                     "the pupil's UPN has not previously been assigned to another pupil, but pupil's Former UPN has "
                     "previously been assigned to another pupil, for whom a record already exists in TARLO.  If so, "
                     "the Former UPN value recorded in " +
                     S + " should be cleared.",
                 "",
                 "If either of the latter two reasons above apply to any of the pupils listed in Section 2 of this "
                 "report, please cancel this import and take the appropriate actions from the suggestions above to "
                 "resolve these issues prior to attempting to roll your pupil data forward to the academic year " +
                     P + "/" + Y + ".",
                 ""};
        break;
    case 2:
        lines = {"Section 3 of this report lists records where a Former UPN in " + S +
                     " has been matched against a UPN in " + "TARLO" +
                     " but where there is not a complete match on School Number, Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.  Where there are differences in " +
                     "Surname, Forename, Gender or Date of Birth between the two systems, these " +
                     "are highlighted in red.",
                 "",
                 "Pupils appearing in Section 3 of this report will meet the follow conditions:",
                 kMatchReportBullet + "the pupil's UPN has been modified in " + S + " since pupil data in " + "TARLO" +
                     " was last refreshed from " + S,
                 kMatchReportBullet +
                     "One or more of the pupil's School Number, Surname, Forename, Gender or Date of Birth has "
                     "been modified in " +
                     S + " since pupil data in " + "TARLO" + " was last refreshed from " + S,
                 ""};
        break;
    case 3:
        lines = {"Section 4 of this report lists records where a Former UPN in " + S +
                     " has been matched against a UPN in " + "TARLO" +
                     " and where there is a complete match on School Number, Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.",
                 "", "Pupils appearing in Section 4 of this report will meet the following condition:",
                 kMatchReportBullet + "the pupil's UPN has been modified in " + S + " since pupil data in " + "TARLO" +
                     " was last refreshed from " + S,
                 ""};
        break;
    case 4:
        lines = {
            "Section 5 of this report lists records where a UPN in " + S + " has been matched against a UPN in " +
                "TARLO" +
                " but where there is not a complete match on Former UPN, School Number, Surname, Forename, Gender " +
                "and Date of Birth between the two systems.  Where there are differences in " +
                "Former UPN, School Number, Surname, Forename, Gender or Date of Birth between the two systems, "
                "these " +
                "are highlighted in red.",
            "",
            "Pupils appearing in Section 5 of this report will meet the following condition:",
            kMatchReportBullet +
                "One or more of the pupil's Former UPN, School Number, Surname, Forename, Gender or Date of Birth "
                "has been modified in " +
                S + " since pupil data in " + "TARLO" + " was last refreshed from " + S,
            kMatchReportBullet + "The UPN recorded in TARLO has been reassigned to a different pupil in " + S +
                ".  Where this is the case, there will " +
                "normally be a complete mis-match on School Number, Surname, Forename, Gender and Date of Birth " +
                "and all of these items will be listed in red; in addition, the " +
                "pupil whose UPN in TARLO has been reassigned in " + S + " should " +
                "also appear in Section 2 of this report with their new UPN as recorded in " + S +
                ".  If this is the case then the UPN and Former UPN in " + "TARLO" + " for " +
                "this pupil needs to be updated to match the new UPN for this pupil in " + S +
                " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers " +
                "before you allow this import or refresh of data to proceed.",
            ""};
        break;
    default:
        lines = {"Section 6 of this report lists records where a UPN in " + S + " has been matched against a UPN in " +
                     "TARLO" +
                     " and where there is a complete match on Former UPN, School Number, Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.",
                 ""};
    }
    lines.push_back(status >= 5 ? "Pupil records in this section are fully matched and no review of data nor any "
                                  "actions are required."
                                : "Please review this section carefully to ensure that all data is correct.");
    lines.push_back("");
    lines.push_back(!r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper);
    return lines;
}

MatchUpnLayout laMatchUpnLayout() {
    return {.title = "CSV import UPN matching report",
            .side = {{MatchDetail::Upn, "UPN", 82},
                     {MatchDetail::FormerUpn, "Former UPN", 82},
                     {MatchDetail::School, "School", 52},
                     {MatchDetail::Surname, "Surname", 88},
                     {MatchDetail::Forename, "Forename", 78},
                     {MatchDetail::Dob, "DoB", 62},
                     {MatchDetail::Gender, "Gender", 46}},
            .lowestStatus = 0,
            .boldEveryMatch = true,
            .unmatchedLeaversLeftOut = true,
            .sectionTitle = laMatchUpnSectionTitle,
            .sectionText = laMatchUpnSectionText};
}

TfmMatchUpnReportLaModule::TfmMatchUpnReportLaModule(MatchUpnReportRequest request,
                                                     const std::vector<MatchedPupil> &pupils) {
    form_ = matchUpnReportForm(matchUpnTable(pupils, request, laMatchUpnLayout()), request,
                               "CSV pupil data import UPN matching report", request.sourceText);
}

}  // namespace tarlo::imports::pupils
