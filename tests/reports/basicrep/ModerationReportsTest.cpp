// The moderation reports of the group report window (the ranking of one aspect, the results above
// the 95th and below the 5th percentile) run from the window over the small school of
// GroupReportWorld.h: which pupils each prints, in which order, and every aspect cell, worked out
// here from the codes and percentile rows the test wrote; the table read cell by cell and the
// saved PDF read back line by line, for everyone, grouped by class, boys and girls apart and for
// one class only where the window offers the grouping.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/TableFields.h"
#include "core/modules/TableWriter.h"
#include "core/modules/TdmComparative.h"
#include "reports/defs/BasicRepTables.h"
#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

// Percentiles.dbf rows of year group 5 for every need ("ANY"): 5th and 95th percentile scores.
struct PercentileRow {
    int aspect;
    double pct5, pct95;
};
// Reading: Ann's 5 sits on the 5th percentile (not below it), Bo and Di are below, Cy and Ed
// above. Number: Cy's 7 sits on both (neither). Interacting: Di has no result there (nothing to
// print although no score is below 6). The other aspects have no row: nothing prints.
const PercentileRow kPercentiles[] = {{0, 5, 7}, {4, 7, 7}, {23, 6, 8}};

void writePercentiles(SynTree &t) {
    namespace F = fields::Percentiles;
    core::TableComponent &table = t.ctx.dmComparative.taPercentiles;
    const std::string path = table.filePath();
    table.close();
    core::TableWriter w(core::declarationOf<F::Table>(), path, "");
    for (const PercentileRow &r : kPercentiles) {
        w.set(F::MAIN_NEED, std::string("ANY"));
        w.set(F::SUBJECT, std::string(kFields[std::size_t(r.aspect)].first));
        w.set(F::YEAR, 5);
        w.set(F::PCT_5, r.pct5);
        w.set(F::PCT_95, r.pct95);
        w.append();
    }
    w.finish();
}

std::optional<PercentileRow> percentileOf(int aspect) {
    for (const PercentileRow &r : kPercentiles)
        if (r.aspect == aspect) return r;
    return std::nullopt;
}

struct Case {
    const char *report;
    int kind;
    // The aspect cell as worked out from the pupil's codes; a pupil prints when any cell does
    // (unless every pupil prints).
    std::function<std::string(const Pupil &, int aspect)> cell;
    bool everyPupil;
    // Ranked by this aspect's code, highest first, in place of the window's ordering.
    int rankedBy = -1;
    bool grouping = true;  // the window offers grouping for the report
    const char *title;
};

std::vector<Case> cases() {
    return {
        {"CurrentRankingReport", 8, [](const Pupil &p, int i) { return levelName(p.result[std::size_t(i)]); }, true, 0,
         false, "TARLO ranking report for 'Reading'"},
        {"95thPercentileReport", 9,
         [](const Pupil &p, int i) {
             const auto row = percentileOf(i);
             const int code = p.result[std::size_t(i)];
             return row && code && code > row->pct95 ? levelName(code) : std::string();
         },
         false, -1, true, "TARLO results exceeding 95th percentile report"},
        {"5thPercentileReport", 10,
         [](const Pupil &p, int i) {
             const auto row = percentileOf(i);
             const int code = p.result[std::size_t(i)];
             return row && code && code < row->pct5 ? levelName(code) : std::string();
         },
         false, -1, true, "TARLO results below 5th percentile report"},
    };
}

TEST(ModerationReports, EachPupilsCellsAsWorkedOutFromTheCodesAndPercentiles) {
    const std::vector<Pupil> all = pupils();
    for (const Case &c : cases()) {
        for (const Scope &s : windowScopes()) {
            if (!c.grouping && (s.byClass || s.bySex)) continue;
            SCOPED_TRACE(std::string(c.report) + " " + s.name);
            GroupReportWorld w(synPupils(all));
            writePercentiles(w.t);
            const std::string pdfName = std::string("moderation-") + c.report + "-" + s.name;
            const std::vector<Printed> printed = w.fromWindow(c.kind, s, pdfName);
            ASSERT_EQ(printed.size(), 1u) << (w.t.ui.messages().empty() ? "" : w.t.ui.lastMessage().text);
            const Printed &out = printed[0];
            EXPECT_EQ(out.name, c.report);

            // The pupils expected, group by group, in the order the report reads them.
            std::vector<std::vector<const Pupil *>> groups = groupsOf(s, all);
            if (c.rankedBy >= 0)
                for (auto &g : groups)
                    std::stable_sort(g.begin(), g.end(), [&](const Pupil *a, const Pupil *b) {
                        return a->result[std::size_t(c.rankedBy)] > b->result[std::size_t(c.rankedBy)];
                    });
            std::vector<std::vector<std::string>> want;
            std::vector<std::string> order;  // group headings and names
            for (const auto &g : groups) {
                bool headed = false;
                int rank = -1;
                for (const Pupil *p : g) {
                    std::vector<std::string> line = {p->name(), p->cls, "Y05"};
                    bool any = false;
                    for (int i = 0; i < kAspects; ++i) {
                        line.push_back(c.cell(*p, i));
                        any = any || !line.back().empty();
                    }
                    if (!any && !c.everyPupil) continue;
                    if (!headed) order.push_back(groupHeading(s, *p)), headed = true;
                    // The ranking heads each level of its aspect.
                    if (c.rankedBy >= 0 && p->result[std::size_t(c.rankedBy)] != rank) {
                        rank = p->result[std::size_t(c.rankedBy)];
                        order.push_back("Result for 'Reading': " + levelName(rank));
                    }
                    want.push_back(line);
                    order.push_back(p->name());
                }
            }
            ASSERT_FALSE(want.empty());

            std::vector<std::vector<std::string>> got;
            for (const table::TableRow &row : out.table.rows()) {
                if (row.kind != table::RowKind::Detail) continue;
                std::vector<std::string> line = {row.cell(plName).display(), row.cell(plClass).display(),
                                                 row.cell(plNcYear).display()};
                for (int i = 0; i < kAspects; ++i) line.push_back(row.cell(plFirstAspect + std::size_t(i)).display());
                got.push_back(line);
            }
            EXPECT_EQ(got, want);

            for (const std::vector<std::string> &line : want)
                EXPECT_TRUE(std::regex_search(out.text, onOneLine(line))) << line[0] << " in " << pdfName << ":\n"
                                                                          << out.text;
            // Each group under its heading, each pupil once, in the order worked out.
            expectInOrder(out.text, order, pdfName);
            for (const Pupil &p : all) {
                const bool listed = std::any_of(want.begin(), want.end(), [&](const auto &l) { return l[0] == p.name(); });
                if (!listed) {
                    EXPECT_EQ(out.text.find(p.name()), std::string::npos) << p.name();
                }
            }
            EXPECT_NE(out.text.find(c.title), std::string::npos) << out.text.substr(0, 600);
            EXPECT_NE(out.text.find(s.filterText), std::string::npos) << out.text.substr(0, 600);
        }
    }
}

}  // namespace
}  // namespace tarlo::reports::test
