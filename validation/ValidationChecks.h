#pragma once
// The checks of one record of a validated data set, each true when the record passes. The
// validation runs them over whole data sets; the import error reports and the data-entry frame
// reuse them. Membership of the lookup lists ignores case.

#include <string>
#include <string_view>

#include "core/GlobalVariables.h"
#include "core/ImportRun.h"
#include "core/LookupLists.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::validation {

// The pupil fields' names in a data set, which depend on where its records came from. An empty
// name: the data set has no such field.
struct ValidationFieldNames {
    std::string forename;
    std::string surname;
    std::string dob;
    std::string gender;
    std::string admissionNumber;
    std::string className;
    std::string ethnicity;
    std::string senStatus;
    std::string firstLanguage;
    std::string ncYear;
};
// The checks ask for every record they read.
const ValidationFieldNames &validationFieldNamesFor(std::string_view dataSetName);

// The lists the checks read.
struct CheckLists {
    const core::LookupLists &lists;
    const core::AspectVocabulary &aspects;
};

// Scale types of the aspects: 0 FULL, 1 PSD, 2 NC_ONLY.
bool IsValidCodeForScale(const core::LookupLists &lists, std::string_view code, int scaleType);

bool IsValidMisNcYear(const ValidationDataSet &ds, const core::LookupLists &lists);
bool IsValidYearGroup(const ValidationDataSet &ds);
bool AreValidCensusNeeds(const ValidationDataSet &ds, const core::LookupLists &lists);
bool IsValidFirstLanguage(const ValidationDataSet &ds, const core::LookupLists &lists, std::string_view mode);
bool IsValidSenStatus(const ValidationDataSet &ds, const core::LookupLists &lists);
bool IsValidEthnicity(const ValidationDataSet &ds, const core::LookupLists &lists, std::string_view mode);
bool IsValidLearningDifficulty(const ValidationDataSet &ds, const core::LookupLists &lists);
// Both other needs set, known and different unless both "None". In an LA pupil file
// ("ImportCSVLaModule") a blank other need is one the file does not give (the update then keeps
// what the census needs give), so only the needs given are checked.
bool AreValidOtherNeeds(const ValidationDataSet &ds, const core::AspectVocabulary &aspects,
                        std::string_view mode = {});

// Kind 0 results, 1 current-year targets, 2 year-ahead targets.
enum class ResultKind { Results = 0, Targets1 = 1, Targets2 = 2 };
bool AreResultsValid(const ValidationDataSet &ds, const CheckLists &lists, ResultKind kind);
bool AreResultsComplete(const ValidationDataSet &ds, const CheckLists &lists, ResultKind kind);

bool AreValidPivatsScores(const ValidationDataSet &ds, const core::LookupLists &lists,
                          const core::ImportSourceTexts &pivats);
bool AreValidBSquaredScores(const ValidationDataSet &ds, const core::LookupLists &lists);
bool AreValidBareOnlineScores(const ValidationDataSet &ds, const core::LookupLists &lists);

}  // namespace tarlo::validation
