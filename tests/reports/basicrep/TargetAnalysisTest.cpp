// The target vs actual analyses (by the aspects of one subject group, and by the seven subject
// groups' averages) and the data validation layouts over a small SYN school whose every figure the test works out itself from the
// codes it wrote: the table read cell by cell, then the report saved to PDF and read back by
// pdftotext, ungrouped, grouped by class, boys and girls apart, and for one class only (pictures
// of page 1 in test-output/reports).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reports/defs/BasicRepTables.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmBasicRep.h"
#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

// The seven subject groups of the shipped subject table: first and last aspect, and the scale
// their averages are named on.
struct Group {
    const char *heading;
    int low, high;
    bool ps;
};
const Group kGroups[7] = {{"Language and Literacy", 0, 3, false},
                          {"Mathematics", 4, 7, false},
                          {"Science", 8, 11, false},
                          {"Core subjects", 0, 11, false},
                          {"Foundation subjects", 12, 20, false},
                          {"Personal and Social Development", 23, 25, true},
                          {"Overall", 0, 25, false}};

// ---- what the report should print, worked out here

// The average of the non-zero codes of aspects low..high (SYN's score of code n is n); 0 when none.
std::pair<double, int> average(const std::array<int, kAspects> &codes, int low, int high) {
    double sum = 0;
    int count = 0;
    for (int i = low; i <= high; ++i)
        if (codes[std::size_t(i)]) sum += codes[std::size_t(i)], ++count;
    return {count ? sum / count : 0, count};
}

// The level an average reaches: the nearest point of the scale, a tie going up (SYN's full scale
// has points 1-36, its personal and social scale 1-16).
std::string levelOf(double score, bool ps) {
    if (score == 0) return {};
    const int top = ps ? 16 : 36;
    const int n = std::clamp(int(std::floor(score + 0.5)), 1, top);
    return synLevelName(n);
}

std::string share(int count, int total) {
    if (!total || !count) return {};
    return std::to_string((count * 200 + total) / (2 * total)) + "%";
}

enum Outcome { None, Achieving, Exceeding, NotMeeting };

// One subject column of a pupil's row: the three levels and the outcome.
struct Expected {
    std::array<std::string, 3> levels;  // last year's result, this year's target and result
    Outcome outcome = None;
    std::string shown;  // the tick or the signed difference
};

Expected subjectColumn(const Pupil &p, const Group &g) {
    Expected e;
    const auto [a0, c0] = average(p.last, g.low, g.high);
    const auto [t, ct] = average(p.target, g.low, g.high);
    const auto [a, c] = average(p.result, g.low, g.high);
    e.levels = {levelOf(a0, g.ps), levelOf(t, g.ps), levelOf(a, g.ps)};
    if (c != 0 && t != 0) {
        if (std::abs(a - t) < 0.01)
            e.outcome = Achieving, e.shown = kBasicRepTick;
        else
            e.outcome = a > t ? Exceeding : NotMeeting, e.shown = signedTwoDecimals(a - t);
    }
    return e;
}

Expected aspectColumn(const Pupil &p, int aspect) {
    Expected e;
    const int r0 = p.last[std::size_t(aspect)], t = p.target[std::size_t(aspect)], r = p.result[std::size_t(aspect)];
    auto name = [](int code) { return code ? synLevelName(code) : std::string(); };
    e.levels = {name(r0), name(t), name(r)};
    if (r && t) {
        if (r == t)
            e.outcome = Achieving, e.shown = kBasicRepTick;
        else
            e.outcome = t >= r ? NotMeeting : Exceeding, e.shown = signedTwoDecimals(r - t);
    }
    return e;
}

// A layout's subject columns: the seven groups, or the aspects of one group.
struct Layout {
    const char *name, *parameter;
    std::vector<std::string> headings;
    std::function<Expected(const Pupil &, std::size_t column)> column;
};

std::vector<Layout> layouts() {
    std::vector<std::string> groups;
    for (const Group &g : kGroups) groups.push_back(g.heading);
    return {
        {"SubjectTargetReport", "", groups, [](const Pupil &p, std::size_t k) { return subjectColumn(p, kGroups[k]); }},
        {"TargetReport", "MA", {"Number", "Using", "Shape", "Data"},
         [](const Pupil &p, std::size_t k) { return aspectColumn(p, 4 + int(k)); }},
        {"TargetReport", "PS", {"Interacting", "Independent", "Attention"},
         [](const Pupil &p, std::size_t k) { return aspectColumn(p, 23 + int(k)); }},
    };
}

// The shares of a unit of pupils, by column: achieving, exceeding, not meeting.
std::vector<std::array<std::string, 3>> shares(const Layout &l, const std::vector<Pupil> &unit) {
    std::vector<std::array<std::string, 3>> out;
    for (std::size_t k = 0; k < l.headings.size(); ++k) {
        std::array<int, 4> n{};
        for (const Pupil &p : unit) ++n[std::size_t(l.column(p, k).outcome)];
        const int total = n[Achieving] + n[Exceeding] + n[NotMeeting];
        out.push_back({share(n[Achieving], total), share(n[Exceeding], total), share(n[NotMeeting], total)});
    }
    return out;
}

// ---- the fixture

// The scopes a data manager reports on: everyone, grouped by class, boys and girls apart, and
// one class only (the fixture filters the year table and the request names the filter). These
// reports are made straight from the request over the year table, every pupil read.
struct DirectScope {
    const char *name;
    GroupReportRequest group;
    const char *filter;  // on the year table; empty: every pupil
    // The units of pupils that each close with a summary, and each unit's caption.
    std::vector<std::pair<std::string, std::vector<const char *>>> units;
};

std::vector<DirectScope> directScopes() {
    return {
        {"all", {.filterText = "for all pupils"}, "", {{"Summary:", {"Able", "Bell", "Cole", "Dunn", "Eade"}}}},
        {"by-class",
         {.filterText = "for all pupils", .groupField = "CLASS", .groupIndex = 1, .groupCaption = "Class"},
         "",
         {{"Summary for Class 4B:", {"Able", "Bell"}}, {"Summary for Class 4A:", {"Cole", "Dunn", "Eade"}}}},
        {"by-sex",
         {.filterText = "for all pupils", .groupBySex = true},
         "",
         {{"Summary:", {"Able", "Dunn"}}, {"Summary:", {"Bell", "Cole", "Eade"}}}},
        {"class-4a", {.filterText = "for Class 4A"}, "CLASS = '4A'", {{"Summary:", {"Cole", "Dunn", "Eade"}}}},
    };
}

// The pupils' records in the order the report reads them (the group report window's index puts
// them in order of sex, then of the grouping field), the year table filtered as the scope says.
struct Fixture {
    Fixture(const std::vector<Pupil> &all, const DirectScope &s) : t(synPupils(inReadingOrder(all, s))) {
        t.openForAnalysis("");
        t.ctx.targets.CurrentTargetsOn = t.ctx.targets.YearAheadTargetsOn = true;
        if (*s.filter) {
            core::TableComponent &year = t.ctx.dmPupilData.taMinus0;
            year.setFilter(s.filter);
            year.first();
        }
    }
    static std::vector<Pupil> inReadingOrder(std::vector<Pupil> records, const DirectScope &s) {
        if (s.group.groupBySex)
            std::stable_sort(records.begin(), records.end(),
                             [](const Pupil &a, const Pupil &b) { return std::string(a.sex) < b.sex; });
        return records;
    }
    // The report `name` for the scope's pupils; `fill` sets what the report takes beyond them.
    std::unique_ptr<TfmBasicRep> form(const std::string &name, const GroupReportRequest &group,
                                      const std::function<void(BasicRepRequest &)> &fill = {},
                                      const std::string &yearTable = {}) {
        BasicRepRequest r;
        r.name = name;
        if (fill) fill(r);
        fillBasicRepRequest(basicRepParts(t.ctx), group, r);
        return std::make_unique<TfmBasicRep>(basicRepParts(t.ctx), r,
                                             basicRepDataFor(basicRepParts(t.ctx), r, yearTable), BasicRepChecks{},
                                             [] { return kPrintedAt; });
    }
    SynTree t;
};

TEST(TargetAnalysis, EveryCellAndShareAsWorkedOutFromTheTables) {
    const std::vector<Pupil> all = pupils();
    auto pupilNamed = [&](const std::string &surname) -> const Pupil & { return test::pupilNamed(all, surname); };
    for (const Layout &l : layouts()) {
        for (const DirectScope &s : directScopes()) {
            const std::string trace = std::string(l.name) + " " + l.parameter + " " + s.name;
            SCOPED_TRACE(trace);
            Fixture f(all, s);
            auto form = f.form(l.name, s.group, [&](BasicRepRequest &r) { r.parameter = l.parameter; });
            const table::ReportTable &t = form->table();
            const std::size_t subjects = l.headings.size();
            ASSERT_EQ(t.columns.size(), tgFirstSubject + subjects * kTargetSubColumns);

            // The pupils' rows, cell by cell.
            std::vector<std::string> printed;
            for (const table::TableRow &row : t.rows())
                if (row.kind == table::RowKind::Detail) printed.push_back(row.cell(tgName).display());
            std::vector<std::string> listed;
            for (const auto &unit : s.units)
                for (const char *surname : unit.second) listed.push_back(pupilNamed(surname).name());
            std::vector<std::string> sortedPrinted = printed, sortedListed = listed;
            std::sort(sortedPrinted.begin(), sortedPrinted.end());
            std::sort(sortedListed.begin(), sortedListed.end());
            ASSERT_EQ(sortedPrinted, sortedListed);
            for (const table::TableRow &row : t.rows()) {
                if (row.kind != table::RowKind::Detail) continue;
                const Pupil &p = pupilNamed(row.cell(tgName).display().substr(0, 4));
                SCOPED_TRACE(p.name());
                EXPECT_EQ(row.cell(tgClass).display(), p.cls);
                EXPECT_EQ(row.cell(tgNcYear).display(), "Y05");
                for (std::size_t k = 0; k < subjects; ++k) {
                    const Expected e = l.column(p, k);
                    const std::size_t first = tgFirstSubject + k * kTargetSubColumns;
                    for (std::size_t v = 0; v < 3; ++v)
                        EXPECT_EQ(row.cell(first + v).display(), e.levels[v]) << l.headings[k] << " value " << v;
                    const table::Cell &outcome = row.cell(first + 3);
                    EXPECT_EQ(outcome.display(), e.shown) << l.headings[k];
                    if (e.outcome == Exceeding) EXPECT_EQ(outcome.style.colour, table::kGreen) << l.headings[k];
                    if (e.outcome == NotMeeting) EXPECT_EQ(outcome.style.colour, table::kRed) << l.headings[k];
                }
            }

            // Each unit's summary: its caption, then the shares of its pupils.
            std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>> summaries;
            for (std::size_t i = 0; i < t.rows().size(); ++i) {
                const table::TableRow &row = t.rows()[i];
                if (row.kind != table::RowKind::Summary || row.cell(tgName).display().rfind("Summary", 0) != 0) continue;
                ASSERT_LT(i + 3, t.rows().size());
                std::vector<std::array<std::string, 3>> got(subjects);
                for (std::size_t line = 0; line < 3; ++line)
                    for (std::size_t k = 0; k < subjects; ++k)
                        got[k][line] = t.rows()[i + 1 + line].cell(tgFirstSubject + k * kTargetSubColumns + 3).display();
                summaries.push_back({row.cell(tgName).display(), got});
            }
            std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>> expected;
            for (const auto &[caption, surnames] : s.units) {
                std::vector<Pupil> unit;
                for (const char *surname : surnames) unit.push_back(pupilNamed(surname));
                expected.push_back({caption, shares(l, unit)});
            }
            EXPECT_EQ(summaries, expected);

            // The saved PDF: each pupil's line holds the pupil's values in order, and each summary
            // line its shares.
            const std::string pdfName = "target-analysis-" + std::string(l.name) + l.parameter + "-" + s.name;
            const std::string text = savedPdf(form->report(), pdfName);
            ASSERT_FALSE(text.empty());
            for (const std::string &name : listed) {
                const Pupil &p = pupilNamed(name.substr(0, 4));
                std::vector<std::string> cells = {p.name(), p.cls, "Y05"};
                for (std::size_t k = 0; k < subjects; ++k) {
                    const Expected e = l.column(p, k);
                    cells.insert(cells.end(), e.levels.begin(), e.levels.end());
                    cells.push_back(e.shown);
                }
                EXPECT_TRUE(std::regex_search(text, onOneLine(cells))) << name << " in " << pdfName << ":\n" << text;
            }
            const char *words[3] = {"Achieving target:", "Exceeding target:", "Not meeting target:"};
            for (const auto &[caption, columns] : expected) {
                EXPECT_NE(text.find(caption), std::string::npos) << caption;
                for (std::size_t line = 0; line < 3; ++line) {
                    std::vector<std::string> cells;
                    for (std::size_t k = 0; k < subjects; ++k) {
                        cells.push_back(words[line]);
                        cells.push_back(columns[k][line]);
                    }
                    EXPECT_TRUE(std::regex_search(text, onOneLine(cells)))
                        << words[line] << " of " << caption << " in " << pdfName << ":\n" << text;
                }
            }
            // The title names the pupils reported on.
            EXPECT_NE(text.find(s.group.filterText), std::string::npos) << text.substr(0, 600);
        }
    }
}

// The data validation layouts and the target progress report: in each aspect's column the change
// in points between two of the pupil's codes (the progress report always; the validation layouts
// where their condition holds: lower as codes, or at least three points up), else nothing. The
// window's index keeps only the pupils with such a change; here every pupil is read, so that the
// empty cells are checked too.
TEST(TargetAnalysis, DataValidationLayoutsPrintEachChangeWorkedOutFromTheTables) {
    enum Code { Last, Result, Target, YearAhead };
    enum Shown { Always, Lower, ThreeUp };
    struct Layout {
        const char *name;
        std::optional<TargetProgressKind> kind;
        Code from, to;
        Shown when;
    };
    using K = TargetProgressKind;
    const Layout layouts[] = {
        {"NegativeMovement", {}, Last, Result, Lower},
        {"PositiveMovement", {}, Last, Result, ThreeUp},
        {"NegativeTargetThisYear", {}, Last, Target, Lower},
        {"PositiveTargetThisYear", {}, Last, Target, ThreeUp},
        {"NegativeTargetYearPlus2", {}, Target, YearAhead, Lower},
        {"PositiveTargetYearPlus2", {}, Target, YearAhead, ThreeUp},
        {"TargetProgressReport", K::LastYearResultToThisYearTarget, Last, Target, Always},
        {"TargetProgressReport", K::CurrentResultToThisYearTarget, Result, Target, Always},
        {"TargetProgressReport", K::ThisYearTargetToNextYearTarget, Target, YearAhead, Always},
        {"TargetProgressReport", K::CurrentResultToNextYearTarget, Result, YearAhead, Always},
    };
    const std::vector<Pupil> all = pupils();
    for (const Layout &l : layouts) {
        auto code = [](const Pupil &p, Code c, int i) {
            const std::size_t k = std::size_t(i);
            return c == Last ? p.last[k] : c == Result ? p.result[k] : c == Target ? p.target[k] : p.yearAhead[k];
        };
        auto expected = [&](const Pupil &p, int i) -> std::string {
            const int from = code(p, l.from, i), to = code(p, l.to, i);
            if (from <= 0 || to <= 0) return {};
            const bool shown = l.when == Always || (l.when == Lower ? to < from : to >= from + 3);
            return shown ? signedTwoDecimals(to - from) : std::string();
        };
        for (const DirectScope &s : directScopes()) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(l.kind ? int(*l.kind) : -1) + " " + s.name);
            Fixture f(all, s);
            GroupReportRequest group = s.group;
            group.progressKind = l.kind;
            const auto form = f.form(l.name, group, [&](BasicRepRequest &r) { r.targetKind = l.kind; });
            const table::ReportTable &t = form->table();
            ASSERT_EQ(t.columns.size(), plFirstAspect + std::size_t(kAspects));
            std::vector<std::string> listed;
            for (const auto &unit : s.units)
                for (const char *surname : unit.second) listed.push_back(surname);
            std::size_t rows = 0;
            std::vector<std::vector<std::string>> lines;
            for (const table::TableRow &row : t.rows()) {
                if (row.kind != table::RowKind::Detail) continue;
                ++rows;
                const std::string name = row.cell(plName).display();
                const auto p = std::find_if(all.begin(), all.end(), [&](const Pupil &q) { return q.name() == name; });
                ASSERT_NE(p, all.end()) << name;
                EXPECT_NE(std::find(listed.begin(), listed.end(), std::string(p->surname)), listed.end()) << name;
                std::vector<std::string> line = {name, p->cls, "Y05"};
                for (int i = 0; i < kAspects; ++i) {
                    const std::string want = expected(*p, i);
                    EXPECT_EQ(row.cell(plFirstAspect + std::size_t(i)).display(), want)
                        << name << " " << kFields[std::size_t(i)].first;
                    line.push_back(want);
                }
                lines.push_back(line);
            }
            EXPECT_EQ(rows, listed.size());
            const std::string pdfName = std::string("data-validation-") + l.name +
                                        (l.kind ? std::to_string(int(*l.kind)) : std::string()) + "-" + s.name;
            const std::string text = savedPdf(form->report(), pdfName);
            for (const std::vector<std::string> &line : lines)
                EXPECT_TRUE(std::regex_search(text, onOneLine(line))) << line[0] << " in " << pdfName << ":\n" << text;
            EXPECT_NE(text.find(s.group.filterText), std::string::npos) << text.substr(0, 600);
        }
    }
}

// The results and targets report of a year: each pupil's results in that year's table by level
// name, then a row of this summer's and one of next summer's targets held there (empty rows for a
// year whose table holds no targets).
TEST(TargetAnalysis, ResultsAndTargetsReportPrintsEachYearsLevels) {
    struct Year {
        const char *report, *year, *table;
        bool current;
        const char *title;
    };
    // The recording and checking sheets print the current year's values so, with the targets of
    // the program's year.
    const Year years[] = {{"DataReport", "2011", "taMinus0", true, "TARLO data report"},
                          {"DataReport", "2010", "taMinus1", false, "TARLO data report"},
                          {"ClassList", "2011", "", true, "TARLO data recording and checking sheets"}};
    const std::vector<Pupil> all = pupils();
    auto name = [](int code) { return code ? synLevelName(code) : std::string(); };
    for (const Year &y : years) {
        for (const DirectScope &s : directScopes()) {
            SCOPED_TRACE(std::string(y.report) + " " + y.year + " " + s.name);
            Fixture f(all, s);
            const auto form = f.form(
                y.report, s.group, [&](BasicRepRequest &r) { r.dataYear = core::Year::fromText(y.year).value(); },
                y.table);
            const table::ReportTable &t = form->table();
            ASSERT_EQ(t.columns.size(), plFirstAspect + std::size_t(kAspects));
            // The lines each pupil should print: results, this summer's targets, next summer's.
            std::vector<std::vector<std::string>> want;
            const int next = std::stoi(y.year) + 1;
            std::vector<std::string> order;
            for (const table::TableRow &row : t.rows())
                if (row.kind == table::RowKind::Detail && !row.cell(plName).display().empty())
                    order.push_back(row.cell(plName).display());
            std::vector<std::string> listed;
            for (const auto &unit : s.units)
                for (const char *surname : unit.second)
                    for (const Pupil &p : all)
                        if (surname == std::string(p.surname)) listed.push_back(p.name());
            EXPECT_EQ(order, listed);
            std::vector<std::vector<std::string>> got;
            for (const table::TableRow &row : t.rows()) {
                if (row.kind != table::RowKind::Detail) continue;
                std::vector<std::string> cells;
                for (std::size_t c = 0; c < t.columns.size(); ++c)
                    if (c == plName || c == plClass || c == plNcYear || c >= plFirstAspect) cells.push_back(row.cell(c).display());
                got.push_back(cells);
            }
            for (const std::string &n : listed) {
                const Pupil &p = *std::find_if(all.begin(), all.end(), [&](const Pupil &q) { return q.name() == n; });
                std::vector<std::string> results = {n, p.cls, "Y05"}, targets = {"", "Targets for Summer " + std::string(y.year), ""},
                                         ahead = {"", "Targets for Summer " + std::to_string(next), ""};
                for (int i = 0; i < kAspects; ++i) {
                    const std::size_t k = std::size_t(i);
                    results.push_back(name(y.current ? p.result[k] : p.last[k]));
                    targets.push_back(name(y.current ? p.target[k] : 0));
                    ahead.push_back(name(y.current ? p.yearAhead[k] : 0));
                }
                want.push_back(results);
                want.push_back(targets);
                want.push_back(ahead);
            }
            EXPECT_EQ(got, want);

            const std::string pdfName = std::string("results-and-targets-") + y.report + y.year + "-" + s.name;
            const std::string text = savedPdf(form->report(), pdfName);
            for (const std::vector<std::string> &line : want) {
                std::vector<std::string> shown = line;
                if (shown[0].empty()) shown.erase(shown.begin());
                EXPECT_TRUE(std::regex_search(text, onOneLine(shown))) << shown[0] << " in " << pdfName << ":\n" << text;
            }
            EXPECT_NE(text.find(y.title), std::string::npos) << text.substr(0, 600);
            EXPECT_NE(text.find(s.group.filterText), std::string::npos) << text.substr(0, 600);
        }
    }
}

}  // namespace
}  // namespace tarlo::reports::test
