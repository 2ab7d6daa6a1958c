/*
 * Derives from the installation flags which schools' pupils an analysis covers, as a title caption
 * and a matching table condition. The two are set together in each branch, so a title names the
 * same scope that the condition restricts to.
 */
#include "analysis/CohortScope.h"

#include "core/GlobalVariables.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::analysis {

namespace {

std::string keyIs(const char *field, const std::string &value) {
    return std::string("( QKeyVal(\"") + field + "\")=" + dbf::expr::quoteLiteral(value) + " )";
}

}  // namespace

// The tests run from the narrowest scope to the widest. An authority number counts only with
// VornModule; with LaModule alone and no school chosen, the caption is " for all schools".
CohortScope cohortScope(const core::InstallationFlags &inst) {
    CohortScope s;
    s.manySchools = (inst.VornModule || inst.LaModule) && inst.SchoolNumber.empty();
    const std::string school = " for DfE " + inst.SchoolNumber + ", " + inst.SchoolName;
    if (!inst.VornModule && !inst.LaModule) return s;
    // A school chosen within an authority is that school's pupils alone, whichever authority is
    // chosen with it.
    if (!inst.SchoolNumber.empty()) {
        s.caption = school;
        s.condition = keyIs("SCHOOL_NUM", inst.SchoolNumber);
    } else if (inst.VornModule && !inst.LaNumber.empty()) {
        s.caption = " for all schools in LA " + inst.LaNumber + ", " + inst.LaName;
        s.condition = keyIs("LEA_NUM", inst.LaNumber);
    } else {
        s.caption = inst.VornModule ? " for all Local Authorities" : " for all schools";
        s.condition = keyIs("SCHOOL_NUM", "");
    }
    return s;
}

}  // namespace tarlo::analysis
