#pragma once
// The 26 aspects (PAspects.dbf) and the subject groups (PSubjects.dbf rows with SUBJ_GROUP set),
// in table order, and the conversions between their display names, codes and abbreviations.
// Aspects are searched before subject groups; the searches ignore case.

#include <string>
#include <string_view>
#include <vector>

#include "core/conversions/LevelTable.h"

namespace tarlo::core {

struct AspectRow {
    std::string abbreviation;  // ASPECT
    std::string name;          // FULL_NAME: the display name
    std::string resultField;   // RES_FNM: the result field of the year tables
    std::string targetPrefix;  // TGT_FNM: targets are prefix + "_T1" and prefix + "_T2"
    LevelType type = LevelType::Full;
};

struct SubjectGroupRow {
    std::string name;          // SUBJECT: the display name
    std::string abbreviation;  // SUBJABBREV
    std::string code;          // SUBJ_NAME: "LL", "MA", "ALL"
    int lowIndex = 0;          // LOW_INDEX..HIGH_INDEX: the group's aspects by aspect index
    int highIndex = -1;
    LevelType type = LevelType::Full;
};

struct SubjectTable {
    std::vector<AspectRow> aspects;
    std::vector<SubjectGroupRow> groups;

    const SubjectGroupRow *groupByCode(std::string_view code) const;
};

// An aspect's RES_FNM, a group's SUBJ_NAME, "ALL" for "All subjects and overall"; else "Unknown".
std::string SubjectNameToCode(const SubjectTable &subjects, std::string_view name);
// An aspect's ASPECT, a group's SUBJABBREV; else "Unknown".
std::string SubjectNameToAbbreviation(const SubjectTable &subjects, std::string_view name);
// An aspect's FULL_NAME, a group's SUBJECT; else "Unknown".
std::string SubjectCodeToName(const SubjectTable &subjects, std::string_view code);

}  // namespace tarlo::core
