// The progress analysis report run from the group report window (its options dialog answered with
// Number from Summer 2007 to the current result, pupil by pupil) over six pupils of two classes
// whose Number results the test wrote: every figure of each pupil's line and of each group's
// summary worked out here from the codes and the fitted percentile rows of the SYN tree (the
// expected score keeps the start score's place in its year's spread; a percentile is where a
// score stands in its year's normal spread, out of range below 3 and from 98), read back from the
// saved PDF, for everyone, grouped by class, boys and girls apart and for one class only.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "reports/defs/MovementTable.h"
#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

struct Mover {
    const char *surname, *forename, *cls, *sex;
    int start, end;  // NUMBER codes in Summer 2007 (year group 2) and now (year group 6); 0: none
};
// Able rises far beyond expectation; Bell starts far above the spread; Case has no start; Dale
// ends below the 3rd percentile; Eyre beats her expected score by two points; Ford falls behind.
const Mover kMovers[] = {
    {"Able", "Ann", "4A", "F", 3, 14}, {"Bell", "Bo", "4A", "M", 13, 15}, {"Case", "Cy", "4A", "M", 0, 15},
    {"Dale", "Di", "4B", "F", 5, 6},   {"Eyre", "Em", "4B", "F", 4, 12},  {"Ford", "Fay", "4B", "M", 6, 7},
};

// The fitted spread of Number: mean and deviation in year group 2 and in year group 6.
constexpr double kMeanStart = 6, kSdStart = 2, kMeanEnd = 14, kSdEnd = 4;
constexpr int kLowThreshold = -5, kHighThreshold = 5;

int percentileOf(double score, double mean, double sd) {
    const double p = 0.5 * std::erfc(-(score - mean) / (sd * std::sqrt(2.0))) * 100;
    return int(std::floor(p + 0.5));
}

std::string points(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%+.2f", v);
    return b;
}

std::string share(int count, int of) { return of ? std::to_string((count * 200 + of) / (2 * of)) + "%" : ""; }

struct Worked {
    std::vector<std::string> line;
    char status;  // Z missing, X out of range, else comparable
    bool meets;   // the end score matches or exceeds the expected
    int change;
};

Worked worked(const Mover &m) {
    Worked w;
    auto level = [](int code) { return code ? synLevelName(code) : std::string(); };
    w.line = {std::string(m.surname) + ", " + m.forename, m.cls, "Y06", "", "", "", level(m.start), level(m.end)};
    const int p1 = percentileOf(m.start, kMeanStart, kSdStart), p2 = percentileOf(m.end, kMeanEnd, kSdEnd);
    auto outside = [](int p) { return p < 3 || p >= 98; };
    auto percentile = [&](int code, int p) { return !code ? "" : outside(p) ? "OOR" : std::to_string(p); };
    if (!m.start || !m.end) {
        // No comparison; the percentile of the result there is still shown.
        w.status = 'Z';
        w.line.insert(w.line.end(), 3, "");
        w.line.push_back(percentile(m.start, p1));
        w.line.push_back(percentile(m.end, p2));
        w.line.push_back("");
        return w;
    }
    const double expected = kMeanEnd + (m.start - kMeanStart) * kSdEnd / kSdStart;
    w.status = outside(p1) || outside(p2) ? 'X' : 'C';
    w.meets = m.end >= expected;
    w.change = p2 - p1;
    w.line.push_back(points(m.end - m.start));
    w.line.push_back(w.status == 'X' ? "" : points(expected - m.start));
    w.line.push_back(w.status == 'X' ? "" : points(m.end - expected));
    w.line.push_back(outside(p1) ? "OOR" : std::to_string(p1));
    w.line.push_back(outside(p2) ? "OOR" : std::to_string(p2));
    w.line.push_back(w.status == 'X' ? "" : (w.change > 0 ? "+" : "") + std::to_string(w.change));
    return w;
}

TEST(MovementReportValues, EachPupilsFiguresAndEachGroupsSummaryAsWorkedOut) {
    std::vector<Pupil> all;
    std::vector<SynPupil> records;
    for (const Mover &m : kMovers) {
        all.push_back({m.surname, m.forename, m.cls, m.sex});
        SynPupil p;
        p.surname = m.surname, p.forename = m.forename, p.cls = m.cls, p.sex = m.sex;
        p.yearGroup = 6;
        if (m.start) p.codes[4]["NUMBER"] = m.start;
        if (m.end) p.codes[0]["NUMBER"] = m.end;
        records.push_back(p);
    }
    auto moverOf = [](const Pupil &p) -> const Mover & {
        for (const Mover &m : kMovers)
            if (std::string(m.surname) == p.surname) return m;
        throw std::runtime_error(p.surname);
    };
    for (const Scope &s : windowScopes()) {
        SCOPED_TRACE(s.name);
        GroupReportWorld w(records);
        w.movementChoices = [&](groupreport::MovementReportDialog &d) {
            for (std::size_t i = 0; i < d.years().size(); ++i)
                if (d.years()[i].offset == -4) d.YearComboChange(true, int(i));
            d.YearComboChange(false, w.t.ctx.years.HistoryYearCount);
            d.setGroupByComparisonBand(false);
            EXPECT_TRUE(d.bbReportClick());
        };
        const std::string pdfName = std::string("movement-values-") + s.name;
        const std::vector<Printed> printed = w.fromWindow(21, s, pdfName, [](groupreport::RepSpec &window) {
            const auto &nodes = window.subjectNodes();
            for (std::size_t i = 0; i < nodes.size(); ++i)
                if (nodes[i].text == "Number") window.cbSubjectSelectionChange(int(i));
        });
        ASSERT_EQ(printed.size(), 1u) << (w.t.ui.messages().empty() ? "" : w.t.ui.lastMessage().text);
        const Printed &out = printed[0];
        EXPECT_EQ(out.name, "MovementReport");
        EXPECT_EQ(out.subject, "NUMBER");

        std::vector<std::vector<std::string>> want;
        std::vector<std::string> order;
        // Boys and girls apart are the report's "Gender" groups, named and ordered by their names.
        auto groups = groupsOf(s, all);
        auto sexName = [](const Pupil *p) { return std::string(p->sex) == "F" ? "Girls" : "Boys"; };
        if (s.bySex)
            std::sort(groups.begin(), groups.end(),
                      [&](const auto &a, const auto &b) { return std::string(sexName(a.front())) < sexName(b.front()); });
        for (const auto &group : groups) {
            const bool grouped = s.byClass || s.bySex;
            const std::string caption = s.byClass  ? std::string("Class: ") + group.front()->cls
                                        : s.bySex  ? std::string("Gender: ") + sexName(group.front())
                                                   : "No grouping";
            order.push_back(caption);
            int missing = 0, outOfRange = 0, comparable = 0, meets = 0, below = 0, above = 0, within = 0, under = 0;
            for (const Pupil *p : group) {
                const Worked wk = worked(moverOf(*p));
                want.push_back(wk.line);
                order.push_back(p->name());
                if (wk.status == 'Z') {
                    ++missing;
                } else if (wk.status == 'X') {
                    ++outOfRange;
                } else {
                    ++comparable;
                    ++(wk.meets ? meets : below);
                    ++(wk.change > kHighThreshold ? above : wk.change < kLowThreshold ? under : within);
                }
            }
            order.push_back("Summary for " + (grouped ? caption.substr(0, caption.find(':')) + " " +
                                                            caption.substr(caption.find(": ") + 2)
                                                      : std::string(s.onlyClass ? "Class 4A" : "All pupils")));
            const std::vector<std::vector<std::string>> summary = {
                {"Number of pupils in group", std::to_string(group.size())},
                {"Pupils missing specific start and/or end result", std::to_string(missing)},
                {"Pupils with one or more results out of range", std::to_string(outOfRange)},
                {"Pupils for whom TARLO comparison possible", std::to_string(comparable)},
                {"Actual progress matches or exceeds expectations", std::to_string(meets), share(meets, comparable)},
                {"Actual progress is below expectations", std::to_string(below), share(below, comparable)},
                {"Percentile change above high threshold", std::to_string(above), share(above, comparable)},
                {"Percentile change within thresholds", std::to_string(within), share(within, comparable)},
                {"Percentile change below low threshold", std::to_string(under), share(under, comparable)},
            };
            for (const auto &line : summary) {
                order.push_back(line[0]);
                EXPECT_TRUE(std::regex_search(out.text, onOneLine(line)))
                    << testing::PrintToString(line) << " in " << pdfName << ":\n"
                    << out.text;
            }
        }
        // The pupils' lines as the table holds them and as the PDF prints them.
        std::vector<std::vector<std::string>> got;
        for (const table::TableRow &row : out.table.rows()) {
            if (row.kind != table::RowKind::Detail) continue;
            std::vector<std::string> line;
            for (std::size_t c = 0; c <= mcPercentileChange; ++c) line.push_back(row.cell(c).display());
            got.push_back(line);
        }
        EXPECT_EQ(got, want);
        for (const std::vector<std::string> &line : want)
            EXPECT_TRUE(std::regex_search(out.text, onOneLine(line))) << line[0] << " in " << pdfName << ":\n"
                                                                      << out.text;
        expectInOrder(out.text, order, pdfName);
        EXPECT_NE(out.text.find("Progress analysis report from Summer 2007 (Result) to Current 2011 (Result) for "
                                "'Number'"),
                  std::string::npos)
            << out.text.substr(0, 600);
        EXPECT_NE(out.text.find(std::string("for 'Number' for ") + (s.onlyClass ? "Class 4A" : "All pupils")),
                  std::string::npos)
            << out.text.substr(0, 600);
    }
}

}  // namespace
}  // namespace tarlo::reports::test
