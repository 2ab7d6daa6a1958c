#include "import/pupils/TfmMatchUpnReportLaModule.h"

#include <algorithm>
#include <map>

namespace tarlo::imports::pupils {

namespace {

constexpr std::size_t kSide = 7;  // UPN, former UPN, school, surname, forename, date of birth, gender

}  // namespace

std::string laMatchUpnSectionTitle(int status, const MatchUpnReportRequest &r) {
    const std::string &S = r.sourceText;
    switch (status) {
    case 0: return "Section 1 - Pupils in " + S + " with no match in " + "TARLO";
    case 1:
        return "Section 2 - Pupils in " + S + " who are not currently on roll in " + "TARLO" + ", but whose UPN or " +
               "Former UPN matches a pupil previously on roll in " + "TARLO";
    case 2:
        return "Section 3 - Pupils in " + S + " whose Former UPN matches a UPN in " + "TARLO" + " but where there is not " +
               "a complete match on Surname, Forename, Gender and Date of Birth";
    case 3:
        return "Section 4 - Pupils in " + S + " whose Former UPN matches a UPN in " + "TARLO" + " and where there is a " +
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

std::shared_ptr<table::ReportTable> laMatchUpnTable(const std::vector<MatchedPupil> &pupils,
                                                      const MatchUpnReportRequest &request) {
    auto t = std::make_shared<table::ReportTable>();
    t->title = "CSV import UPN matching report";
    // The pupil in the file on the left, the pupil held in TARLO on the right.
    for (const char *side : {"", "TARLO "}) {
        const std::string s = side;
        for (table::Column c : {table::Column::text(s + "UPN", 82), table::Column::text(s + "Former UPN", 82),
                                  table::Column::text(s + "School", 52), table::Column::text(s + "Surname", 88, true),
                                  table::Column::text(s + "Forename", 78, true), table::Column::date(s + "DoB", 62),
                                  table::Column::text(s + "Gender", 46)})
            t->columns.push_back(std::move(c));
    }
    t->levels = {matchUpnSectionLevel()};

    std::map<int, std::vector<const MatchedPupil *>> sections;
    for (const MatchedPupil &p : pupils) sections[std::clamp(p.status, 0, 5)].push_back(&p);
    for (const auto &[status, members] : sections) {
        beginMatchUpnSection(*t, status, laMatchUpnSectionTitle(status, request),
                             laMatchUpnSectionText(status, request));
        for (const MatchedPupil *p : members) {
            // A new pupil who has already left is of no concern to the import.
            if (status == 0 && !p->dol.isBlank()) continue;
            const auto cell = [](const std::string &s) { return table::Cell::text(s); };
            const auto day = [](const dbf::Date &d) { return d.isBlank() ? table::Cell() : table::Cell::date(d); };
            std::vector<table::Cell> cells(2 * kSide);
            cells[0] = cell(p->upn);
            cells[1] = cell(p->formerUpn);
            cells[2] = cell(p->schoolNumber);
            cells[3] = cell(p->surname);
            cells[4] = cell(p->forename);
            cells[5] = day(p->dob);
            cells[6] = cell(p->sex);
            if (status > 0) {
                cells[7] = cell(p->tarloUpn).bold();
                cells[8] = cell(p->tarloFormerUpn);
                cells[9] = cell(p->tarloSchool);
                cells[10] = cell(p->tarloSurname);
                cells[11] = cell(p->tarloForename);
                cells[12] = day(p->tarloDob);
                cells[13] = cell(p->tarloSex);
                // The value that matched is bold: the former UPN in Sections 3 and 4, the UPN in 5 and 6;
                // in Section 2 whichever of the two equals the UPN held.
                const bool upnBold = status >= 4 || (status == 1 && p->upn == p->tarloUpn);
                const bool formerBold = status == 2 || status == 3 ||
                                        (status == 1 && !p->formerUpn.empty() && p->formerUpn == p->tarloUpn);
                if (upnBold) cells[0] = cells[0].bold();
                if (formerBold) cells[1] = cells[1].bold();
                // Both sides of a pair that differs (letter case included) are red.
                const auto redPair = [&](std::size_t i, bool differ) {
                    if (!differ) return;
                    cells[i] = cells[i].coloured(kMatchReportRed);
                    cells[i + kSide] = cells[i + kSide].coloured(kMatchReportRed);
                };
                if (status == 4) redPair(1, p->formerUpn != p->tarloFormerUpn);
                if (status == 1 || status == 2 || status == 4) {
                    redPair(2, p->schoolNumber != p->tarloSchool);
                    redPair(3, p->surname != p->tarloSurname);
                    redPair(4, p->forename != p->tarloForename);
                    redPair(5, p->dob.toDtos() != p->tarloDob.toDtos());
                    redPair(6, p->sex != p->tarloSex);
                }
            }
            t->addRow(std::move(cells));
        }
        t->endGroup();
    }
    t->finish();
    return t;
}

TfmMatchUpnReportLaModule::TfmMatchUpnReportLaModule(MatchUpnReportRequest request,
                                                     const std::vector<MatchedPupil> &pupils) {
    auto table = laMatchUpnTable(pupils, request);
    form_ = std::make_unique<reports::TableReport>(
        std::move(table),
        matchUpnReportOptions(request, "CSV pupil data import UPN matching report",
                              "Pupil information recorded in " + request.sourceText + " (left) and in TARLO (right)"));
    form_->report().title = "CSV import UPN matching report";
}

}  // namespace tarlo::imports::pupils
