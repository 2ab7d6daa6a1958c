/*
 * Translates between the display names, codes and abbreviations of subjects by scanning the lists
 * of the table passed in from the front. The first match wins, and a text the converters find
 * nowhere gives a fixed fallback.
 */
#include "core/conversions/Subjects.h"

#include "core/base/Text.h"

namespace tarlo::core {

namespace {

const std::string kUnknown = "Unknown";

}  // namespace

// The pointer leads into the groups vector, so it holds only until that vector is changed or
// destroyed; null when no code matches.
const SubjectGroupRow *SubjectTable::groupByCode(std::string_view code) const {
    for (const SubjectGroupRow &g : groups)
        if (equalsIgnoringCase(g.code, code)) return &g;
    return nullptr;
}

std::string SubjectNameToCode(const SubjectTable &subjects, std::string_view name) {
    for (const AspectRow &a : subjects.aspects)
        if (equalsIgnoringCase(a.name, name)) return a.resultField;
    for (const SubjectGroupRow &g : subjects.groups)
        if (equalsIgnoringCase(g.name, name)) return g.code;
    // Tested last, so a row with this display name takes precedence with its own code.
    if (equalsIgnoringCase(name, "All subjects and overall")) return "ALL";
    return kUnknown;
}

std::string SubjectNameToAbbreviation(const SubjectTable &subjects, std::string_view name) {
    for (const AspectRow &a : subjects.aspects)
        if (equalsIgnoringCase(a.name, name)) return a.abbreviation;
    for (const SubjectGroupRow &g : subjects.groups)
        if (equalsIgnoringCase(g.name, name)) return g.abbreviation;
    return kUnknown;
}

std::string SubjectCodeToName(const SubjectTable &subjects, std::string_view code) {
    for (const AspectRow &a : subjects.aspects)
        if (equalsIgnoringCase(a.resultField, code)) return a.name;
    for (const SubjectGroupRow &g : subjects.groups)
        if (equalsIgnoringCase(g.code, code)) return g.name;
    return kUnknown;
}

}  // namespace tarlo::core
