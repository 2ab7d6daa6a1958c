// The percentile graph window's choices without its boxes: the need box as the installation's
// basis-need setting and choices make it, the subject chosen by its place (two entries of the
// subject tree may share a name), and a place outside the items choosing nothing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/PercentileOptions.h"

namespace tarlo::analysis::test {
namespace {

const std::vector<std::string> kSubjects{"English", "Reading", "Writing", "Mathematics", "Reading"};

TEST(PercentileOptions, NeedBoxFollowsTheInstallation) {
    const std::vector<std::string> four{"Default", "MLD", "SLD", "Ignore"};
    struct Case {
        const char *what;
        int setting;
        std::vector<std::string> choices;
        std::vector<std::string> items;
        std::string need;
        bool readOnly;
    };
    const Case cases[] = {
        {"needs not used", 0, four, {"Ignore"}, "Ignore", true},
        {"needs used: the first after Default", 1, four, four, "MLD", false},
        {"needs used, one choice only", 1, {"Ignore"}, {"Ignore"}, "Ignore", false},
        {"needs used, no choices", 2, {}, {"Ignore"}, "Ignore", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PercentileOptions o(kSubjects, c.setting, c.choices);
        EXPECT_EQ(o.needItems(), c.items);
        EXPECT_EQ(o.choice().need, c.need);
        ASSERT_GE(o.needIndex(), 0);
        EXPECT_EQ(o.needItems()[static_cast<std::size_t>(o.needIndex())], c.need);
        EXPECT_EQ(o.needReadOnly(), c.readOnly);
        EXPECT_EQ(o.subjectItems(), kSubjects);
        EXPECT_EQ(o.subjectIndex(), -1) << "no subject to begin with";
        EXPECT_EQ(o.choice().subject, "");
    }
}

TEST(PercentileOptions, ChoicesGiveTheValueAndThePlace) {
    PercentileOptions o(kSubjects, 1, {"Default", "MLD", "SLD", "Ignore"});
    struct Step {
        const char *what;
        bool subject;  // the subject box, else the need box
        int index;
        std::string value;  // what the choice then holds
        int place;          // the box's place afterwards
    };
    const Step steps[] = {
        {"Writing", true, 2, "Writing", 2},
        {"the second Reading keeps its own place", true, 4, "Reading", 4},
        {"the first Reading", true, 1, "Reading", 1},
        {"past the end: nothing", true, 5, "", -1},
        {"SLD", false, 2, "SLD", 2},
        {"Default", false, 0, "Default", 0},
        {"no place: no need", false, -1, "", -1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const std::string otherBefore = s.subject ? o.choice().need : o.choice().subject;
        if (s.subject)
            o.chooseSubject(s.index);
        else
            o.chooseNeed(s.index);
        EXPECT_EQ(s.subject ? o.choice().subject : o.choice().need, s.value);
        EXPECT_EQ(s.subject ? o.subjectIndex() : o.needIndex(), s.place);
        EXPECT_EQ(s.subject ? o.choice().need : o.choice().subject, otherBefore) << "the other box kept its choice";
    }
}

}  // namespace
}  // namespace tarlo::analysis::test
