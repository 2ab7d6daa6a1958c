#pragma once
// The target fields of the Excel/CSV and AM7 wizards and of their mapping sets: 42 fields, each
// with the caption the mapping editors show and what the staging build does with a value linked
// to it. The first five identify the pupil (the AM7 wizard leaves them out); the rest are scored.
//
// Also the target-field prefixes of the year tables (READ_ + "T1" is the current-year reading
// target), shared by every writer of imported targets.

#include <string>
#include <string_view>
#include <vector>

namespace tarlo::imports::assessment {

struct ImportTargetField {
    const char *name;     // "ENGLISH"
    const char *caption;  // "English (Subject)"
    bool identity;        // UPN, SURNAME, FORENAME, DOB, SEX
};

// The 42 fields in the order the mapping editors show them.
const std::vector<ImportTargetField> &importTargetFields();
// The fields after the identity rows (the AM7 wizard's 37).
std::vector<ImportTargetField> scoredTargetFields();

// "name=caption" for every field, sorted with case-sensitive comparison.
std::vector<std::string> LoadTargetFieldCaptions();
// The caption of a field name; empty when it is none of the 42.
std::string GetTargetFieldCaption(std::string_view name);
// The field name of a caption; empty when none.
std::string GetTargetFieldName(std::string_view caption);

// The target-field prefix of an aspect result field ("READING" -> "READ_"); empty for none.
std::string targetPrefixOf(std::string_view aspect);

}  // namespace tarlo::imports::assessment
