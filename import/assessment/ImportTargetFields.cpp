/*
 * Holds the fixed table of target fields and the lookups over it, and a second table that turns an
 * aspect into the prefix of its target fields. The lookups walk their table from the start and
 * compare exactly, case included. An unknown name, caption or aspect gives an empty text and no
 * error, so callers have to test for it.
 */
#include "import/assessment/ImportTargetFields.h"

#include <algorithm>

namespace tarlo::imports::assessment {

const std::vector<ImportTargetField> &importTargetFields() {
    static const std::vector<ImportTargetField> fields = {
        {"UPN", "UPN", true},
        {"SURNAME", "Surname", true},
        {"FORENAME", "Forename", true},
        {"DOB", "DOB (dd/mm/yyyy)", true},
        {"SEX", "Sex (M/F or Male/Female)", true},
        {"ENGLISH", "English (Subject)", false},
        {"READING", "Reading", false},
        {"WRITING", "Writing", false},
        {"SPK_LIST", "Speak & Listen", false},
        {"SPEAKING", "Speaking", false},
        {"LISTENING", "Listening", false},
        {"MATHS", "Maths (Subject)", false},
        {"NUMBER", "Number", false},
        {"USING", "Using", false},
        {"SHAPE", "Shape", false},
        {"DATA", "Handling Data", false},
        {"SCIENCE", "Science (Subject)", false},
        {"SCIENQRY", "Scientific Enquiry", false},
        {"LIFEPROC", "Life Processes", false},
        {"MATERIALS", "Materials", false},
        {"PHYSPROC", "Physical Processes", false},
        {"ART", "Art", false},
        {"CITIZEN", "Citizenship", false},
        {"DESIGN", "Design", false},
        {"GEOGRAPHY", "Geography", false},
        {"HISTORY", "History", false},
        {"ICT", "Computing", false},
        {"MFL", "MFL (Subject Average)*", false},
        {"MFL1", "Listen & Respond (Average)*", false},
        {"MFL2", "Speaking (Average)*", false},
        {"MFL3", "Read & Respond (Average)*", false},
        {"MFL4", "Writing (Average)*", false},
        {"MUSIC", "Music", false},
        {"PE", "PE", false},
        {"PERS_SOC", "Personal & Social (Subject)", false},
        {"INTERACT", "Interaction", false},
        {"INDEPEND", "Independent", false},
        {"ATTENTION", "Attention", false},
        {"PSHE", "PSHE", false},
        {"RE", "Religious Education (Subject)", false},
        {"RE1", "Learning About", false},
        {"RE2", "Learning From", false},
    };
    return fields;
}

std::vector<ImportTargetField> scoredTargetFields() {
    std::vector<ImportTargetField> out;
    // Picks by the flag and not by position. The copies stay valid, as their pointers lead to
    // string literals.
    for (const ImportTargetField &f : importTargetFields())
        if (!f.identity) out.push_back(f);
    return out;
}

std::vector<std::string> LoadTargetFieldCaptions() {
    std::vector<std::string> out;
    for (const ImportTargetField &f : importTargetFields()) out.push_back(std::string(f.name) + "=" + f.caption);
    // The "=" takes part in the comparison and sorts after digits but before letters, so "MFL1="
    // to "MFL4=" come before "MFL=", and "RE1=", "RE2=" and "RE=" come before "READING=".
    std::sort(out.begin(), out.end());
    return out;
}

std::string GetTargetFieldCaption(std::string_view name) {
    for (const ImportTargetField &f : importTargetFields())
        if (name == f.name) return f.caption;
    return {};
}

std::string GetTargetFieldName(std::string_view caption) {
    // Runs through the whole table, so the last match would win if two fields shared a caption;
    // the captions in the table all differ.
    std::string found;
    for (const ImportTargetField &f : importTargetFields())
        if (caption == f.caption) found = f.name;
    return found;
}

std::string targetPrefixOf(std::string_view aspect) {
    // The prefixes cannot be worked out from the names: WRITING gives WRITE_, MATERIALS gives
    // MATLS_. Some scored fields have none, among them ENGLISH, MATHS, SCIENCE, SPK_LIST and MFL1
    // to MFL4, and WriteImportedAssessments leaves those out of a target import.
    static const std::pair<const char *, const char *> prefixes[] = {
        {"READING", "READ_"},    {"WRITING", "WRITE_"},  {"SPEAKING", "SPEAK_"},   {"LISTENING", "LISTEN_"},
        {"NUMBER", "NUMBER_"},   {"USING", "USING_"},    {"SHAPE", "SHAPE_"},      {"DATA", "DATA_"},
        {"SCIENQRY", "SCIENQ_"}, {"LIFEPROC", "LIFE_"},  {"MATERIALS", "MATLS_"},  {"PHYSPROC", "PHYS_"},
        {"ART", "ART_"},         {"CITIZEN", "CITZN_"},  {"DESIGN", "DESIGN_"},    {"GEOGRAPHY", "GEOG_"},
        {"HISTORY", "HIST_"},    {"ICT", "ICT_"},        {"MFL", "MFL_"},          {"MUSIC", "MUSIC_"},
        {"PE", "PE_"},           {"INTERACT", "INTER_"}, {"INDEPEND", "INDEP_"},   {"ATTENTION", "ATTEN_"},
        {"PSHE", "PSHE_"},       {"RE", "RE_"}};
    for (const auto &[a, p] : prefixes)
        if (aspect == a) return p;
    return {};
}

}  // namespace tarlo::imports::assessment
