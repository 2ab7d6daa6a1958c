// "TARLO needs differ from needs on school MIS" run from the group report window over the small
// school of GroupReportWorld.h whose census needs and TARLO needs the test sets: which pupils the
// report lists (the cases say why each is listed or not), in which groups and order, and each
// listed pupil's line as the table holds it and as the saved PDF prints it, for everyone,
// grouped by class, boys and girls apart and for one class only.

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/reports/basicrep/GroupReportWorld.h"

namespace tarlo::reports::test {
namespace {

struct Needs {
    const char *surname;
    std::array<const char *, 3> census;  // PLASCNEED1..3
    std::array<const char *, 3> tarlo;   // LEARN_DIFF, OTHERNEED1, OTHERNEED2
    bool listed;
};

// One pupil a case of how the census needs give the needs TARLO should hold.
const Needs kNeeds[] = {
    // The same three needs in their places: not listed.
    {"Able", {"SLD", "ASD", "VI"}, {"SLD", "ASD", "VI"}, false},
    // No learning difficulty in the census reads as "None", as TARLO records a pupil without one.
    {"Bell", {"ASD", "", ""}, {"None", "ASD", "None"}, false},
    // The first learning difficulty wins; a second one is not taken for an other need.
    {"Cole", {"PMLD", "MLD", ""}, {"PMLD", "None", "None"}, false},
    // A learning difficulty other than the census's.
    {"Dunn", {"MLD", "", ""}, {"SLD", "None", "None"}, true},
    // A code in neither list is passed over; a blank learning difficulty is not the "None" the census
    // gives.
    {"Eade", {"OLD", "HI", ""}, {"", "HI", "None"}, true},
};

TEST(CategoryChangeReport, ListsThePupilsWhoseNeedsDifferFromTheCensusInEveryScope) {
    const std::vector<Pupil> all = pupils();
    std::vector<SynPupil> records = synPupils(all);
    for (SynPupil &r : records)
        for (const Needs &n : kNeeds)
            if (r.surname == n.surname) {
                r.census1 = n.census[0], r.census2 = n.census[1], r.census3 = n.census[2];
                r.learnDiff = n.tarlo[0], r.otherNeed1 = n.tarlo[1], r.otherNeed2 = n.tarlo[2];
            }
    auto needsOf = [](const Pupil &p) -> const Needs & {
        for (const Needs &n : kNeeds)
            if (std::string(n.surname) == p.surname) return n;
        throw std::runtime_error(p.surname);
    };
    for (const Scope &s : windowScopes()) {
        SCOPED_TRACE(s.name);
        GroupReportWorld w(records);
        const std::string pdfName = std::string("category-change-") + s.name;
        const std::vector<Printed> printed = w.fromWindow(2, s, pdfName);
        ASSERT_EQ(printed.size(), 1u) << (w.t.ui.messages().empty() ? "" : w.t.ui.lastMessage().text);
        const Printed &out = printed[0];
        EXPECT_EQ(out.name, "CategoryChangeReport");

        // Each group's listed pupils in order, and their lines.
        std::vector<std::vector<std::string>> want;
        std::vector<std::string> groupsWanted, order;
        for (const auto &group : groupsOf(s, all)) {
            bool any = false;
            for (const Pupil *p : group) {
                const Needs &n = needsOf(*p);
                if (!n.listed) continue;
                if (!any) order.push_back(groupHeading(s, *p));
                order.push_back(p->name());
                any = true;
                want.push_back({p->name(), "", n.census[0], n.census[1], n.census[2], n.tarlo[0], n.tarlo[1],
                                n.tarlo[2], "Y05", p->cls});
            }
            if (any && s.byClass) groupsWanted.push_back(group.front()->cls);
            if (any && s.bySex) groupsWanted.push_back(std::string(group.front()->sex) == "F" ? "Girls" : "Boys");
        }
        std::vector<std::vector<std::string>> got;
        std::vector<std::string> groupsGot;
        for (const table::TableRow &row : out.table.rows()) {
            if (row.kind == table::RowKind::GroupHeader && !row.caption.empty()) groupsGot.push_back(row.caption);
            if (row.kind != table::RowKind::Detail) continue;
            std::vector<std::string> line;
            for (std::size_t c = 0; c < out.table.columns.size(); ++c) line.push_back(row.cell(c).display());
            got.push_back(line);
        }
        EXPECT_EQ(got, want);
        // A group heading names its class or sex.
        ASSERT_EQ(groupsGot.size(), groupsWanted.size()) << testing::PrintToString(groupsGot);
        for (std::size_t i = 0; i < groupsGot.size(); ++i)
            EXPECT_NE(groupsGot[i].find(groupsWanted[i]), std::string::npos) << groupsGot[i];

        for (const std::vector<std::string> &line : want)
            EXPECT_TRUE(std::regex_search(out.text, onOneLine(line))) << line[0] << " in " << pdfName << ":\n"
                                                                      << out.text;
        expectInOrder(out.text, order, pdfName);
        for (const Needs &n : kNeeds)
            if (!n.listed) {
                EXPECT_EQ(out.text.find(n.surname), std::string::npos) << n.surname;
            }
        // The title, over two lines on the portrait page.
        EXPECT_TRUE(std::regex_search(out.text, std::regex("Pupils whose TARLO needs differ from categories of need "
                                                           "recorded in your\\s+school MIS")))
            << out.text.substr(0, 600);
        EXPECT_NE(out.text.find(s.filterText), std::string::npos) << out.text.substr(0, 600);
    }
}

}  // namespace
}  // namespace tarlo::reports::test
