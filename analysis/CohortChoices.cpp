/*
 * Builds the lists and conditions that an analysis window offers before a run, and finds the place
 * of a remembered value in them. The installation flags decide the scope and which groupings make
 * sense; the caller's rules and filter flags narrow the rest. The functions keep no state, so a
 * window can call them again after each change. The index functions differ in their fallback: a
 * grouping falls back to the first item, a subject to -1.
 */
#include "analysis/CohortChoices.h"

#include <initializer_list>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::analysis {

namespace {

// The field name is inserted as it stands and must be a plain field name; only the value goes
// through quoteLiteral.
std::string keyIs(const char *field, const std::string &value) {
    return std::string("( QKeyVal(\"") + field + "\")=" + dbf::expr::quoteLiteral(value) + " )";
}

}  // namespace

CohortScope cohortScope(const core::InstallationFlags &inst) {
    CohortScope s;
    s.manySchools = (inst.VornModule || inst.LaModule) && inst.SchoolNumber.empty();
    const std::string school = " for DfE " + inst.SchoolNumber + ", " + inst.SchoolName;
    // For a school's own installation the caption and the condition stay empty and manySchools is
    // false.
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

std::vector<GroupChoice> cohortGroupChoices(const core::InstallationFlags &inst, const std::string &pupilPremiumField,
                                            const GroupChoiceRules &rules) {
    // This item must stay first, because groupChoiceIndex returns 0 for a field it does not find.
    std::vector<GroupChoice> items = {{"No grouping required", ""}};
    // Grouping by a level makes sense only while several of it are in scope. With an authority
    // chosen and no school, "School" is offered but "Local Authority" is not.
    if (inst.VornModule && inst.LaNumber.empty() && inst.SchoolNumber.empty())
        items.push_back({"Local Authority", "LEA_NUM"});
    if ((inst.VornModule || inst.LaModule) && inst.SchoolNumber.empty()) items.push_back({"School", "SCHOOL_NUM"});
    if (rules.keyStage) items.push_back({"Key Stage", "KEY_STAGE"});
    if (rules.ncYear) items.push_back({"NC Year", "NC_YEAR"});
    if (rules.cls) items.push_back({"Class", "CLASS"});
    if (rules.learnDiff) items.push_back({"Degree of learning difficulty", "LEARN_DIFF"});
    if (rules.pupilPremium) items.push_back({"Eligible for pupil premium", pupilPremiumField});
    for (const GroupChoice &g : std::initializer_list<GroupChoice>{{"Gender", "SEX"},
                                                                   {"SEN status", "SEN_STATUS"},
                                                                   {"Entitled to free school meals", "FSM"},
                                                                   {"In LA care", "IN_CARE"},
                                                                   {"Ethnicity", "ETHNICITY"},
                                                                   {"First language", "FIRST_LANG"},
                                                                   {"Type of provision", "PROVISION"}})
        items.push_back(g);
    // Added whatever the other rules say, so the caller has to fill in priorAttainment; its
    // default is a blank caption and field.
    items.push_back(rules.priorAttainment);
    return items;
}

// For a setting of 1, an other-need filter and c1 "SLD", the items are "Default", "SLD", "Ignore";
// a kept value of "Ignore" then gives index 2. With a setting of 0 the list is just "Ignore" and
// the index is 0.
BasisNeedChoices basisNeedChoices(int basisNeedSetting, bool learnDifficultyFilter, bool otherNeedFilter,
                                  const std::string &c1, const std::string &kept) {
    BasisNeedChoices out;
    // The text "None" counts as no choice, just as an empty value does.
    const bool chosen = !c1.empty() && c1 != "None";
    if (basisNeedSetting > 0) {
        out.items.push_back(learnDifficultyFilter && chosen ? c1 : "Default");
        if (otherNeedFilter && chosen) out.items.push_back(c1);
    }
    out.items.push_back("Ignore");
    for (std::size_t i = 0; i < out.items.size(); ++i)
        if (!kept.empty() && out.items[i] == kept) out.index = static_cast<int>(i);
    return out;
}

// An empty field finds "No grouping required" itself, so the result 0 does not tell an unknown
// field from no grouping.
int groupChoiceIndex(const std::vector<GroupChoice> &items, const std::string &field) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].field == field) return static_cast<int>(i);
    return 0;
}

int subjectChoiceIndex(const core::SubjectTable &subjects, const std::vector<std::string> &names,
                       const std::string &code) {
    // Returns early so that an empty code is never compared with what a name converts to.
    if (code.empty()) return -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (core::SubjectNameToCode(subjects, names[i]) == code) return static_cast<int>(i);
    return -1;
}

namespace {
// Adds each node before its children, and never the text of the node it is called with. A root
// holding A (with A1 and A2) and B gives A, A1, A2, B.
void collectSubjectItems(const core::SubjectTreeNode &node, std::vector<std::string> &out) {
    for (const core::SubjectTreeNode &child : node.children) {
        out.push_back(child.text);
        collectSubjectItems(child, out);
    }
}
}  // namespace

std::vector<std::string> subjectChoiceItems(const core::SubjectTreeNode &root) {
    std::vector<std::string> out;
    collectSubjectItems(root, out);
    return out;
}

}  // namespace tarlo::analysis
