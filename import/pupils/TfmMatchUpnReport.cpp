/*
 * Lays out the matching report as a table and wraps it in a printable form. The constructor picks
 * a layout from the source text, matchUpnTable sorts the pupils into sections and fills and styles
 * their rows, and matchUpnReportForm adds heading, footer and scope line. Detail i of the layout
 * sits in column i for the file and n + i for TARLO, and filling, bold and red all rely on that
 * pairing. The layout carries what varies between reports, so a change to the shared functions
 * reaches each report built on them.
 */
#include "import/pupils/TfmMatchUpnReport.h"

#include <algorithm>
#include <map>

#include "core/dbf/Value.h"

namespace tarlo::imports::pupils {

// The source is compared exactly, so any other spelling or case gets the CTF wording. The heading
// title and the constructor test the same two strings, and all three must change together.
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

table::GroupLevel matchUpnSectionLevel() {
    return table::GroupLevel{
        .name = "Section", .newPage = true, .restartPageNumbers = true, .header = true, .footer = false};
}

// Leaves the group open: the caller adds the pupils' rows and then calls endGroup.
void beginMatchUpnSection(table::ReportTable &t, int status, const std::string &title,
                          const std::vector<std::string> &text) {
    t.beginGroup(std::to_string(status), title.empty() ? " " : title);
    for (const std::string &line : text)
        for (std::size_t from = 0; from <= line.size();) {
            // Without a further '\r' find gives npos, which min cuts to the line's length, so the
            // last piece runs to the end. "ab\rcd" gives "ab" (0 to 2) and "cd" (3 to 5), then
            // from is 6 and the loop stops. Because the loop runs while from <= size, an empty
            // line still yields one row, and so does the empty piece after a final '\r'.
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

// boldEveryMatch and unmatchedLeaversLeftOut keep their default of false here. One side is 492
// wide (95 + 95 + 100 + 90 + 62 + 50), so the table is 984; a wider column widens both sides.
MatchUpnLayout schoolMatchUpnLayout(const std::string &sourceText) {
    return {.title = matchUpnReportTitle(sourceText),
            .side = {{MatchDetail::Upn, "UPN", 95},
                     {MatchDetail::FormerUpn, "Former UPN", 95},
                     {MatchDetail::Surname, "Surname", 100},
                     {MatchDetail::Forename, "Forename", 90},
                     {MatchDetail::Dob, "DoB", 62},
                     {MatchDetail::Gender, "Gender", 50}},
            .lowestStatus = -1,
            .words = schoolSectionWords()};
}

std::shared_ptr<table::ReportTable> matchUpnTable(const std::vector<MatchedPupil> &pupils,
                                                  const MatchUpnReportRequest &request, const MatchUpnLayout &layout) {
    auto t = std::make_shared<table::ReportTable>();
    t->title = layout.title;
    // The first pass adds the file's columns and the second TARLO's in the same order. With the
    // school's six details the UPN is in columns 0 and 6, the date of birth in 4 and 10.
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
        // Reached only by a value outside the enum, since the switch names each detail.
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
        // UPNs are never reported as different, so a UPN cell does not turn red even in the
        // sections whose other details are checked.
        case MatchDetail::Upn: return false;
        case MatchDetail::FormerUpn: return p.formerUpn != p.tarloFormerUpn;
        case MatchDetail::School: return p.schoolNumber != p.tarloSchool;
        case MatchDetail::Surname: return p.surname != p.tarloSurname;
        case MatchDetail::Forename: return p.forename != p.tarloForename;
        // Dates are compared through their toDtos form, not as shown in the cell.
        case MatchDetail::Dob: return p.dob.toDtos() != p.tarloDob.toDtos();
        case MatchDetail::Gender: return p.sex != p.tarloSex;
        }
        return false;
    };

    // The map keeps the sections in ascending status and holds only those with a pupil. It stores
    // pointers into `pupils`, which must stay unchanged until the rows are built.
    std::map<int, std::vector<const MatchedPupil *>> sections;
    // Statuses outside the range join the nearest section: with a lowest status of -1, -3 goes to
    // -1 and 7 to 5; with 0, -1 goes to 0. From here on the section's status decides what is
    // shown, not the pupil's own.
    for (const MatchedPupil &p : pupils) sections[std::clamp(p.status, layout.lowestStatus, 5)].push_back(&p);
    const std::size_t n = layout.side.size();
    for (const auto &[status, members] : sections) {
        beginMatchUpnSection(*t, status, matchSectionTitle(status, layout.words, request),
                             matchSectionText(status, layout.words, request));
        for (const MatchedPupil *p : members) {
            // Tested after the section has begun, so a section whose pupils are all skipped still
            // has its title and text.
            if (layout.unmatchedLeaversLeftOut && status == 0 && !p->dol.isBlank()) continue;
            std::vector<table::Cell> cells(2 * n);
            for (std::size_t i = 0; i < n; ++i) {
                const MatchDetail d = layout.side[i].detail;
                // Section -1 has no file side and section 0 no TARLO side; the cells of the absent
                // side stay empty.
                if (status != -1) cells[i] = fileValue(*p, d);
                if (status != 0) cells[n + i] = tarloValue(*p, d);
                // With only one side filled there is no pair to mark, so bold and red are skipped.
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
                // Statuses 3 and 5 are never checked, so their rows have no red. In status 4 "Ann"
                // against "Anne" turns both forename cells red.
                if (checked && differ(*p, d)) {
                    cells[i] = cells[i].coloured(kMatchReportRed);
                    cells[n + i] = cells[n + i].coloured(kMatchReportRed);
                }
            }
            t->addRow(std::move(cells));
        }
        t->endGroup();
    }
    // Called once, after the last group has been closed.
    t->finish();
    return t;
}

std::unique_ptr<reports::TableReport> matchUpnReportForm(std::shared_ptr<table::ReportTable> table,
                                                         const MatchUpnReportRequest &request,
                                                         const std::string &headingTitle, const std::string &held) {
    // Copied first, because the table pointer is moved into the form below. The report takes this
    // title, while the printed heading takes headingTitle.
    const std::string title = table->title;
    auto form = std::make_unique<reports::TableReport>(
        std::move(table),
        matchUpnReportOptions(request, headingTitle,
                              "Pupil information recorded in " + held + " (left) and in TARLO (right)"));
    form->report().title = title;
    return form;
}

TfmMatchUpnReport::TfmMatchUpnReport(MatchUpnReportRequest request, const std::vector<MatchedPupil> &pupils) {
    // Any source other than the two named ones is described as the school's MIS, in step with the
    // CTF titles such a source gets.
    const std::string held = request.sourceText == "SIMS .net" || request.sourceText == "your CSV file"
                                 ? request.sourceText
                                 : std::string("your school MIS");
    form_ = matchUpnReportForm(matchUpnTable(pupils, request, schoolMatchUpnLayout(request.sourceText)), request,
                               matchUpnHeadingTitle(request.sourceText), held);
}

}  // namespace tarlo::imports::pupils
