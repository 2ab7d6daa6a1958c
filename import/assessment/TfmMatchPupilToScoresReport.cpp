/*
 * Turns staged score records into a printable report on how well they match the pupils held in
 * TARLO. readMatchedScores copies the cursor's rows into plain records, matchScoresTable sorts
 * them into sections by status and builds the rows, and the form's constructor wraps that table in
 * a TableReport with heading and footer. The import file's name steers the wording, field names
 * and year rule through matchScoresSource, so the reader and the table must be given the same
 * source.
 */
#include "import/assessment/TfmMatchPupilToScoresReport.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/expr/Expression.h"
#include "reports/document/RowSource.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment {

namespace {

const std::string kBullet = "  \xE2\x80\xA2 ";  // two blanks, a bullet, a blank
constexpr int kUnmatched = validation::kUnmatchedStatus;

enum class Section { Unmatched = 1, Differing = 2, Matched = 3 };

// Status 0 is a complete match and kUnmatched means no pupil was found; whatever else comes in
// counts as a number of differing fields, so 3 gives Differing.
Section sectionOf(int status) {
    if (status == kUnmatched) return Section::Unmatched;
    return status == 0 ? Section::Matched : Section::Differing;
}

// A field the cursor lacks reads as an empty string, so one reader serves staging tables with
// different columns.
std::string text(const dbf::Cursor &t, std::string_view f) {
    return t.fieldIndex(f) >= 0 ? core::trimmed(core::rightTrimmedText(t, f)) : std::string();
}

dbf::Value value(const dbf::Cursor &t, std::string_view f) { return t.fieldIndex(f) >= 0 ? t.field(f) : dbf::Value(); }

std::string folded(const std::string &s) { return core::caseFoldedText(core::trimmed(s)); }

// A date of birth as its cell: a date field's day, or the file's text as it stands.
table::Cell birthCell(const dbf::Value &v) {
    if (v.type() == dbf::ValueType::Date) return v.asDate().isBlank() ? table::Cell() : table::Cell::date(v.asDate());
    if (v.isBlank()) return {};
    const std::string t = core::trimmed(v.asText());
    return t.empty() ? table::Cell() : table::Cell::text(t);
}

// Falls back on the two separate contacts when no single help line is set. The \r between them is
// a row break: matchScoresTable splits on it, so they print on two rows.
std::string supportLine(const MatchScoresReportRequest &r) {
    return !r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper;
}

}  // namespace

// Names are compared exactly, case included, and one that fits none of the tests is treated like a
// spreadsheet. The system name goes into running text, so it has to read well after "exported
// from".
MatchScoresSource matchScoresSource(const std::string &s) {
    if (s == "CTF export file") return {"taInterimCTF", "SEX", "your school MIS", false, true};
    if (s == "AM7 export file") return {"taInterimCTF", "SEX", "SIMS Assessment Manager", false, false};
    if (s == "B Squared export file") return {"taInterimBSquared", "SEX", "B Squared", true, true};
    if (s == "BareOnline CTF export file") return {"taInterimBareOnline", "SEX", "BAREonline", true, true};
    const std::string pivatsEnd = " export file";
    // The length test comes before the subtraction, which would wrap round for a shorter name.
    // "PIVATS 4 export file" has 20 characters and the ending 12, so the first 8, "PIVATS 4",
    // become the system name.
    if (s.rfind("PIVATS", 0) == 0 && s.size() > pivatsEnd.size() &&
        s.compare(s.size() - pivatsEnd.size(), pivatsEnd.size(), pivatsEnd) == 0)
        return {"taInterimPivats", "GENDER", s.substr(0, s.size() - pivatsEnd.size()), true, false};
    // "Excel file", "CSV file" and any other file staged as the spreadsheets are.
    return {"taInterimCTF", "SEX", "your " + s, false, false};
}

std::vector<MatchedScoreRecord> readMatchedScores(dbf::Cursor &t, const MatchScoresSource &source) {
    std::vector<MatchedScoreRecord> out;
    for (bool on = t.first(); on; on = t.next()) {
        MatchedScoreRecord r;
        r.status = core::integerField(t, "STATUS");
        r.upn = text(t, "UPN");
        if (source.yearFromAssessed) {
            // The year closes the assessment date, whether the date is text or a date field.
            const std::string assessed = core::trimmed(reports::displayText(value(t, "ASSESSED")));
            // "15/07/2014" has 10 characters, so the text from position 6 gives "2014". Text of
            // four characters or fewer is kept whole, as the subtraction would otherwise wrap
            // below zero.
            r.year = assessed.size() > 4 ? assessed.substr(assessed.size() - 4) : assessed;
        } else {
            r.year = text(t, "YEAR");
        }
        r.surname = text(t, "SURNAME");
        r.forename = text(t, "FORENAME");
        r.sex = text(t, source.sexField);
        r.dob = value(t, "DOB");
        r.tarloUpn = text(t, "TARLO_UPN");
        r.tarloSurname = text(t, "TARLO_SNM");
        r.tarloForename = text(t, "TARLO_FNM");
        r.tarloSex = text(t, "TARLO_SEX");
        r.tarloDob = value(t, "TARLO_DOB");
        out.push_back(std::move(r));
    }
    return out;
}

std::string matchScoresReportTitle(const std::string &source) { return source + " UPN matching report"; }

std::string inconsistentFieldsLabel(int status) {
    if (status == 1) return "1 inconsistent field value";
    return std::to_string(status) + " inconsistent field values";
}

// Any status of a section gives the same title, so the caller may pass that of whichever record
// comes first. Matched leaves the switch for the return at the end.
std::string matchScoresSectionTitle(int status, const std::string &S) {
    switch (sectionOf(status)) {
    case Section::Unmatched: return "Section 1 - Pupils in " + S + " with no match in " + "TARLO";
    case Section::Differing:
        return "Section 2 - Pupils in " + S + " whose UPN matches a UPN in TARLO but where there is not " +
               "a complete match on Surname, Forename, Gender and Date of Birth";
    case Section::Matched: break;
    }
    return "Section 3 - Pupils in " + S + " whose UPN matches a UPN in TARLO and where there is a " +
           "complete match on Surname, Forename, Gender and Date of Birth";
}

// Each entry becomes at least one row of the section's header: matchScoresTable turns an empty
// string into a blank row and breaks an entry at \r. S names the file and Y the system behind it;
// for "CTF export file" the bullets read "exported from your school MIS".
std::vector<std::string> matchScoresSectionText(int status, const MatchScoresReportRequest &r) {
    const std::string &S = r.source;
    const std::string Y = matchScoresSource(S).system;
    const std::string T = "TARLO";
    const std::string exported = kBullet + "the record exported from " + Y + " relates to a ";
    std::vector<std::string> lines;
    switch (sectionOf(status)) {
    case Section::Unmatched:
        // The order of the three bullets matters, because the closing paragraph speaks of "the
        // latter two reasons": the differing UPN and the pupil not yet created, which can be put
        // right before importing again.
        lines = {"Section 1 of this report lists pupil records in your " + S + " that cannot definitively be matched, " +
                     "based on UPN, against existing pupil records in " + T + ".  Data will only be imported from your " +
                     S + " for records " + "where the UPN recorded in " + Y + " exactly matches the UPN of an " +
                     "existing pupil record in " + T,
                 "",
                 "",
                 "",
                 "Pupil records exported to your " + S + " may appear " +
                     "in Section 1 of this report for a number of reasons, as follows:",
                 exported + "pupil who was a leaver from your school before " + T + " was " + "first used in your school",
                 exported + "pupil who exists in " + T + ", but the UPN recorded in " + Y +
                     " does not exactly match the UPN recorded in " + T + ".  Please check " + "the UPNs recorded in " + Y +
                     " and " + T + " and make any " + "necessary corrections; if changes have been made to UPNs recorded in " +
                     Y + ", please create a new " + S + " before attempting " + "to import data into " + T + " again",
                 exported + "pupil for whom no record has yet been created in TARLO; please refresh " + "pupil data in " +
                     T + " to ensure records exist in " + T + " for all pupils currently on roll",
                 "",
                 "Please review the pupils listed in Section 1 of this report carefully and note that data will not be "
                 "imported into TARLO from your " +
                     S + " for any pupil listed in Section 1.",
                 "",
                 "If either of the latter two reasons above apply to any of the pupils listed in Section 1 of this "
                 "report, we suggest you cancel this import of data from " +
                     S + " and resolve the issues reported prior to " + "attempting to import into " + T +
                     " from your " + S + " again.",
                 ""};
        break;
    case Section::Differing:
        lines = {"Section 2 of this report lists records where a UPN in your " + S + " has been matched against a UPN in " +
                     T + " but where there is not a complete match on Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.  Where there are differences in " +
                     "Surname, Forename, Gender or Date of Birth between the two systems, these " +
                     "are highlighted in red.",
                 "",
                 "Please review the pupils listed in Section 2 of this report carefully to ensure that data imported "
                 "from your " +
                     S + " will be applied to the correct pupil record in " + T + ".",
                 ""};
        break;
    case Section::Matched:
        lines = {"Section 3 of this report lists records where a UPN in your " + S + " has been matched against a UPN in " +
                     T + " " + "and where there is a complete match on Surname, Forename, Gender " +
                     "and Date of Birth between the two systems.",
                 "",
                 "Pupil records in this section are fully matched and no review of data nor any actions are required.",
                 ""};
        break;
    }
    lines.push_back(supportLine(r));
    return lines;
}

std::shared_ptr<table::ReportTable> matchScoresTable(const std::vector<MatchedScoreRecord> &records,
                                                       const MatchScoresReportRequest &request) {
    using table::Cell;
    using table::Column;
    const MatchScoresSource source = matchScoresSource(request.source);
    auto t = std::make_shared<table::ReportTable>();
    t->title = matchScoresReportTitle(request.source);
    // The staged details on the left, those held in TARLO on the right; the sections of records
    // without a match or with a complete one show the left only.
    t->columns = {Column::text("UPN", 95),           Column::text("Year", 40),
                  Column::text("Surname", 100, true), Column::text("Forename", 90, true),
                  Column::text("DoB", 62),            Column::text("Gender", 50),
                  Column::text("TARLO UPN", 95),      Column::text("TARLO Surname", 100, true),
                  Column::text("TARLO Forename", 90, true), Column::date("TARLO DoB", 62),
                  Column::text("TARLO Gender", 50)};
    t->levels = {table::GroupLevel{.name = "Section",
                                     .newPage = true,
                                     .restartPageNumbers = true,
                                     .header = true,
                                     .footer = false},
                 table::GroupLevel{.name = "Status", .newPage = false, .header = true, .footer = false}};

    // The sections in their order, each keeping the records' order; the differing records by
    // the number of differences, most first, as the matching's order has them.
    std::vector<const MatchedScoreRecord *> bySection[3];
    // The lists hold pointers into records, which must stay unchanged while the table is built.
    // Section values start at 1 and list indexes at 0, so a status of 2, being Differing, goes to
    // list 1.
    for (const MatchedScoreRecord &r : records) bySection[int(sectionOf(r.status)) - 1].push_back(&r);
    // The sort also brings equal statuses together, which the status groups below need: 1, 3, 1, 2
    // becomes 3, 2, 1, 1, so status 1 opens one group instead of two.
    std::stable_sort(bySection[1].begin(), bySection[1].end(),
                     [](const MatchedScoreRecord *a, const MatchedScoreRecord *b) { return a->status > b->status; });

    for (int s = 0; s < 3; ++s) {
        const auto &members = bySection[s];
        // An empty section leaves out its title and texts altogether, and the others keep their
        // numbers: with complete matches only, the report consists of Section 3.
        if (members.empty()) continue;
        const int firstStatus = members.front()->status;
        const bool comparison = sectionOf(firstStatus) == Section::Differing;
        t->beginGroup(std::to_string(s + 1), matchScoresSectionTitle(firstStatus, request.source));
        for (const std::string &line : matchScoresSectionText(firstStatus, request))
            for (std::size_t from = 0; from <= line.size();) {
                // find gives npos when no break is left, and min brings that back to the line's
                // length. "a\rb" gives "a", then "b"; an empty line still passes once, because the
                // loop runs while from is at most the size, and gives one blank row.
                const std::size_t end = std::min(line.find('\r', from), line.size());
                table::TableRow note;
                note.kind = table::RowKind::GroupHeader;
                note.caption = end == from ? " " : line.substr(from, end - from);
                t->addRow(std::move(note));
                from = end + 1;
            }
        // A pupil shows once per status (and per year, where the file's rows are by year).
        std::set<std::tuple<std::string, std::string, int>> shown;
        // -1 means that no status group is open, which also keeps the other two sections from
        // ending a group they never began.
        int openStatus = -1;
        for (const MatchedScoreRecord *r : members) {
            // Left empty, the year no longer separates rows. A pupil with status 2 in both 2013
            // and 2014 gets two rows from an Excel file but one, the first read, from a CTF export
            // file.
            const std::string yearKey = comparison && !source.allYears ? r->year : std::string();
            if (!shown.insert({r->upn, yearKey, r->status}).second) continue;
            // One cell per column, in the columns' order: 0 to 5 are the staged details, 6 to 10
            // those from TARLO. Outside the differing section the Year stays empty too, since one
            // row may stand for several years.
            std::vector<Cell> cells(11);
            cells[0] = Cell::text(r->upn);
            cells[2] = Cell::text(r->surname);
            cells[3] = Cell::text(r->forename);
            cells[4] = birthCell(r->dob);
            cells[5] = Cell::text(r->sex);
            if (comparison) {
                // The members are sorted by status, so a change closes the group before and opens
                // the next. The last group is closed after the loop, before the section that
                // contains it.
                if (r->status != openStatus) {
                    if (openStatus != -1) t->endGroup();
                    t->beginGroup(std::to_string(r->status), "Status = " + inconsistentFieldsLabel(r->status));
                    openStatus = r->status;
                }
                cells[1] = Cell::text(source.allYears ? std::string("All") : r->year);
                cells[6] = Cell::text(r->tarloUpn);
                cells[7] = Cell::text(r->tarloSurname);
                cells[8] = Cell::text(r->tarloForename);
                cells[9] = birthCell(r->tarloDob);
                cells[10] = Cell::text(r->tarloSex);
                // A detail and its counterpart lie five columns apart: Surname 2 and 7, Forename 3
                // and 8, DoB 4 and 9, Gender 5 and 10. UPN, at 0 and 6, does not fit this step,
                // and Year has no counterpart.
                const auto redPair = [&](std::size_t i, bool differ) {
                    if (!differ) return;
                    cells[i] = cells[i].coloured(table::kRed);
                    cells[i + 5] = cells[i + 5].coloured(table::kRed);
                };
                // As the matching counted them: names and sex without regard to case, dates of
                // birth as days.
                redPair(2, folded(r->surname) != folded(r->tarloSurname));
                redPair(3, folded(r->forename) != folded(r->tarloForename));
                redPair(4, !validation::sameBirthDate(r->dob, r->tarloDob));
                redPair(5, folded(r->sex) != folded(r->tarloSex));
            }
            t->addRow(std::move(cells));
        }
        if (openStatus != -1) t->endGroup();
        t->endGroup();
    }
    t->finish();
    return t;
}

TfmMatchPupilToScoresReport::TfmMatchPupilToScoresReport(MatchScoresReportRequest request,
                                                         const std::vector<MatchedScoreRecord> &records) {
    auto table = matchScoresTable(records, request);
    const std::string title = matchScoresReportTitle(request.source);
    const std::string sides = "Pupil information recorded in your " + request.source + " (left) and in TARLO (right)";
    reports::TableReportOptions o;
    // Both scopes carry the same line, so pages after the first also say which side is which.
    o.heading = {.systemTitle = request.fullSystemTitle, .title = title, .scope = sides, .continuationScope = sides};
    o.footer = request.footer;
    o.clock = request.clock;
    o.landscape = true;
    // Without records no section is begun and the table has no rows; this option asks for the
    // report to be printed all the same.
    o.printIfEmpty = true;
    form_ = std::make_unique<reports::TableReport>(std::move(table), std::move(o));
    form_->report().title = title;
}

}  // namespace tarlo::imports::assessment
