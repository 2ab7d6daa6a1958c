/*
 * Joins two sources into the description of each CSV pupil column: the staging tables'
 * declarations give names, order and stored widths, and a map written out here gives each name its
 * rule. csvPupilColumnTable walks the names, looks each one up and throws when a rule is missing,
 * so a column added to a staging table needs an entry in columnRules before the table can be built
 * again. The value lists at the end serve both sides: the rule texts are composed from them, and
 * the row checks in CsvPupilFile.cpp compare cells with several of them.
 */
#include "import/pupils/CsvPupilColumns.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/catalogue/TableCatalogue.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/EffectiveYear.h"

namespace tarlo::imports::pupils {

namespace {

// The four columns only a virtual school's file has, at the end.
constexpr std::size_t kVirtualSchoolColumns = 4;
// Dates are read by position, so the width of a date column is what is read, not a limit.
const std::string kDateRead = " Only the first ten characters are read: a time after the date is ignored.";

// The declared order of the fields becomes the header order that files are checked against, so
// moving a field in the staging table changes the accepted file. An unknown table is a mistake in
// the program, not in the user's file, hence logic_error and not ImportError.
std::vector<std::string> stagingColumns(std::string_view fileName) {
    const core::TableDecl *table = core::findTableByFile(fileName);
    if (!table) throw std::logic_error("no staging table " + std::string(fileName));
    std::vector<std::string> names;
    for (const auto &f : table->fields) names.emplace_back(f.name);
    return names;
}

// The table is taken to exist: the caller has already passed the same file name through
// stagingColumns, which throws for an unknown one. The names come from that table too, so the 0
// for a missing column is not reached from there.
std::size_t stagingWidth(std::string_view fileName, std::string_view column) {
    const core::TableDecl *table = core::findTableByFile(fileName);
    for (const auto &f : table->fields)
        if (f.name == column) return static_cast<std::size_t>(f.characterWidth());
    return 0;
}

// `lastJoin` stands only before the last value: four values read "PMLD, SLD, MLD or None", two
// read "M or F", one stands alone, and an empty list gives an empty text.
std::string listed(const std::vector<std::string> &values, std::string_view lastJoin = " or ") {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += i + 1 == values.size() ? std::string(lastJoin) : ", ";
        out += values[i];
    }
    return out;
}

// Counts bytes, which equal characters as long as the listed values are plain ASCII. An empty list
// gives 0, which as a rule's width would mean the staged width.
std::size_t longest(const std::vector<std::string> &values) {
    std::size_t n = 0;
    for (const auto &v : values) n = std::max(n, v.size());
    return n;
}

// What a column holds beyond its staging width: the rule, and the width a value of the rule has
// (0: the staging field's width; the staging fields of codes and dates are wider on purpose, so
// that a wrong value reaches its check and message).
struct ColumnRule {
    CsvRequired required = CsvRequired::No;
    std::size_t width = 0;
    std::string rule;
};

// For a school, each type with its own values adds a clause ending in "; ", so that the values of
// all other schools, acceptedProvisions(""), can close the sentence.
std::string provisionRule(CsvPupilEdition edition) {
    if (edition == CsvPupilEdition::LaModule)
        return "Empty, which keeps the provision TARLO holds, or " + listed(laProvisions()) + " (upper or lower case).";
    std::string byType;
    for (const std::string &type : provisionSchoolTypes())
        byType += listed(acceptedProvisions(type)) + " at a school of type " + type + "; ";
    return "Empty, or the pupil's provision: " + byType + listed(acceptedProvisions("")) +
           " at any other school (upper or lower case).";
}

// One map serves both editions; the edition changes just the texts of the other needs and the
// provision. An entry for a column the edition's file lacks does no harm, because look-ups start
// from the staging table's names.
std::map<std::string, ColumnRule, std::less<>> columnRules(CsvPupilEdition edition) {
    const bool la = edition == CsvPupilEdition::LaModule;
    const std::string yearText = "1 to " + std::to_string(kCsvLastNcYear);
    const std::string needs =
        "a School Census area of need code of the year (to 2014: " + listed(core::NeedCodesTo2014) +
        "; from 2015: " + listed(core::NeedCodesFrom2015) + "); the areas of need given differ.";
    const std::string truth = listed(csvTrueValues()) + " for yes, " + listed(csvFalseValues()) +
                              " for no (upper or lower case); empty is no.";
    // Gathers the values of both editions to find the longest. Repeats such as "Special school" do
    // not matter, since only a length is taken: 19, from "Pupil referral unit" or "Resourced
    // provision".
    std::vector<std::string> provisions = laProvisions();
    for (const auto &type : provisionSchoolTypes())
        for (const auto &v : acceptedProvisions(type)) provisions.push_back(v);
    // Keys must be spelt as in the staging tables. Widths computed from the lists follow them: FSM
    // and INCARE get 5 from "FALSE", NCYEAR gets 2 from "N1" or "14".
    return {
        {"SCHOOL_NUM",
         {CsvRequired::Yes, 0, "The DfE number of the pupil's school: one of the schools of the LA, 7 characters."}},
        {"UPN",
         {CsvRequired::Yes, kCsvUpnWidth,
          "The pupil's Unique Pupil Number, exactly " + std::to_string(kCsvUpnWidth) +
              " characters; each UPN once in the file (upper and lower case are the same)."}},
        {"FORMERUPN",
         {CsvRequired::No, kCsvUpnWidth,
          "The pupil's former UPN, exactly " + std::to_string(kCsvUpnWidth) + " characters, or empty."}},
        {"SURNAME", {CsvRequired::Yes, 0, "The pupil's surname; TARLO keeps it in upper case."}},
        {"FORENAME", {CsvRequired::Yes, 0, "The pupil's forename."}},
        {"ADNO", {CsvRequired::No, 0, "The admission number."}},
        {"GENDER",
         {CsvRequired::Yes, longest(csvGenderValues()), listed(csvGenderValues()) + " (upper or lower case)."}},
        {"DOB", {CsvRequired::Yes, kCsvDateWidth, "Date of birth, YYYY-MM-DD." + kDateRead}},
        {"DOA",
         {CsvRequired::No, kCsvDateWidth,
          "Date of admission, YYYY-MM-DD; empty is taken as 1990-01-01. A pupil admitted after today is left "
          "out." + kDateRead}},
        {"DOL",
         {CsvRequired::No, kCsvDateWidth,
          "Date of leaving, YYYY-MM-DD, or empty while the pupil is on roll. A pupil who left before 15 August "
          "at the start of the current school year is left out." + kDateRead}},
        {"NCYEAR",
         {CsvRequired::WhileOnRoll, std::max(longest(csvKeptNcYears()), std::to_string(kCsvLastNcYear).size()),
          "The NC year taught in: " + yearText +
              " (no leading zero), R, N1 or N2; X takes the pupil's "
              "chronological year group; E1 and E2 (early years) are left out. A leaver's NC year is not read."}},
        {"FSM",
         {CsvRequired::No, std::max(longest(csvTrueValues()), longest(csvFalseValues())),
          "Eligible for free school meals: " + truth}},
        {"INCARE",
         {CsvRequired::No, std::max(longest(csvTrueValues()), longest(csvFalseValues())),
          "In the care of the local authority: " + truth}},
        {"ETHNICITY", {CsvRequired::No, 0, "The School Census ethnicity code, or empty."}},
        {"FIRSTLANG",
         {CsvRequired::No, 0,
          "The School Census first-language code, or empty: a main code such as ARA, or an extended code such as "
          "ARAA, which is stored as its main code."}},
        {"SENSTATUS", {CsvRequired::No, 0, "The SEN status: " + listed(csvSenStatuses()) + ", or empty."}},
        {"CLASS", {CsvRequired::No, 0, "The class or registration group."}},
        {"PLASCNEED1", {CsvRequired::No, 0, "The first area of need, or empty: " + needs}},
        {"PLASCNEED2", {CsvRequired::No, 0, "The second area of need, or empty; as PLASCNEED1."}},
        {"PLASCNEED3", {CsvRequired::No, 0, "The third area of need, or empty; as PLASCNEED1."}},
        {"LEARNDIFF",
         {CsvRequired::No, 0,
          "The degree of learning difficulty: " + listed(csvLearningDifficulties()) + ", or empty."}},
        // An LA file's empty other need is one it does not give: the areas of need decide.
        {"OTHERNEED1",
         {CsvRequired::No, 0,
          "The first other category of need: " + listed(csvOtherNeeds()) +
              (la ? ", or empty, which leaves it to the areas of need; two needs given differ unless both are None."
                  : ", or empty.")}},
        {"OTHERNEED2",
         {CsvRequired::No, 0,
          "The second other category of need: " + listed(csvOtherNeeds()) +
              (la ? ", or empty, which leaves it to the areas of need; two needs given differ unless both are None."
                  : ", or empty.")}},
        {"PROVISION", {CsvRequired::No, longest(provisions), provisionRule(edition)}},
    };
}

}  // namespace

std::vector<std::string> csvPupilColumns(bool virtualSchool) {
    std::vector<std::string> names = stagingColumns(fields::InterimCSV::Table::fileName);
    // The size test keeps the unsigned subtraction from wrapping round to a huge size. The cut
    // relies on the four virtual school columns being the last fields of the table.
    if (!virtualSchool && names.size() >= kVirtualSchoolColumns) names.resize(names.size() - kVirtualSchoolColumns);
    return names;
}

std::vector<std::string> laCsvPupilColumns() { return stagingColumns(fields::InterimCSVLaModule::Table::fileName); }

std::vector<CsvPupilColumn> csvPupilColumnTable(CsvPupilEdition edition) {
    const bool la = edition == CsvPupilEdition::LaModule;
    const std::string_view file =
        la ? fields::InterimCSVLaModule::Table::fileName : fields::InterimCSV::Table::fileName;
    const std::vector<std::string> names = la ? laCsvPupilColumns() : csvPupilColumns(true);
    // Index of the first column that only a virtual school has. For the LA it equals the number of
    // columns, so none of them is marked.
    const std::size_t ordinary = la ? names.size() : csvPupilColumns(false).size();
    const auto rules = columnRules(edition);
    std::vector<CsvPupilColumn> table;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto rule = rules.find(names[i]);
        // A missing rule stops the whole table, so that no document can be printed with a column
        // left undescribed.
        if (rule == rules.end()) throw std::logic_error("the CSV pupil column " + names[i] + " has no rule");
        CsvPupilColumn c;
        c.name = names[i];
        const std::size_t staged = stagingWidth(file, names[i]);
        // A rule may narrow the staged width but not widen it: a rule of 13 over a field of 20
        // gives 13, over a field of 10 gives 10.
        c.width = rule->second.width > 0 ? std::min(rule->second.width, staged) : staged;
        c.required = rule->second.required;
        c.virtualSchoolOnly = i >= ordinary;
        c.rule = c.virtualSchoolOnly ? "Virtual schools only. " + rule->second.rule : rule->second.rule;
        table.push_back(std::move(c));
    }
    return table;
}

std::string_view requiredText(CsvRequired required) {
    switch (required) {
    case CsvRequired::Yes: return "Yes";
    case CsvRequired::WhileOnRoll: return "While on roll";
    case CsvRequired::No: break;
    }
    return "No";
}

// Entries must be in upper case: csvPupilRow folds the cell before it looks here, so "f" is found
// as "F" and a lower-case entry could not match.
const std::vector<std::string> &csvGenderValues() {
    static const std::vector<std::string> values{"M", "F"};
    return values;
}

const std::vector<std::string> &csvTrueValues() {
    static const std::vector<std::string> values{"TRUE", "1"};
    return values;
}

// The empty cell is not listed, though it also means no: truthValue accepts it separately, and the
// rule text says so in words of its own.
const std::vector<std::string> &csvFalseValues() {
    static const std::vector<std::string> values{"FALSE", "0"};
    return values;
}

// stagedNcYear compares these without folding case, so "R" is kept while "r" becomes "N/A".
const std::vector<std::string> &csvKeptNcYears() {
    static const std::vector<std::string> values{"E1", "E2", "N1", "N2", "R", "X"};
    return values;
}

// csvPupilRow copies the learning difficulty, the other needs and the SEN status without
// consulting their lists, so a change to this list or the next two alters the printed rules but
// not that function.
const std::vector<std::string> &csvLearningDifficulties() {
    static const std::vector<std::string> values{"PMLD", "SLD", "MLD", "None"};
    return values;
}

const std::vector<std::string> &csvOtherNeeds() {
    static const std::vector<std::string> values{"None", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    return values;
}

const std::vector<std::string> &csvSenStatuses() {
    static const std::vector<std::string> values{"N", "A", "P", "K", "S", "E"};
    return values;
}

// The importer's read() accepts these values but words its message about the expected ones
// separately, so a change here needs the same change there.
std::vector<std::string> laProvisions() {
    return {"Special school", "Pupil referral unit", "Mainstream school", "Resourced provision", "Special unit"};
}

// Each type named here needs its own branch in acceptedProvisions; without one, the rule text
// would give it the values of ordinary schools.
const std::vector<std::string> &provisionSchoolTypes() {
    static const std::vector<std::string> types{"Special school", "Pupil referral unit"};
    return types;
}

// The type is matched exactly, case included; whatever is not recognised, the empty type among
// them, gets the last list.
std::vector<std::string> acceptedProvisions(std::string_view schoolType) {
    if (schoolType == "Special school") return {"Special school"};
    if (schoolType == "Pupil referral unit") return {"Pupil referral unit"};
    return {"Mainstream school", "Resourced provision", "Special unit"};
}

}  // namespace tarlo::imports::pupils
