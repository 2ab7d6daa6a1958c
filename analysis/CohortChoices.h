#pragma once
// What the analysis windows offer to choose before a cohort analysis runs, without their controls:
// the part of the pupils the installation decides (every authority's, one authority's schools, one
// school's), the groupings of the pupils, and the basis needs to compare on. The windows name the
// scope in their titles (" for all schools in LA 123, Name") and restrict the current-year table to
// it before the user's own selection; a grouping's field and a basis need go into the request of
// each run (CohortRequest::groupField, CohortRequest::basisNeed).

#include <algorithm>
#include <string>
#include <vector>

namespace tarlo::core {
struct InstallationFlags;
struct SubjectTable;
struct SubjectTreeNode;
}  // namespace tarlo::core

namespace tarlo::analysis {

struct CohortScope {
    // Follows a window's caption and every title: " for DfE 1234567, Name"; empty for the one
    // school of a school's installation.
    std::string caption;
    // The condition on the current-year table; every value enters as one quoted literal. A scope
    // of every school keeps the condition on an empty school number, which every record passes;
    // a school's installation has none (every record is the school's).
    std::string condition;
    // Several schools: no classes to choose from and no browser selection.
    bool manySchools = false;
};

CohortScope cohortScope(const core::InstallationFlags &installation);

// A grouping choice and the field the analysis groups by.
struct GroupChoice {
    std::string caption;
    std::string field;
};

// Which groupings the window's pupil filter leaves to choose from, besides the scope's authority
// and school and the groupings every filter offers.
struct GroupChoiceRules {
    bool keyStage = false, ncYear = false, cls = true, learnDiff = true, pupilPremium = true;
    GroupChoice priorAttainment;
};
std::vector<GroupChoice> cohortGroupChoices(const core::InstallationFlags &inst, const std::string &pupilPremiumField,
                                            const GroupChoiceRules &rules);

// The basis-need choices: "Default" (or the learning difficulty the filter chose), the other need
// the filter chose, then "Ignore"; only "Ignore" when basis needs are not used. `index` is that of
// `kept` when it is among them, otherwise 0.
struct BasisNeedChoices {
    std::vector<std::string> items;
    int index = 0;
};
BasisNeedChoices basisNeedChoices(int basisNeedSetting, bool learnDifficultyFilter, bool otherNeedFilter,
                                  const std::string &condition1, const std::string &kept);

// The boxes show the options' values; these give a value's place among a box's items, -1 when the
// value is not one of them.
template <class T>
int choiceIndex(const std::vector<T> &items, const T &value) {
    const auto it = std::find(items.begin(), items.end(), value);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}
// The grouping on `field`; the first item (no grouping) when no item groups on it.
int groupChoiceIndex(const std::vector<GroupChoice> &items, const std::string &field);
// The subject whose code is `code` among the subjects' names; -1 when no subject is chosen.
int subjectChoiceIndex(const core::SubjectTable &subjects, const std::vector<std::string> &names,
                       const std::string &code);
// The subject box's items: every node of the subject tree below its root, depth first, as the
// tree shows them.
std::vector<std::string> subjectChoiceItems(const core::SubjectTreeNode &root);

}  // namespace tarlo::analysis
