// The target vs actual analyses (by the aspects of one subject group, and by the seven subject
// groups' averages) and the data validation layouts over a small SYN school whose every figure the test works out itself from the
// codes it wrote: the table read cell by cell, then the report saved to PDF and read back by
// pdftotext, ungrouped, grouped by class, boys and girls apart, and for one class only (pictures
// of page 1 in test-output/reports).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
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
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "TarloTestPaths.h"

namespace tarlo::reports::test {
namespace {

namespace fs = std::filesystem;
using analysis::test::SynPupil;
using analysis::test::SynTree;
using analysis::test::synLevelName;

constexpr int kAspects = 26;
// The shipped aspects in their order: result field and target prefix.
const std::array<std::pair<const char *, const char *>, kAspects> kFields = {{
    {"READING", "READ"},      {"WRITING", "WRITE"},   {"SPEAKING", "SPEAK"},   {"LISTENING", "LISTEN"},
    {"NUMBER", "NUMBER"},     {"USING", "USING"},     {"SHAPE", "SHAPE"},      {"DATA", "DATA"},
    {"SCIENQRY", "SCIENQ"},   {"LIFEPROC", "LIFE"},   {"MATERIALS", "MATLS"},  {"PHYSPROC", "PHYS"},
    {"ART", "ART"},           {"CITIZEN", "CITZN"},   {"DESIGN", "DESIGN"},    {"GEOGRAPHY", "GEOG"},
    {"HISTORY", "HIST"},      {"ICT", "ICT"},         {"MFL", "MFL"},          {"MUSIC", "MUSIC"},
    {"PE", "PE"},             {"PSHE", "PSHE"},       {"RE", "RE"},            {"INTERACT", "INTER"},
    {"INDEPEND", "INDEP"},    {"ATTENTION", "ATTEN"},
}};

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

// A pupil's codes by aspect: last year's result, this year's result and current-year target
// (0: none).
struct Pupil {
    const char *surname, *forename, *cls, *sex;
    std::array<int, kAspects> last{}, result{}, target{}, yearAhead{};
    std::string name() const { return std::string(surname) + ", " + forename; }
};

// Five pupils in two classes (names in class order): Ann meets every target; Bo misses most and
// falls back in every fifth aspect; Cy exceeds his and rises three points in every third; Di has
// no results this year in personal and social development and targets in every other aspect only;
// Ed has no targets and no record last year. Next summer's targets go up and down by turns.
std::vector<Pupil> pupils() {
    std::vector<Pupil> out;
    auto add = [&](Pupil p, auto last, auto result, auto target) {
        for (int i = 0; i < kAspects; ++i) {
            p.last[std::size_t(i)] = last(i);
            p.result[std::size_t(i)] = result(i);
            p.target[std::size_t(i)] = target(i);
            // Next summer's targets: up one, down one, up three or four by turns where there is a
            // target this summer.
            const int step[4] = {1, -1, 3, 4};
            p.yearAhead[std::size_t(i)] = target(i) ? target(i) + step[(i + int(out.size())) % 4] : 0;
        }
        out.push_back(p);
    };
    add({"Able", "Ann", "4B", "F"}, [](int i) { return 4 + i % 3; }, [](int i) { return 5 + i % 3; },
        [](int i) { return 5 + i % 3; });
    add({"Bell", "Bo", "4B", "M"}, [](int) { return 6; }, [](int i) { return i % 5 ? 6 + i % 2 : 4 + i % 2; },
        [](int) { return 7; });
    add({"Cole", "Cy", "4A", "M"}, [](int i) { return 5 + i % 4; }, [](int i) { return 7 + i % 4 + (i % 3 == 0); },
        [](int i) { return 6 + i % 4; });
    add({"Dunn", "Di", "4A", "F"}, [](int i) { return 3 + i % 5; }, [](int i) { return i >= 23 ? 0 : 4 + i % 5; },
        [](int i) { return i % 2 ? 0 : 5 + i % 3; });
    add({"Eade", "Ed", "4A", "M"}, [](int) { return 0; }, [](int i) { return 8 + i % 2; }, [](int) { return 0; });
    return out;
}

std::vector<SynPupil> synPupils(const std::vector<Pupil> &records) {
    std::vector<SynPupil> out;
    for (const Pupil &p : records) {
        SynPupil s;
        s.surname = p.surname;
        s.forename = p.forename;
        s.cls = p.cls;
        s.sex = p.sex;
        s.yearGroup = 5;
        for (int i = 0; i < kAspects; ++i) {
            const auto [result, prefix] = kFields[std::size_t(i)];
            if (p.last[std::size_t(i)]) s.codes[1][result] = p.last[std::size_t(i)];
            if (p.result[std::size_t(i)]) s.codes[0][result] = p.result[std::size_t(i)];
            if (p.target[std::size_t(i)]) s.codes[0][std::string(prefix) + "_T1"] = p.target[std::size_t(i)];
            if (p.yearAhead[std::size_t(i)]) s.codes[0][std::string(prefix) + "_T2"] = p.yearAhead[std::size_t(i)];
        }
        out.push_back(s);
    }
    return out;
}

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

// Two decimals with a sign, a half away from nought; no change is "0.00".
std::string signedTwoDecimals(double v) {
    const double rounded = std::round(v * 100) / 100;
    if (rounded == 0) return "0.00";
    char b[32];
    std::snprintf(b, sizeof b, "%+.2f", rounded);
    return b;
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

// The pupils' records in the order the report reads them (the group report window's index puts
// them in order of sex, then of the grouping field).
struct Fixture {
    explicit Fixture(const std::vector<Pupil> &records) : t(synPupils(records)) {
        t.openForAnalysis("");
        t.ctx.targets.CurrentTargetsOn = t.ctx.targets.YearAheadTargetsOn = true;
    }
    std::unique_ptr<TfmBasicRep> form(const Layout &l, const GroupReportRequest &group) {
        BasicRepRequest r;
        r.name = l.name;
        r.parameter = l.parameter;
        fillBasicRepRequest(basicRepParts(t.ctx), group, r);
        return std::make_unique<TfmBasicRep>(basicRepParts(t.ctx), r, basicRepDataFor(basicRepParts(t.ctx), r, {}),
                                             BasicRepChecks{}, [] { return FooterTime{2011, 6, 1, 9, 30, 0}; });
    }
    SynTree t;
};

std::string outputFolder() {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    fs::create_directories(dir);
    return dir;
}

std::string savedPdf(TfmBasicRep &form, const std::string &name) {
    const std::string pdf = outputFolder() + "/" + name + ".pdf";
    fs::remove(pdf);
    {
        ReportLayout layout(form.report(), RenderTarget::File);
        EXPECT_TRUE(layout.start());
        PdfExporter().write(layout, pdf, {form.report().title, {}});
    }
    ::tarlo::test::runCommand("pdftoppm -png -r 80 -f 1 -l 1 '" + pdf + "' '" + outputFolder() + "/" + name + "'");
    return ::tarlo::test::pdfText(pdf);
}

// Cells printed one after another on one line, at least a blank apart.
std::regex onOneLine(const std::vector<std::string> &cells) {
    std::string pattern;
    for (const std::string &c : cells)
        if (!c.empty()) pattern += (pattern.empty() ? "(^|\\s)" : " +") + regexQuoted(c);
    return std::regex(pattern + "($|\\s)");
}

// The scopes a data manager reports on: everyone, grouped by class, boys and girls apart, and
// one class only (the caller filters the year table and names the filter).
struct Scope {
    const char *name;
    GroupReportRequest group;
    const char *filter;  // on the year table; empty: every pupil
    // The units of pupils that each close with a summary, and each unit's caption.
    std::vector<std::pair<std::string, std::vector<const char *>>> units;
};

std::vector<Scope> scopes() {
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

TEST(TargetAnalysis, EveryCellAndShareAsWorkedOutFromTheTables) {
    const std::vector<Pupil> all = pupils();
    auto pupilNamed = [&](const std::string &surname) -> const Pupil & {
        for (const Pupil &p : all)
            if (surname == p.surname) return p;
        throw std::runtime_error(surname);
    };
    for (const Layout &l : layouts()) {
        for (const Scope &s : scopes()) {
            const std::string trace = std::string(l.name) + " " + l.parameter + " " + s.name;
            SCOPED_TRACE(trace);
            std::vector<Pupil> records = all;
            if (s.group.groupBySex)
                std::stable_sort(records.begin(), records.end(),
                                 [](const Pupil &a, const Pupil &b) { return std::string(a.sex) < b.sex; });
            Fixture f(records);
            core::TableComponent &year = f.t.ctx.dmPupilData.taMinus0;
            if (*s.filter) {
                year.setFilter(s.filter);
                year.first();
            }
            auto form = f.form(l, s.group);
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
            const std::string text = savedPdf(*form, pdfName);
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
        for (const Scope &s : scopes()) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(l.kind ? int(*l.kind) : -1) + " " + s.name);
            std::vector<Pupil> records = all;
            if (s.group.groupBySex)
                std::stable_sort(records.begin(), records.end(),
                                 [](const Pupil &a, const Pupil &b) { return std::string(a.sex) < b.sex; });
            Fixture f(records);
            core::TableComponent &year = f.t.ctx.dmPupilData.taMinus0;
            if (*s.filter) {
                year.setFilter(s.filter);
                year.first();
            }
            BasicRepRequest r;
            r.name = l.name;
            r.targetKind = l.kind;
            GroupReportRequest group = s.group;
            group.progressKind = l.kind;
            fillBasicRepRequest(basicRepParts(f.t.ctx), group, r);
            TfmBasicRep form(basicRepParts(f.t.ctx), r, basicRepDataFor(basicRepParts(f.t.ctx), r, {}), BasicRepChecks{},
                             [] { return FooterTime{2011, 6, 1, 9, 30, 0}; });
            const table::ReportTable &t = form.table();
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
            const std::string text = savedPdf(form, pdfName);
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
        const char *year, *table;
        bool current;
    };
    const Year years[] = {{"2011", "taMinus0", true}, {"2010", "taMinus1", false}};
    const std::vector<Pupil> all = pupils();
    auto name = [](int code) { return code ? synLevelName(code) : std::string(); };
    for (const Year &y : years) {
        for (const Scope &s : scopes()) {
            SCOPED_TRACE(std::string(y.year) + " " + s.name);
            std::vector<Pupil> records = all;
            if (s.group.groupBySex)
                std::stable_sort(records.begin(), records.end(),
                                 [](const Pupil &a, const Pupil &b) { return std::string(a.sex) < b.sex; });
            Fixture f(records);
            core::TableComponent &year = f.t.ctx.dmPupilData.taMinus0;
            if (*s.filter) {
                year.setFilter(s.filter);
                year.first();
            }
            BasicRepRequest r;
            r.name = "DataReport";
            r.dataYear = y.year;
            fillBasicRepRequest(basicRepParts(f.t.ctx), s.group, r);
            TfmBasicRep form(basicRepParts(f.t.ctx), r, basicRepDataFor(basicRepParts(f.t.ctx), r, y.table),
                             BasicRepChecks{}, [] { return FooterTime{2011, 6, 1, 9, 30, 0}; });
            const table::ReportTable &t = form.table();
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

            const std::string pdfName = std::string("results-and-targets-") + y.year + "-" + s.name;
            const std::string text = savedPdf(form, pdfName);
            for (const std::vector<std::string> &line : want) {
                std::vector<std::string> shown = line;
                if (shown[0].empty()) shown.erase(shown.begin());
                EXPECT_TRUE(std::regex_search(text, onOneLine(shown))) << shown[0] << " in " << pdfName << ":\n" << text;
            }
            EXPECT_NE(text.find(s.group.filterText), std::string::npos) << text.substr(0, 600);
        }
    }
}

}  // namespace
}  // namespace tarlo::reports::test
