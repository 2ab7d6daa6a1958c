// The category-change test: which pupils' analysis needs differ from those their census needs give.
#include <gtest/gtest.h>

#include "reports/groupreport/RecordTests.h"

namespace tarlo::reports::groupreport {
namespace {

// Runs the comparison over a table of needs, each row holding three census codes followed by the
// recorded difficulty and two other needs. One row then goes through the lookup by report kind,
// which must reach the same verdict using the code lists carried by the services.
TEST(IsCategoryChanged, CensusNeedsAgainstAnalysisNeeds) {
    const std::vector<std::string> ld = {"PMLD", "SLD", "MLD", "None"};
    const std::vector<std::string> other = {"None", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    struct Case {
        PupilNeeds needs;
        bool listed;
        const char *why;
    } cases[] = {
        {{{"SLD", "ASD", "VI"}, "SLD", "ASD", "VI"}, false, "the same needs"},
        {{{"PMLD", "MLD", ""}, "PMLD", "None", "None"}, false, "the first difficulty wins; MLD is no other need"},
        {{{"ASD", "", ""}, "None", "ASD", "None"}, false, "no census difficulty reads as None"},
        {{{"XYZ", "SLD", ""}, "SLD", "None", "None"}, false, "an unknown code is passed over"},
        {{{"sld", "", ""}, "SLD", "None", "None"}, false, "case does not count"},
        {{{"SLD ", "asd", ""}, "SLD", "ASD ", "none"}, false, "nor trailing blanks"},
        {{{"MLD", "", ""}, "SLD", "None", "None"}, true, "another difficulty"},
        {{{"MLD", "ASD", "HI"}, "MLD", "HI", "ASD"}, true, "other needs in another order"},
        {{{"", "", ""}, "", "None", "None"}, true, "no difficulty recorded at all"},
    };
    for (const Case &c : cases) EXPECT_EQ(IsCategoryChanged(c.needs, ld, other), c.listed) << c.why;
    // Kind 2 of the report tree tests with it.
    PupilCodes p;
    // Row 6 is MLD in the census against a recorded SLD, a row expected to be listed. Inserting
    // rows above it shifts the index.
    p.needs = cases[6].needs;
    RecordTestServices s;
    // The services hold pointers, so both lists must outlive them.
    s.learningDifficultyCodes = &ld;
    s.otherNeedCodes = &other;
    // Stops here on null, before the pointer is called below.
    ASSERT_NE(recordTestOfKind(2), nullptr);
    EXPECT_TRUE(recordTestOfKind(2)(p, s));
    EXPECT_TRUE(testReadsNeeds(2));
}

}  // namespace
}  // namespace tarlo::reports::groupreport
