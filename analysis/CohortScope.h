#pragma once
// The part of the pupils an analysis compares that the installation decides: every authority's,
// one authority's schools, one school's. The analysis windows name it in their titles (" for all
// schools in LA 123, Name") and restrict the current-year table to it before the user's own
// selection.

#include <string>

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

}  // namespace tarlo::analysis
