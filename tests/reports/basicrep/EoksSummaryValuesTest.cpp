// Next summer's "End of Key Stage" target summary run from the group report window over pupils of
// Years 5, 6 and 8 whose year-ahead targets the test wrote: every count and percentage worked out
// here (an English or mathematics target is the average of the pupil's year-ahead targets in the
// subject's aspects; Level 4 is a score of 19, Level 5 of 22; whole per cent, rounded down; "N/A"
// of nobody), read back from the saved PDF, for all pupils and for one class (the window offers no
// grouping for it).

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "progress/ProgressContext.h"
#include "progress/TfmEoksTargetSummary.h"
#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

struct Targeted {
    const char *surname, *cls;
    int yearGroup;
    std::array<int, 4> english, maths;  // year-ahead target codes of the four aspects of each (0: none)
};
// SYN's code n scores n.
const Targeted kPupils[] = {
    {"Able", "4A", 5, {19, 19, 19, 19}, {18, 18, 0, 0}},  // English on Level 4 exactly
    {"Bell", "4A", 5, {20, 18, 0, 0}, {0, 0, 0, 0}},       // averages 19; no mathematics target
    {"Cole", "4B", 5, {17, 0, 0, 0}, {25, 0, 0, 0}},
    {"Dunn", "4A", 8, {22, 0, 0, 0}, {21, 22, 0, 0}},      // English on Level 5; mathematics 21.5
    {"Eade", "4B", 8, {0, 0, 0, 0}, {0, 0, 0, 0}},         // in the cohort without targets
    {"Finn", "4A", 6, {30, 30, 30, 30}, {30, 30, 30, 30}},  // another year: not counted
};

double average(const std::array<int, 4> &codes) {
    double sum = 0;
    int n = 0;
    for (int c : codes)
        if (c) sum += c, ++n;
    return n ? sum / n : 0;
}

std::string percentage(int hits, int of) { return of ? std::to_string(hits * 100 / of) : "N/A"; }

TEST(EoksSummaryValues, CountsAndSharesOfEachKeyStageAsWorkedOut) {
    std::vector<SynPupil> records;
    for (const Targeted &t : kPupils) {
        SynPupil p;
        p.surname = t.surname, p.forename = "Al", p.cls = t.cls, p.sex = "F";
        p.yearGroup = t.yearGroup;
        for (int i = 0; i < 4; ++i) {
            if (t.english[std::size_t(i)]) p.codes[0][std::string(kFields[std::size_t(i)].second) + "_T2"] = t.english[std::size_t(i)];
            if (t.maths[std::size_t(i)]) p.codes[0][std::string(kFields[std::size_t(4 + i)].second) + "_T2"] = t.maths[std::size_t(i)];
        }
        records.push_back(p);
    }
    for (const Scope &s : windowScopes()) {
        if (s.byClass || s.bySex) continue;
        SCOPED_TRACE(s.name);
        GroupReportWorld w(records);
        w.dispatcher().registerForm<GroupFormRequest>("TfmEoksTargetSummary", [&w](const GroupFormRequest &r) {
            progress::EoksReportRequest q = progress::eoksRequest(progress::progressParts(w.t.ctx));
            q.clock = [] { return kPrintedAt; };
            auto form = std::make_shared<progress::TfmEoksTargetSummary>(std::move(q));
            return w.saving(r, [form]() -> Report & { return form->report(); },
                            [form]() -> const table::ReportTable & { return form->table(); });
        });
        const std::vector<Printed> printed = w.fromWindow(26, s, std::string("eoks-summary-") + s.name);
        ASSERT_EQ(printed.size(), 1u) << (w.t.ui.messages().empty() ? "" : w.t.ui.lastMessage().text);
        const std::string &text = printed[0].text;

        std::vector<std::vector<std::string>> want;
        for (const auto &[stage, yearGroup, threshold, level] :
             {std::tuple{2, 5, 19.0, 4}, std::tuple{3, 8, 22.0, 5}}) {
            int cohort = 0, english = 0, englishHits = 0, maths = 0, mathsHits = 0;
            for (const Targeted &t : kPupils) {
                if (t.yearGroup != yearGroup || (s.onlyClass && std::string(t.cls) != s.onlyClass)) continue;
                ++cohort;
                if (const double e = average(t.english)) ++english, englishHits += e >= threshold;
                if (const double m = average(t.maths)) ++maths, mathsHits += m >= threshold;
            }
            const std::string y = std::to_string(yearGroup), l = std::to_string(level);
            want.push_back({"Targets for Summer 2012 for End of Key Stage " + std::to_string(stage) + ": (NC Year " + y +
                            ", Autumn 2010)"});
            want.push_back({"Number of pupils in cohort (NC Year " + y + ", Autumn 2010)", std::to_string(cohort)});
            want.push_back({"Number of pupils in cohort with a target for English", std::to_string(english)});
            want.push_back({"Number of pupils in cohort with a target for Mathematics", std::to_string(maths)});
            want.push_back({"Percentage of pupils with a target for English targeted to attain NC Level " + l + " or above",
                            percentage(englishHits, english)});
            want.push_back({"Percentage of pupils with a target for Mathematics targeted to attain NC Level " + l +
                                " or above",
                            percentage(mathsHits, maths)});
        }
        std::vector<std::string> order;
        for (const auto &line : want) {
            EXPECT_TRUE(std::regex_search(text, onOneLine(line))) << testing::PrintToString(line) << " in:\n" << text;
            order.push_back(line[0]);
        }
        // The Key Stage 3 block's lines repeat the Key Stage 2 block's captions: each in its block.
        expectInOrder(text, order, "eoks-summary");
        EXPECT_NE(text.find("TARLO End of Key Stage target summary"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tarlo::reports::test
