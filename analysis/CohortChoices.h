#pragma once
// What the analysis windows offer to choose before a cohort analysis runs, without their controls:
// the part of the pupils the installation decides (every authority's, one authority's schools, one
// school's), the groupings of the pupils, and the basis needs to compare on. The windows name the
// scope in their titles (" for all schools in LA 123, Name") and restrict the current-year table to
// it before the user's own selection; a grouping's field and a basis need go into the request of
// each run (CohortRequest::groupField, CohortRequest::basisNeed).

#include <string>
#include <vector>

namespace tarlo::core {
struct InstallationFlags;
}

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

}  // namespace tarlo::analysis
