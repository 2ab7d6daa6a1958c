// The pupil progress reports of the pupils the pupil browser chose (all pupils, and the pupils of
// Class 4A), run by name through the program's dispatcher over the small school of
// GroupReportWorld.h: a page per pupil in the browser's order, and on each page every aspect's
// line worked out here from the codes and read back from the saved PDF: the current-year report,
// the 'end of year' report and the target vs actual report (levels, progress between them, targets
// met, and for Reading, whose spreads are known, the expected progress that keeps a score's place
// between the fitted percentiles).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/modules/TdmPupilData.h"
#include "progress/ProgressContext.h"
#include "progress/ProgressTable.h"
#include "progress/TfmCurrentPupilTargetRep.h"
#include "progress/TfmPupilRep.h"
#include "progress/TfmPupilTargetRep.h"
#include "reports/defs/BasicRepTables.h"
#include "reports/document/RowSource.h"
#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

// Reading's fitted spreads (5th, 25th, 50th, 75th, 95th percentile, mean, deviation) in year
// groups 4 (added here), 5 and 6 (the SYN tree's own).
struct Spread {
    double pct[5], mean, sd;
};
const Spread kReading4{{1, 4, 6, 8, 11}, 6, 3}, kReading5{{6, 8, 10, 12, 14}, 10, 2}, kReading6{{8, 11, 14, 17, 20}, 14, 3};

// The expected progress over a year from a score: the score a year on that holds the same place
// between the same two percentiles, less the score; "OOR" when the score's percentile (of its
// year's normal spread, to the nearest whole) is below 3 or above 97.
std::optional<double> expectedScore(double score, const Spread &from, const Spread &to) {
    const double percentile = 0.5 * std::erfc(-(score - from.mean) / (from.sd * std::sqrt(2.0))) * 100;
    const double whole = std::floor(percentile + 0.5);
    if (whole < 3 || whole > 97) return std::nullopt;
    int band = 0;
    while (band < 3 && score >= from.pct[band + 1]) ++band;
    const double fraction = (score - from.pct[band]) / (from.pct[band + 1] - from.pct[band]);
    return to.pct[band] + (to.pct[band + 1] - to.pct[band]) * fraction;
}

std::string expectedProgress(double score, const Spread &from, const Spread &to) {
    const std::optional<double> e = expectedScore(score, from, to);
    return e ? signedTwoDecimals(*e - score) : "OOR";
}

std::string change(int from, int to) { return from && to ? signedTwoDecimals(to - from) : std::string(); }

struct PupilReportCase {
    const char *report, *formClass, *file;
    progress::ProgressView view;
    std::function<std::string(const Pupil &)> heading;
    // An aspect's line after its caption, as worked out from the pupil's codes.
    std::function<std::vector<std::string>(const Pupil &, int aspect)> line;
};

std::vector<PupilReportCase> pupilReportCases() {
    return {
        // Last summer's result, progress to date, the current result, the progress still needed,
        // this summer's target, the target progress for the year; Reading's line ends with the
        // expected progress from last summer's result (the other aspects have no spread in year
        // group 4 and print none). Each figure of progress stands between the levels it joins.
        {"CurrentPupilTargetReport", "TfmCurrentPupilTargetRep", "current-progress", progress::ProgressView::CurrentYear,
         [](const Pupil &p) { return "TARLO current-year progress report for " + p.name() + " in class " + p.cls; },
         [](const Pupil &p, int i) {
             const int last = p.last[std::size_t(i)], now = p.result[std::size_t(i)], target = p.target[std::size_t(i)];
             std::vector<std::string> line = {levelName(last),     change(last, now), levelName(now),
                                              change(now, target), levelName(target), change(last, target)};
             if (i == 0 && last) line.push_back(expectedProgress(last, kReading4, kReading5));
             return line;
         }},
        // Two summers ago (nothing: the tree holds no results then), last summer's result, the
        // target progress and the expected progress to this summer, this summer's target, the
        // target progress and the expected progress to next summer, next summer's target; the
        // expected progress only for Reading, whose spreads are known.
        {"IndividualPupilPLevelReport", "TfmPupilRep", "end-of-year-progress", progress::ProgressView::Results,
         [](const Pupil &p) {
             return std::string("TARLO 'end of year' progress report for ") + p.forename + " " + p.surname + " in class " +
                    p.cls;
         },
         [](const Pupil &p, int i) {
             const int last = p.last[std::size_t(i)], target = p.target[std::size_t(i)],
                       ahead = p.yearAhead[std::size_t(i)];
             const bool reading = i == 0;
             return std::vector<std::string>{levelName(last),
                                              change(last, target),
                                              reading && last ? expectedProgress(last, kReading4, kReading5) : "",
                                              levelName(target),
                                              change(target, ahead),
                                              reading && target ? expectedProgress(target, kReading5, kReading6) : "",
                                              levelName(ahead)};
         }},
        // Last summer's result, this summer's target, the current result, the target met (a tick)
        // or the difference, the target progress, the actual progress; for Reading the expected
        // progress and how far the result stands from the expected score.
        {"IndividualPupilTargetReport", "TfmPupilTargetRep", "target-vs-actual", progress::ProgressView::Targets,
         [](const Pupil &p) {
             return std::string("TARLO target vs actual progress report for ") + p.forename + " " + p.surname +
                    " in class " + p.cls;
         },
         [](const Pupil &p, int i) {
             const int last = p.last[std::size_t(i)], target = p.target[std::size_t(i)], now = p.result[std::size_t(i)];
             std::vector<std::string> line = {levelName(last),     levelName(target),
                                              levelName(now),      target && now && target == now ? kBasicRepTick
                                                                                                  : change(target, now),
                                              change(last, target), change(last, now)};
             if (i == 0 && last) {
                 const std::optional<double> e = expectedScore(last, kReading4, kReading5);
                 line.push_back(e ? signedTwoDecimals(*e - last) : "OOR");
                 if (e && now) line.push_back(signedTwoDecimals(now - *e));
             }
             return line;
         }},
    };
}

TEST(PupilReportValues, EachChosenPupilsPageAsWorkedOut) {
    const std::vector<Pupil> all = pupils();
    SynExtras extras;
    extras.fitted.push_back({"READING", 4, 1, 4, 6, 8, 11, kReading4.mean, kReading4.sd});
    for (const PupilReportCase &c : pupilReportCases()) {
        for (const char *onlyClass : {(const char *)nullptr, "4A"}) {
            SCOPED_TRACE(std::string(c.report) + " " + (onlyClass ? onlyClass : "all"));
            GroupReportWorld w(synPupils(all), extras);
            core::AppContext &ctx = w.t.ctx;
            w.dispatcher().registerForm<PupilReportRequest>(c.formClass, [&w, &ctx, &c](const PupilReportRequest &r) {
                auto request = progress::contextReportRequest(progress::progressParts(ctx), c.view,
                                                              std::make_unique<CursorRows>(ctx.dmPupilData.taMinus0),
                                                              r.group.basisNeed);
                if (c.view == progress::ProgressView::CurrentYear) {
                    auto form = std::make_shared<progress::TfmCurrentPupilTargetRep>(std::move(request));
                    return w.saving(r, [form]() -> Report & { return form->report(); }, {});
                }
                if (c.view == progress::ProgressView::Targets) {
                    auto form = std::make_shared<progress::TfmPupilTargetRep>(std::move(request));
                    return w.saving(r, [form]() -> Report & { return form->report(); }, {});
                }
                auto form = std::make_shared<progress::TfmPupilRep>(std::move(request));
                return w.saving(r, [form]() -> Report & { return form->report(); }, {});
            });
            // The report tables as the program opens them, the browser's choice of pupils on the year.
            ContextReportTables tables(reportTableParts(ctx), w.t.ui);
            ASSERT_TRUE(tables.open());
            core::TableComponent &year = ctx.dmPupilData.taMinus0;
            if (onlyClass) {
                year.setFilter(std::string("CLASS = '") + onlyClass + "'");
                year.first();
            }
            const std::string name = std::string(c.file) + "-" + (onlyClass ? "class-4a" : "all");
            const std::vector<Printed> printed = w.printedBy(
                [&] { w.dispatcher().RunNamedReport(c.report, "", false, {.basisNeed = "Ignore"}, "Preview"); }, name);
            tables.closeAll();
            ASSERT_EQ(printed.size(), 1u);
            const std::string pdf = outputFolder() + "/" + name + ".pdf";

            std::vector<const Pupil *> chosen;
            for (const Pupil &p : all)
                if (!onlyClass || std::string(p.cls) == onlyClass) chosen.push_back(&p);
            ASSERT_EQ(printed[0].pages.size(), chosen.size());
            const std::vector<progress::ProgressRow> rows = progress::progressRows(ctx.lookups.Subjects);
            for (std::size_t n = 0; n < chosen.size(); ++n) {
                const Pupil &p = *chosen[n];
                SCOPED_TRACE(p.name());
                const std::string page = std::to_string(n + 1);
                const std::string text = ::tarlo::test::runCommand("pdftotext -layout -f " + page + " -l " + page + " '" +
                                                                   pdf + "' - 2>/dev/null");
                EXPECT_NE(text.find(c.heading(p)), std::string::npos) << text.substr(0, 400);
                for (int i = 0; i < kAspects; ++i) {
                    const auto row = std::find_if(rows.begin(), rows.end(),
                                                  [&](const auto &r) { return r.key == kFields[std::size_t(i)].first; });
                    ASSERT_NE(row, rows.end()) << kFields[std::size_t(i)].first;
                    const std::vector<std::string> line = c.line(p, i);
                    std::string pattern = "\n *" + regexQuoted(row->caption);
                    for (const std::string &cell : line)
                        if (!cell.empty()) pattern += " +" + regexQuoted(cell);
                    EXPECT_TRUE(std::regex_search(text, std::regex(pattern + " *\n")))
                        << row->caption << " " << testing::PrintToString(line) << "\n" << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarlo::reports::test
