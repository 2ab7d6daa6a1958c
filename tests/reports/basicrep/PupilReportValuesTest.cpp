// The current-year progress report of the pupils the pupil browser chose (all pupils, and the
// pupils of Class 4A), run by name through the program's dispatcher over the small school of
// GroupReportWorld.h: a page per pupil in the browser's order, and on each page every aspect's
// line worked out here from the codes (last summer's result, the current result, progress to date,
// this summer's target, the progress still needed, the target progress for the year; for Reading,
// whose spread is known in both years, the progress that keeps last summer's place between the
// percentiles), read back from the saved PDF.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/modules/TdmPupilData.h"
#include "progress/ProgressContext.h"
#include "progress/ProgressTable.h"
#include "progress/TfmCurrentPupilTargetRep.h"
#include "progress/TfmPupilRep.h"
#include "reports/document/RowSource.h"
#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

// Reading's fitted percentiles (5th, 25th, 50th, 75th, 95th) in year group 4 (last summer, added
// here) and year group 5 (the SYN tree's own).
constexpr double kReading4[5] = {1, 4, 6, 8, 11}, kReading5[5] = {6, 8, 10, 12, 14};

// The score now that holds last summer's place in the spread: the same fraction of the way
// between the same two percentiles.
double expectedScore(double last) {
    int band = 0;
    while (band < 3 && last >= kReading4[band + 1]) ++band;
    const double fraction = (last - kReading4[band]) / (kReading4[band + 1] - kReading4[band]);
    return kReading5[band] + (kReading5[band + 1] - kReading5[band]) * fraction;
}

TEST(PupilReportValues, CurrentYearProgressOfEachChosenPupilAsWorkedOut) {
    const std::vector<Pupil> all = pupils();
    SynExtras extras;
    extras.fitted.push_back({"READING", 4, kReading4[0], kReading4[1], kReading4[2], kReading4[3], kReading4[4], 6, 3});
    for (const char *onlyClass : {(const char *)nullptr, "4A"}) {
        SCOPED_TRACE(onlyClass ? onlyClass : "all");
        GroupReportWorld w(synPupils(all), extras);
        core::AppContext &ctx = w.t.ctx;
        w.dispatcher().registerForm<PupilReportRequest>("TfmCurrentPupilTargetRep", [&w, &ctx](const PupilReportRequest &r) {
            auto form = std::make_shared<progress::TfmCurrentPupilTargetRep>(progress::contextReportRequest(
                progress::progressParts(ctx), progress::ProgressView::CurrentYear,
                std::make_unique<CursorRows>(ctx.dmPupilData.taMinus0), ctx.pupilSelection.BasisNeedChoice));
            return w.saving(r, [form]() -> Report & { return form->report(); }, {});
        });
        // The report tables as the program opens them, the browser's choice of pupils on the year.
        ContextReportTables tables(ctx, w.t.ui);
        ASSERT_TRUE(tables.open());
        core::TableComponent &year = ctx.dmPupilData.taMinus0;
        if (onlyClass) {
            year.setFilter(std::string("CLASS = '") + onlyClass + "'");
            year.first();
        }
        const std::vector<Printed> printed =
            w.printedBy([&] { w.dispatcher().RunNamedReport("CurrentPupilTargetReport", "", false, {}, "Preview"); },
                        std::string("current-progress-") + (onlyClass ? "class-4a" : "all"));
        tables.closeAll();
        ASSERT_EQ(printed.size(), 1u);
        const std::string pdf = outputFolder() + "/current-progress-" + (onlyClass ? "class-4a" : "all") + ".pdf";

        std::vector<const Pupil *> chosen;
        for (const Pupil &p : all)
            if (!onlyClass || std::string(p.cls) == onlyClass) chosen.push_back(&p);
        ASSERT_EQ(printed[0].pages.size(), chosen.size());
        const std::vector<progress::ProgressRow> rows = progress::progressRows(ctx.lookups.Subjects);
        for (std::size_t n = 0; n < chosen.size(); ++n) {
            const Pupil &p = *chosen[n];
            SCOPED_TRACE(p.name());
            const std::string page = std::to_string(n + 1);
            const std::string text =
                ::tarlo::test::runCommand("pdftotext -layout -f " + page + " -l " + page + " '" + pdf + "' - 2>/dev/null");
            EXPECT_NE(text.find(std::string("TARLO current-year progress report for ") + p.name() + " in class " + p.cls),
                      std::string::npos)
                << text.substr(0, 400);
            for (int i = 0; i < kAspects; ++i) {
                const auto row = std::find_if(rows.begin(), rows.end(),
                                              [&](const auto &r) { return r.key == kFields[std::size_t(i)].first; });
                ASSERT_NE(row, rows.end()) << kFields[std::size_t(i)].first;
                const int last = p.last[std::size_t(i)], now = p.result[std::size_t(i)], target = p.target[std::size_t(i)];
                auto change = [](int from, int to) { return from && to ? signedTwoDecimals(to - from) : std::string(); };
                // Each figure of progress stands between the two levels it joins.
                std::vector<std::string> line = {row->caption,      levelName(last),     change(last, now),
                                                 levelName(now),    change(now, target), levelName(target),
                                                 change(last, target)};
                // Reading's line ends with its expected progress; the other aspects have no spread
                // in year group 4 and print none.
                if (i == 0 && last) line.push_back(signedTwoDecimals(expectedScore(last) - last));
                std::string pattern = "\n *" + regexQuoted(line[0]);
                for (std::size_t c = 1; c < line.size(); ++c)
                    if (!line[c].empty()) pattern += " +" + regexQuoted(line[c]);
                EXPECT_TRUE(std::regex_search(text, std::regex(pattern + " *\n")))
                    << testing::PrintToString(line) << "\n" << text;
            }
        }
    }
}

}  // namespace
}  // namespace tarlo::reports::test
