/*
 * Builds field lists in memory, without touching any file, for tests to pass to Table::create and
 * compare with what a reopened table reports. Both layouts are put together by calls to field(),
 * and the order of the calls is the order of the columns. One imitates a real table with fixed
 * names, the other generates names and types from a counter.
 */
#pragma once
// Field lists of real Tarlo tables, for tests and benchmarks.

#include <string>
#include <vector>

#include "core/dbf/store/Schema.h"

namespace tarlo::dbf::test {

// Logical and date fields take their fixed widths unless given.
inline store::FieldDef field(const std::string &name, FieldType type, int width = 0, int decimals = 0) {
    // Only a width of 0 is replaced, so a wrong width such as a Date of 6 is passed on and can be
    // used to test refusals. Other types keep the 0.
    if (width == 0 && (type == FieldType::Logical || type == FieldType::Date))
        width = type == FieldType::Logical ? 1 : 8;
    return store::FieldDef{name, type, width, decimals, 0};
}

// A year table ("2011.DBF"): 105 fields.
inline std::vector<store::FieldDef> yearTableFields() {
    using T = FieldType;
    // The groups add up to 16 fields up to OTHERNEED2, 2 more to ASSESSED, 26 subjects, 52 targets
    // and 9 at the end: 105.
    std::vector<store::FieldDef> f;
    for (const char *n : {"ON_ROLL", "SELECTED", "TO_PRINT"}) f.push_back(field(n, T::Logical));
    f.push_back(field("YEAR_GRP", T::Numeric, 2, 0));
    f.push_back(field("LEA_NUM", T::Character, 3));
    f.push_back(field("SCHOOL_NUM", T::Character, 7));
    f.push_back(field("CLASS", T::Character, 10));
    f.push_back(field("SEN_STATUS", T::Character, 1));
    f.push_back(field("FSM", T::Logical));
    f.push_back(field("IN_CARE", T::Logical));
    for (const char *n : {"PLASCNEED1", "PLASCNEED2", "PLASCNEED3", "LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"})
        f.push_back(field(n, T::Character, 4));
    f.push_back(field("PROVISION", T::Character, 20));
    f.push_back(field("ASSESSED", T::Date));
    for (const char *n :
         {"READING",  "WRITING",   "SPEAKING", "LISTENING", "NUMBER",   "USING",     "SHAPE",     "DATA",    "SCIENQRY",
          "LIFEPROC", "MATERIALS", "PHYSPROC", "ART",       "CITIZEN",  "DESIGN",    "GEOGRAPHY", "HISTORY", "ICT",
          "MFL",      "MUSIC",     "PE",       "INTERACT",  "INDEPEND", "ATTENTION", "PSHE",      "RE"})
        f.push_back(field(n, T::Numeric, 4, 0));
    // Makes 2 × 26 names, first the whole _T1 set, then _T2. The stems are shortened to at most 6
    // letters, so that with the suffix they stay within the 10 characters a field name may have.
    for (const char *suffix : {"_T1", "_T2"}) {
        for (const char *stem : {"READ", "WRITE", "SPEAK", "LISTEN", "NUMBER", "USING",  "SHAPE", "DATA", "SCIENQ",
                                 "LIFE", "MATLS", "PHYS",  "ART",    "CITZN",  "DESIGN", "GEOG",  "HIST", "ICT",
                                 "MFL",  "MUSIC", "PE",    "INTER",  "INDEP",  "ATTEN",  "PSHE",  "RE"})
            f.push_back(field(std::string(stem) + suffix, T::Numeric, 4, 0));
    }
    f.push_back(field("TGT1_VERFD", T::Logical));
    f.push_back(field("TGT2_VERFD", T::Logical));
    f.push_back(field("SURNAME", T::Character, 35));
    f.push_back(field("FORENAME", T::Character, 35));
    f.push_back(field("PUPIL_ID", T::Float, 10, 0));
    for (const char *n : {"PUPPREM1", "PUPPREM2", "PUPPREM3", "PUPPREM4"}) f.push_back(field(n, T::Logical));
    return f;
}

// A table as wide as the full return file: 502 fields of every type.
inline std::vector<store::FieldDef> wideFields(int count = 502) {
    std::vector<store::FieldDef> f;
    // The position decides name and type: F0 is Character, F1 Numeric, and so on in fives. Tests
    // rely on this, for instance on F497 being a Float because 497 % 5 is 2. A count of 0 gives an
    // empty list.
    for (int i = 0; i < count; ++i) {
        std::string name = "F" + std::to_string(i);
        switch (i % 5) {
        // Here i is a multiple of 5, so the widths run 1, 6, 11 up to 36 and then start again.
        case 0: f.push_back(field(name, FieldType::Character, 1 + i % 40)); break;
        // Decimals cycle through 0, 1 and 2, which leaves room for digits and the point within a
        // width of 6.
        case 1: f.push_back(field(name, FieldType::Numeric, 6, i % 3)); break;
        case 2: f.push_back(field(name, FieldType::Float, 12, 4)); break;
        case 3: f.push_back(field(name, FieldType::Logical)); break;
        default: f.push_back(field(name, FieldType::Date)); break;
        }
    }
    return f;
}

}  // namespace tarlo::dbf::test
