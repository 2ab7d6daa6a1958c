#include "import/pupils/TfmMatchUpnReport.h"

#include <algorithm>
#include <map>

#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "import/pupils/PupilRows.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;

}  // namespace

std::vector<MatchedPupil> readMatchedPupils(dbf::Cursor &t) {
    std::vector<MatchedPupil> out;
    for (bool on = t.first(); on; on = t.next()) {
        MatchedPupil p;
        p.status = core::integerField(t, I::STATUS.name);
        p.upn = text(t, I::UPN.name);
        p.formerUpn = text(t, I::FORMER_UPN.name);
        p.schoolNumber = text(t, I::SCHOOL_NUM.name);
        p.dol = t.field(I::DOL.name).asDate();
        p.tarloSchool = text(t, I::TARLO_SCHL.name);
        p.surname = text(t, I::SURNAME.name);
        p.forename = text(t, I::FORENAME.name);
        p.sex = text(t, I::SEX.name);
        p.dob = t.field(I::DOB.name).asDate();
        p.tarloUpn = text(t, I::TARLO_UPN.name);
        p.tarloFormerUpn = text(t, I::TARLO_FUPN.name);
        p.tarloSurname = text(t, I::TARLO_SNM.name);
        p.tarloForename = text(t, I::TARLO_FNM.name);
        p.tarloSex = text(t, I::TARLO_SEX.name);
        p.tarloDob = t.field(I::TARLO_DOB.name).asDate();
        out.push_back(std::move(p));
    }
    return out;
}

std::string matchUpnReportTitle(const std::string &s) {
    if (s == "SIMS .net") return "SIMS import UPN matching report";
    if (s == "your CSV file") return "CSV import UPN matching report";
    return "CTF import UPN matching report";
}

std::string matchUpnHeadingTitle(const std::string &s) {
    if (s == "SIMS .net") return "SIMS pupil data import UPN matching report";
    if (s == "your CSV file") return "CSV pupil data import UPN matching report";
    return "CTF pupil data import UPN matching report";
}

std::string matchUpnSectionTitle(int status, const MatchUpnReportRequest &r) {
    const std::string &S = r.sourceText, &Y2 = r.yearBeforePrevious, &P = r.previousYear;
    const bool rollForward = r.mode == "RollForward";
    switch (status) {
    case -1:
        if (r.mode == "Extract") return {};
        return rollForward ? "Section 1 - Pupils in TARLO for " + Y2 + "/" + P + " with no match in " + S
                           : "Section 1 - Pupils in TARLO with no match in " + S;
    case 0: return "Section 2 - Pupils in " + S + " with no match in " + "TARLO";
    case 1:
        return rollForward
                   ? "Section 3 - Pupils in " + S + " who were not on roll in " + "TARLO" + " during " + Y2 + "/" + P +
                         ", but whose UPN or Former UPN matches a pupil previously on roll in " + "TARLO"
                   : "Section 3 - Pupils in " + S + " who are not currently on roll in " + "TARLO" +
                         ", but whose UPN or " + "Former UPN matches a pupil previously on roll in " + "TARLO";
    case 2:
        return "Section 4 - Pupils in " + S + " whose Former UPN matches a UPN in " + "TARLO" +
               " but where there is not " + "a complete match on Surname, Forename, Gender and Date of Birth";
    case 3:
        return "Section 5 - Pupils in " + S + " whose Former UPN matches a UPN in " + "TARLO" +
               " and where there is a " + "complete match on Surname, Forename, Gender and Date of Birth";
    case 4:
        return "Section 6 - Pupils in " + S + " whose UPN matches a UPN in " + "TARLO" + " but where there is not " +
               "a complete match on Former UPN, Surname, Forename, Gender and Date of Birth";
    default:
        return "Section 7 - Pupils in " + S + " whose UPN matches a UPN in " + "TARLO" + " and where there is a " +
               "complete match on Former UPN, Surname, Forename, Gender and Date of Birth";
    }
}

std::vector<std::string> matchUpnSectionText(int status, const MatchUpnReportRequest &r) {
    const std::string &S = r.sourceText, &Y = r.currentYear, &P = r.previousYear, &Y2 = r.yearBeforePrevious;
    const bool rollForward = r.mode == "RollForward";
    const auto upnChanged = [&](int n) {
        return kMatchReportBullet + "the pupil's UPN has been changed more than once in " + S +
               " since pupil data in " + "TARLO" + " was last refreshed from " + S + ", so " +
               "that neither the UPN nor the Former UPN in " + S + " matches the UPN " + "recorded in " + "TARLO" +
               ".  If the same pupil is listed in Section " + std::to_string(n) + " of this " +
               "report, then the UPN and Former UPN in " + "TARLO" + " needs to be updated to match " + "the UPN in " +
               S + " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers";
    };
    const std::string gone = kMatchReportBullet + "the pupil's record is no longer visible within " + S + ", for " +
                             "example in the case of the death of a child, but the pupil's record still " +
                             "exists in " + "TARLO" + " in which case the pupil's record in " + "TARLO" +
                             " should be " + "deleted via the menu option Data | Advanced tasks | Delete pupil records";
    const std::string taken =
        kMatchReportBullet +
        "the pupil's UPN has previously been assigned to another pupil, for whom a record already exists in TARLO.  "
        "If so, and the pupil's UPN in " +
        S + " is correct, then a " + "new UPN must be assigned in " + "TARLO" + " to the pupil previously " +
        "assigned this UPN; if the UPN assigned to the pupil record in " + "TARLO" +
        " is correct, then a new UPN must be assigned for the pupil record in " + S + ".";
    const std::string formerTaken =
        kMatchReportBullet +
        "the pupil's UPN has not previously been assigned to another pupil, but pupil's Former UPN has previously been "
        "assigned to another pupil, for whom a record already exists in TARLO.  If so, the Former UPN value recorded "
        "in " +
        S + " should be cleared.";
    const std::string rollBack = "If either of the latter two reasons above apply to any of the pupils listed in "
                                 "Section %1 of this report, please cancel this roll forward and take the appropriate "
                                 "actions from the suggestions above to resolve these issues prior to attempting to "
                                 "roll your pupil data forward to the academic year " +
                                 P + "/" + Y + ".";
    const auto section = [&](const std::string &n) {
        std::string t = rollBack;
        t.replace(t.find("%1"), 2, n);
        return t;
    };

    std::vector<std::string> lines;
    switch (status) {
    case -1:
        if (r.mode == "Extract") return {};
        if (!rollForward)
            lines = {
                "Section 1 of this report lists existing pupil records in TARLO that cannot definitively be "
                "matched, based on either UPN or Former UPN, against pupil records in the data exported from " +
                    S + ".  Section 1 " + "should be read in conjunction with Section 2 of this report, which lists " +
                    "pupil records in the data exported from " + S + " that cannot be " +
                    "definitively matched, based on either UPN or Former UPN, against pupil " + "records in " + "TARLO",
                "",
                "Pupils may appear in Section 1 of this report for a number of reasons, as follows:",
                upnChanged(2),
                gone,
                ""};
        else
            lines = {"Section 1 of this report lists pupil records in TARLO for the academic year " + Y2 + "/" + P +
                         " that cannot definitively be matched, based on either UPN or Former UPN, " +
                         "against pupil records in the data exported from " + S + ".  Section 1 " +
                         "should be read in conjunction with Section 2 of this report, which lists " +
                         "pupil records in the data exported from " + S + " that cannot be " +
                         "definitively matched, based on either UPN or Former UPN, against pupil " + "records in " +
                         "TARLO",
                     "",
                     "Pupils may appear in Section 1 of this report for a number of reasons, as follows:",
                     kMatchReportBullet + "the pupil was a leaver from your school at the end of the " + Y2 + "/" + P +
                         " academic year",
                     upnChanged(2),
                     gone,
                     "",
                     section("1"),
                     ""};
        break;
    case 0:
        lines = {"Section 2 of this report lists pupil records in the data exported from " + S +
                     " that cannot definitively be matched, " +
                     "based on either UPN or Former UPN, against existing pupil records in " + "TARLO" +
                     ".  Section 2 should be read in conjunction with Section 1 of " +
                     "this report, which lists existing pupil records in " + "TARLO" + " that " +
                     "cannot be definitively matched, based on either UPN or Former UPN, against pupil " +
                     "records in the data exported from " + S,
                 "",
                 "Pupils may appear in Section 2 of this report for a number of reasons, as follows:",
                 kMatchReportBullet +
                     "the pupil is a new admission to the school since pupil data in TARLO was last refreshed from " +
                     S,
                 upnChanged(1),
                 kMatchReportBullet + "the pupil's existing UPN in TARLO has been reassigned to another pupil in " + S +
                     " and a new UPN assigned for this pupil in " + S +
                     "  If the same pupil is listed in the 'Pupil information recorded in TARLO' " +
                     "area of Section 6 of this report, then the UPN and Former UPN in " + "TARLO" + " for " +
                     "this pupil needs to be updated to match the new UPN for this pupil in " + S +
                     " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers before " +
                     "you allow this import or refresh of data to proceed.",
                 ""};
        break;
    case 1: {
        const std::string intro =
            "Section 3 of this report lists records where a UPN or Former UPN in the data exported from " + S +
            " does not match " + "the UPN of any pupil " + (rollForward ? "on roll in " : "currently on roll in ") +
            "TARLO" + (rollForward ? " during the academic year " + Y2 + "/" + P : std::string()) +
            ", but does match " + "the UPN of a pupil previously on roll in " + "TARLO" + ".  Where there " +
            "are differences in " + "Surname, Forename, Gender or Date of Birth between the two systems, these " +
            "are highlighted in red.";
        lines = {intro, "", "Pupils may appear in Section 3 of this report for a number of reasons,as follows:"};
        if (rollForward)
            lines.push_back(kMatchReportBullet +
                            "the pupil may have previously been on-roll and have left prior to the academic year " +
                            Y2 + "/" + P + ", and is now being re-admitted for the academic year " + P + "/" + Y);
        else {
            lines.push_back(kMatchReportBullet + "if TARLO " + Y + " was created as an " + "update from " + "TARLO" +
                            " " + P + ", the pupil may have previously been " +
                            "on-roll and have left prior to the academic year " + Y2 + "/" + P +
                            ", and is now being re-admitted for the academic year " + P + "/" + Y);
            lines.push_back(kMatchReportBullet + "if TARLO " + Y + " was created as an " + "upgrade from " + "TARLO" +
                            " " + Y2 + " or earlier, the pupil may have " + "existed in your previous " + "TARLO" +
                            " installation, but as there were no " + "records in your previous " + "TARLO" +
                            " installation for the current academic " +
                            "year, the pupil is being identified as a new "
                            "admission");
        }
        for (const std::string &l : {taken, formerTaken, std::string(), section("3"), std::string()})
            lines.push_back(l);
        break;
    }
    case 2:
        lines = {"Section 4 of this report lists records where a Former UPN in the data exported from " + S +
                     " has been matched against a UPN in " + "TARLO" +
                     " but where there is not a complete match on Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.  Where there are differences in " +
                     "Surname, Forename, Gender or Date of Birth between the two systems, these " +
                     "are highlighted in red.",
                 "",
                 "Pupils appearing in Section 4 of this report will meet the follow conditions:",
                 kMatchReportBullet + "the pupil's UPN has been modified in " + S + " since pupil data in " + "TARLO" +
                     " was last refreshed from " + S,
                 kMatchReportBullet +
                     "One or more of the pupil's Surname, Forename, Gender or Date of Birth has been modified in  " +
                     S + "since pupil data in " + "TARLO" + " was last refreshed from " + S,
                 ""};
        break;
    case 3:
        lines = {"Section 5 of this report lists records where a Former UPN in the data exported from " + S +
                     " has been matched against a UPN in " + "TARLO" +
                     " and where there is a complete match on Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.",
                 "", "Pupils appearing in Section 5 of this report will meet the following condition:",
                 kMatchReportBullet + "the pupil's UPN has been modified in " + S + " since pupil data in " + "TARLO" +
                     " was last refreshed from " + S,
                 ""};
        break;
    case 4:
        lines = {"Section 6 of this report lists records where a UPN in the data exported from " + S +
                     " has been matched against a UPN in " + "TARLO" +
                     " but where there is not a complete match on Former UPN, Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.  Where there are differences in " +
                     "Surname, Forename, Gender or Date of Birth between the two systems, these " +
                     "are highlighted in red.",
                 "",
                 "Pupils appearing in Section 6 of this report will meet the following condition:",
                 kMatchReportBullet +
                     "One or more of the pupil's Former UPN, Surname, Forename, Gender or Date of Birth has been "
                     "modified in  " +
                     S + " since pupil data in " + "TARLO" + " was last refreshed from " + S,
                 kMatchReportBullet + "The UPN recorded in TARLO has been reassigned to a different pupil in " + S +
                     ".  Where this is the case, there will " +
                     "normally be a complete mis-match on Surname, Forename, Gender and Date of Birth " +
                     "and all of these items will be listed in red; in addition, the " +
                     "pupil whose UPN in TARLO has been reassigned in " + S + " should " +
                     "also appear in Section 3 of this report with their new UPN as recorded in " + S +
                     ".  If this is the case then the UPN and Former UPN in " + "TARLO" + " for " +
                     "this pupil needs to be updated to match the new UPN for this pupil in " + S +
                     " via the menu option Data | Advanced tasks | Edit Unique Pupil Numbers " +
                     "before you allow this import or refresh of data to proceed.",
                 ""};
        break;
    default:
        lines = {"Section 7 of this report lists records where a UPN in the data exported from " + S +
                     " has been matched against a UPN in " + "TARLO" +
                     " and where there is a complete match on Former UPN, Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.",
                 ""};
    }
    if (status == -1 && r.mode == "Refresh")
        lines.push_back("Pupil data in TARLO cannot be refreshed whilst there are pupil records in TARLO that have no "
                        "match in " +
                        S + ".  Please " + "take the appropriate actions described above to correct the data in " +
                        "TARLO before attempting to refresh pupil data in TARLO from " + S + " again.");
    else if (status == 5)
        lines.push_back("Pupil records in this section are fully matched and no review of data nor any actions are "
                        "required.");
    else
        lines.push_back("Please review this section carefully to ensure that all data is correct.");
    lines.push_back("");
    lines.push_back(!r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper);
    return lines;
}

table::GroupLevel matchUpnSectionLevel() {
    return table::GroupLevel{
        .name = "Section", .newPage = true, .restartPageNumbers = true, .header = true, .footer = false};
}

void beginMatchUpnSection(table::ReportTable &t, int status, const std::string &title,
                          const std::vector<std::string> &text) {
    t.beginGroup(std::to_string(status), title.empty() ? " " : title);
    for (const std::string &line : text)
        for (std::size_t from = 0; from <= line.size();) {
            const std::size_t end = std::min(line.find('\r', from), line.size());
            table::TableRow note;
            note.kind = table::RowKind::GroupHeader;
            note.caption = end == from ? " " : line.substr(from, end - from);
            t.addRow(std::move(note));
            from = end + 1;
        }
}

reports::TableReportOptions matchUpnReportOptions(const MatchUpnReportRequest &request, const std::string &title,
                                                  const std::string &scope) {
    reports::TableReportOptions o;
    o.heading = {.systemTitle = request.fullSystemTitle, .title = title, .scope = scope, .continuationScope = scope};
    o.footer = request.footer;
    o.clock = request.clock;
    o.landscape = true;
    o.printIfEmpty = true;
    return o;
}

MatchUpnLayout schoolMatchUpnLayout(const std::string &sourceText) {
    return {.title = matchUpnReportTitle(sourceText),
            .side = {{MatchDetail::Upn, "UPN", 95},
                     {MatchDetail::FormerUpn, "Former UPN", 95},
                     {MatchDetail::Surname, "Surname", 100},
                     {MatchDetail::Forename, "Forename", 90},
                     {MatchDetail::Dob, "DoB", 62},
                     {MatchDetail::Gender, "Gender", 50}},
            .lowestStatus = -1,
            .sectionTitle = matchUpnSectionTitle,
            .sectionText = matchUpnSectionText};
}

std::shared_ptr<table::ReportTable> matchUpnTable(const std::vector<MatchedPupil> &pupils,
                                                  const MatchUpnReportRequest &request, const MatchUpnLayout &layout) {
    auto t = std::make_shared<table::ReportTable>();
    t->title = layout.title;
    for (const char *side : {"", "TARLO "})
        for (const MatchColumn &c : layout.side)
            t->columns.push_back(c.detail == MatchDetail::Dob ? table::Column::date(side + c.heading, c.width)
                                                              : table::Column::text(side + c.heading, c.width));
    t->levels = {matchUpnSectionLevel()};

    const auto cell = [](const std::string &s) { return table::Cell::text(s); };
    const auto day = [](const dbf::Date &d) { return d.isBlank() ? table::Cell() : table::Cell::date(d); };
    const auto fileValue = [&](const MatchedPupil &p, MatchDetail d) {
        switch (d) {
        case MatchDetail::Upn: return cell(p.upn);
        case MatchDetail::FormerUpn: return cell(p.formerUpn);
        case MatchDetail::School: return cell(p.schoolNumber);
        case MatchDetail::Surname: return cell(p.surname);
        case MatchDetail::Forename: return cell(p.forename);
        case MatchDetail::Dob: return day(p.dob);
        case MatchDetail::Gender: return cell(p.sex);
        }
        return table::Cell();
    };
    const auto tarloValue = [&](const MatchedPupil &p, MatchDetail d) {
        switch (d) {
        case MatchDetail::Upn: return cell(p.tarloUpn);
        case MatchDetail::FormerUpn: return cell(p.tarloFormerUpn);
        case MatchDetail::School: return cell(p.tarloSchool);
        case MatchDetail::Surname: return cell(p.tarloSurname);
        case MatchDetail::Forename: return cell(p.tarloForename);
        case MatchDetail::Dob: return day(p.tarloDob);
        case MatchDetail::Gender: return cell(p.tarloSex);
        }
        return table::Cell();
    };
    // Exact comparison: a surname that differs only in letter case is shown.
    const auto differ = [](const MatchedPupil &p, MatchDetail d) {
        switch (d) {
        case MatchDetail::Upn: return false;
        case MatchDetail::FormerUpn: return p.formerUpn != p.tarloFormerUpn;
        case MatchDetail::School: return p.schoolNumber != p.tarloSchool;
        case MatchDetail::Surname: return p.surname != p.tarloSurname;
        case MatchDetail::Forename: return p.forename != p.tarloForename;
        case MatchDetail::Dob: return p.dob.toDtos() != p.tarloDob.toDtos();
        case MatchDetail::Gender: return p.sex != p.tarloSex;
        }
        return false;
    };

    std::map<int, std::vector<const MatchedPupil *>> sections;
    for (const MatchedPupil &p : pupils) sections[std::clamp(p.status, layout.lowestStatus, 5)].push_back(&p);
    const std::size_t n = layout.side.size();
    for (const auto &[status, members] : sections) {
        beginMatchUpnSection(*t, status, layout.sectionTitle(status, request), layout.sectionText(status, request));
        for (const MatchedPupil *p : members) {
            if (layout.unmatchedLeaversLeftOut && status == 0 && !p->dol.isBlank()) continue;
            std::vector<table::Cell> cells(2 * n);
            for (std::size_t i = 0; i < n; ++i) {
                const MatchDetail d = layout.side[i].detail;
                if (status != -1) cells[i] = fileValue(*p, d);
                if (status != 0) cells[n + i] = tarloValue(*p, d);
                if (status <= 0) continue;
                // The value that matched is bold: the UPN held always; the file's former UPN in
                // the sections matched by it and its UPN in those matched by UPN where every match
                // is bold; in the section of pupils not on roll whichever equals the UPN held.
                const bool matched = d == MatchDetail::Upn ? (status == 1 && p->upn == p->tarloUpn) ||
                                                                 (layout.boldEveryMatch && status >= 4)
                                     : d == MatchDetail::FormerUpn
                                         ? (status == 1 && !p->formerUpn.empty() && p->formerUpn == p->tarloUpn) ||
                                               (layout.boldEveryMatch && (status == 2 || status == 3))
                                         : false;
                if (d == MatchDetail::Upn) cells[n + i] = cells[n + i].bold();
                if (matched) cells[i] = cells[i].bold();
                // Both sides of a pair that differs are red: the former UPN where the UPN matched
                // but not all else, every other detail where the match is not complete.
                const bool checked =
                    d == MatchDetail::FormerUpn ? status == 4 : status == 1 || status == 2 || status == 4;
                if (checked && differ(*p, d)) {
                    cells[i] = cells[i].coloured(kMatchReportRed);
                    cells[n + i] = cells[n + i].coloured(kMatchReportRed);
                }
            }
            t->addRow(std::move(cells));
        }
        t->endGroup();
    }
    t->finish();
    return t;
}

std::unique_ptr<reports::TableReport> matchUpnReportForm(std::shared_ptr<table::ReportTable> table,
                                                         const MatchUpnReportRequest &request,
                                                         const std::string &headingTitle, const std::string &held) {
    const std::string title = table->title;
    auto form = std::make_unique<reports::TableReport>(
        std::move(table),
        matchUpnReportOptions(request, headingTitle,
                              "Pupil information recorded in " + held + " (left) and in TARLO (right)"));
    form->report().title = title;
    return form;
}

TfmMatchUpnReport::TfmMatchUpnReport(MatchUpnReportRequest request, const std::vector<MatchedPupil> &pupils) {
    const std::string held = request.sourceText == "SIMS .net" || request.sourceText == "your CSV file"
                                 ? request.sourceText
                                 : std::string("your school MIS");
    form_ = matchUpnReportForm(matchUpnTable(pupils, request, schoolMatchUpnLayout(request.sourceText)), request,
                               matchUpnHeadingTitle(request.sourceText), held);
}

}  // namespace tarlo::imports::pupils
