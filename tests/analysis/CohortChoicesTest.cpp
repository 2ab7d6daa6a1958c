// The installation's part of an analysis's pupils: the caption the windows' titles carry and the
// condition on the current-year table, applied to a tree of two authorities and three schools.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/CohortChoices.h"
#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

TEST(CohortScope, EachInstallationComparesItsOwnPupils) {
    // Two schools of authority 999, one of authority 888.
    std::vector<SynPupil> pupils = SynTree::f5();
    const char *schools[] = {"9991234", "9991234", "9995678", "9995678", "8881111", "9991234"};
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].school = schools[i];
    SynTree t(pupils, {}, mkdemo::InstallType::Vorn);
    core::TableComponent &year = t.ctx.dmPupilData.taMinus0;
    if (!year.isOpen()) year.open();

    struct Case {
        const char *name;
        bool la, vorn;
        std::string laNumber, schoolNumber;
        std::string caption;
        bool manySchools;
    } cases[] = {
        {"a school's installation", false, false, "", "9991234", "", false},
        {"an authority's, every school", true, false, "", "", " for all schools", true},
        {"an authority's, one school", true, false, "", "9995678", " for DfE 9995678, Named School", false},
        {"every authority", true, true, "", "", " for all Local Authorities", true},
        {"one authority of many", true, true, "999", "", " for all schools in LA 999, Named LA", true},
        {"one school of one authority of many", true, true, "999", "9991234", " for DfE 9991234, Named School", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        core::InstallationFlags inst;
        inst.LaModule = c.la;
        inst.VornModule = c.vorn;
        inst.LaNumber = c.laNumber;
        inst.LaName = "Named LA";
        inst.SchoolNumber = c.schoolNumber;
        inst.SchoolName = "Named School";
        const CohortScope scope = cohortScope(inst);
        EXPECT_EQ(scope.caption, c.caption);
        EXPECT_EQ(scope.manySchools, c.manySchools);
        // The pupils the scope should hold, worked out from the tree's schools; a school's
        // installation holds only its own, so it restricts nothing.
        const auto wanted = std::count_if(std::begin(schools), std::end(schools), [&](const std::string &school) {
            if (!c.la && !c.vorn) return true;
            if (!c.schoolNumber.empty()) return school == c.schoolNumber;
            if (!c.laNumber.empty()) return school.rfind(c.laNumber, 0) == 0;
            return true;
        });
        EXPECT_EQ(scope.condition.empty(), !c.la && !c.vorn);
        if (!scope.condition.empty()) year.setFilter(scope.condition);
        EXPECT_EQ(static_cast<long>(year.count()), static_cast<long>(wanted)) << scope.condition;
        year.clearFilter();
    }
}

}  // namespace
}  // namespace tarlo::analysis::test
