// The table catalogue: invariants over every declaration, and the spot checks that later code
// relies on (pupil keys, history keys, the year-table layout, file and component lookup).

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/TableCatalogue.h"

namespace tarlo::core {
namespace {

// The cast to unsigned char is needed because toupper is undefined for a negative char, which a
// byte above 127 becomes where char is signed.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Names a table in failure messages by module class and file. The file alone would be ambiguous,
// since Pupils.dbf and {year}.dbf are each declared by both PupilData and SchoolDataReturns.
std::string label(const TableDecl &t) { return std::string(moduleClassName(t.module)) + " " + std::string(t.fileName); }

// Digits before the point that a numeric field can hold (a minus sign takes one).
int integerDigits(int width, int decimals) { return decimals > 0 ? width - decimals - 1 : width; }

// Walks every field of every table and adds up the record length on the way. The traces name the
// table and field, so a failure deep in the loop can be placed without a debugger.
TEST(TableCatalogue, FieldsAreWithinTheEngineLimits) {
    for (const TableDecl &t : allTables()) {
        SCOPED_TRACE(label(t));
        ASSERT_FALSE(t.fields.empty());
        std::set<std::string_view> names;
        int recordLength = 1;  // deletion flag
        for (const FieldDecl &f : t.fields) {
            SCOPED_TRACE(std::string(f.name));
            // insert reports false for a name already in the set. Names are compared as spelled,
            // which is enough because a name that is not in upper case fails the check below.
            EXPECT_TRUE(names.insert(f.name).second) << "duplicate field";
            EXPECT_FALSE(f.name.empty());
            // A DBF field descriptor has eleven bytes for the name, the last one a terminating
            // zero, which leaves ten characters.
            EXPECT_LE(f.name.size(), 10u);
            EXPECT_EQ(upper(f.name), f.name);
            // The identifier pattern in the tag test below accepts just letters, digits and
            // underscores, so a field name with another character could not be matched to its use
            // in a key.
            EXPECT_TRUE(std::all_of(f.name.begin(), f.name.end(), [](char c) {
                return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                       c == '_';
            }));
            switch (f.type) {
            case FieldType::Character:
                EXPECT_GE(f.width, 1);
                EXPECT_LE(f.width, 800);
                EXPECT_EQ(f.decimals, 0);
                break;
            case FieldType::Numeric:
            case FieldType::Float:
                EXPECT_GE(f.width, 1);
                EXPECT_LE(f.width, 20);
                EXPECT_GE(f.decimals, 0);
                EXPECT_LT(f.decimals, f.width);
                // The check above alone would let width 2 with 1 decimal through, since 1 < 2, yet
                // that leaves no digit before the point. With 1 decimal the narrowest width is 3,
                // as in 9.9.
                if (f.decimals > 0) {
                    EXPECT_GE(f.width, f.decimals + 2) << "room for a digit and the point";
                }
                break;
            case FieldType::Logical:
                EXPECT_EQ(f.width, 1);
                EXPECT_EQ(f.decimals, 0);
                break;
            case FieldType::Date:
                // A DBF date is stored as eight digits, YYYYMMDD.
                EXPECT_EQ(f.width, 8);
                EXPECT_EQ(f.decimals, 0);
                break;
            }
            recordLength += f.width;
        }
        // The DBF header keeps the record length in two bytes, so 65535 is the most it can state.
        // The sum starts at 1 for the deletion flag and adds each width as bytes.
        EXPECT_LE(recordLength, 65535);
    }
}

// Reads the field names out of each key expression and looks them up in the same table, so
// renaming or dropping a field without changing the keys that use it fails here.
TEST(TableCatalogue, TagsAreNamedOnceAndNameOnlyTheirTablesFields) {
    // Identifiers not followed by "(" are field names; string literals are skipped.
    const std::regex identifier(R"(\"[^\"]*\"|'[^']*'|([A-Za-z_][A-Za-z0-9_]*)\s*(\()?)");
    for (const TableDecl &t : allTables()) {
        SCOPED_TRACE(label(t));
        std::set<std::string> names;
        for (const TagDecl &tag : t.tags) {
            SCOPED_TRACE(std::string(tag.name));
            // Upper-cased before the insert, so two tags that differ only in case count as
            // duplicates.
            EXPECT_TRUE(names.insert(upper(tag.name)).second) << "duplicate tag in one index file";
            EXPECT_FALSE(tag.name.empty());
            EXPECT_LE(tag.name.size(), 10u);
            EXPECT_EQ(upper(tag.name), tag.name);
            const std::string expression(tag.expression);
            // The iterator keeps pointing into the string it searches, so the expression is copied
            // into a named string that outlives the loop; a temporary would be gone after the
            // first step.
            for (auto it = std::sregex_iterator(expression.begin(), expression.end(), identifier);
                 it != std::sregex_iterator(); ++it) {
                const std::smatch &m = *it;
                // Group 1 is an identifier and group 2 an opening bracket after it. In
                // STR(PUPIL_ID,8,0) the name STR has both and is passed over as a function, while
                // PUPIL_ID has only group 1 and is looked up. A quoted literal matches with group
                // 1 empty.
                if (!m[1].matched || m[2].matched) continue;
                EXPECT_NE(t.field(m[1].str()), nullptr) << m[1].str() << " is not a field";
            }
        }
        // A table may leave its active tag empty; a tag that is named has to be among the table's
        // own.
        if (!t.activeTag.empty()) {
            EXPECT_NE(t.tag(t.activeTag), nullptr) << "active tag " << t.activeTag;
        }
    }
}

// Compares the digits a field can hold before the point with the digits its STR call leaves for
// them. A value too wide for its STR does not print as a number, and rows with such keys could no
// longer be told apart or ordered by value.
TEST(TableCatalogue, EveryStrInAKeyCanPrintItsFieldsValues) {
    // Group 1 is the field, group 2 an optional "+k", group 3 the width and group 4 the decimals.
    // Only upper-case calls without spaces match, so a key written as STR(YEAR, 3, 0) would go
    // unchecked.
    const std::regex str(R"(\bSTR\(([A-Z_0-9]+)(\+[0-9]+)?,([0-9]+),([0-9]+)\))");
    int checked = 0;
    for (const TableDecl &t : allTables()) {
        for (const TagDecl &tag : t.tags) {
            const std::string expression(tag.expression);
            for (auto it = std::sregex_iterator(expression.begin(), expression.end(), str);
                 it != std::sregex_iterator(); ++it) {
                const std::smatch &m = *it;
                SCOPED_TRACE(label(t) + " " + std::string(tag.name) + " " + m.str());
                const FieldDecl *f = t.field(m[1].str());
                ASSERT_NE(f, nullptr);
                // The digit count below has a meaning only for number fields, so another type
                // stops the test.
                ASSERT_TRUE(f->type == FieldType::Numeric || f->type == FieldType::Float);
                const int width = std::stoi(m[3].str());
                const int decimals = std::stoi(m[4].str());
                // A field of width 8 without decimals holds 8 digits; one of width 5 with 2
                // decimals holds 5 - 2 - 1 = 2, as in 99.99.
                int fieldDigits = integerDigits(f->width, f->decimals);
                // The largest value is written as a row of nines, k is added and the digits are
                // counted again. For a two-digit field and +20 that is 99 + 20 = 119, so three
                // digits are needed.
                if (m[2].matched)  // FIELD+k: the largest value grows by k
                    fieldDigits = static_cast<int>(
                        std::to_string(std::stoll(std::string(fieldDigits, '9')) + std::stoll(m[2].str().substr(1)))
                            .size());
                // Rounding to fewer decimals can carry into one more digit.
                const int needed = fieldDigits + (decimals < f->decimals ? 1 : 0);
                // With 99.99 printed to one decimal the result is 100.0, so a field with two
                // digits before the point needs three. STR(...,4,1) leaves only 4 - 1 - 1 = 2 and
                // would fail; a width of 5 would do.
                EXPECT_LE(needed, integerDigits(width, decimals));
                ++checked;
            }
        }
    }
    // Guards against a pattern that has stopped matching: without a lower bound the loops would
    // find nothing to check and the test would still pass.
    EXPECT_GT(checked, 30);
}

// The year table, field by field in the order the files keep.
TEST(TableCatalogue, YearTableHasThe105FieldsInOrder) {
    const std::vector<std::string_view> expected = {
        "ON_ROLL",    "SELECTED",   "TO_PRINT",   "YEAR_GRP",   "LEA_NUM",    "SCHOOL_NUM", "CLASS",      "SEN_STATUS",
        "FSM",        "IN_CARE",    "PLASCNEED1", "PLASCNEED2", "PLASCNEED3", "LEARN_DIFF", "OTHERNEED1", "OTHERNEED2",
        "PROVISION",  "ASSESSED",   "READING",    "WRITING",    "SPEAKING",   "LISTENING",  "NUMBER",     "USING",
        "SHAPE",      "DATA",       "SCIENQRY",   "LIFEPROC",   "MATERIALS",  "PHYSPROC",   "ART",        "CITIZEN",
        "DESIGN",     "GEOGRAPHY",  "HISTORY",    "ICT",        "MFL",        "MUSIC",      "PE",         "INTERACT",
        "INDEPEND",   "ATTENTION",  "PSHE",       "RE",         "READ_T1",    "WRITE_T1",   "SPEAK_T1",   "LISTEN_T1",
        "NUMBER_T1",  "USING_T1",   "SHAPE_T1",   "DATA_T1",    "SCIENQ_T1",  "LIFE_T1",    "MATLS_T1",   "PHYS_T1",
        "ART_T1",     "CITZN_T1",   "DESIGN_T1",  "GEOG_T1",    "HIST_T1",    "ICT_T1",     "MFL_T1",     "MUSIC_T1",
        "PE_T1",      "INTER_T1",   "INDEP_T1",   "ATTEN_T1",   "PSHE_T1",    "RE_T1",      "READ_T2",    "WRITE_T2",
        "SPEAK_T2",   "LISTEN_T2",  "NUMBER_T2",  "USING_T2",   "SHAPE_T2",   "DATA_T2",    "SCIENQ_T2",  "LIFE_T2",
        "MATLS_T2",   "PHYS_T2",    "ART_T2",     "CITZN_T2",   "DESIGN_T2",  "GEOG_T2",    "HIST_T2",    "ICT_T2",
        "MFL_T2",     "MUSIC_T2",   "PE_T2",      "INTER_T2",   "INDEP_T2",   "ATTEN_T2",   "PSHE_T2",    "RE_T2",
        "TGT1_VERFD", "TGT2_VERFD", "SURNAME",    "FORENAME",   "PUPIL_ID",   "PUPPREM1",   "PUPPREM2",   "PUPPREM3",
        "PUPPREM4"};
    // Checks the list above itself, so that a name lost while editing it shows as an error in the
    // test and not in the catalogue.
    ASSERT_EQ(expected.size(), 105u);
    // The pupil data and the returns each declare a year table of their own, and both must keep
    // the same fields in the same order.
    for (DataModuleId module : {DataModuleId::PupilData, DataModuleId::SchoolDataReturns}) {
        const TableDecl *year = findTableByFile("2011.DBF", module);
        ASSERT_NE(year, nullptr);
        // Must stop the test on a mismatch, because the loop below indexes the declared fields by
        // the expected list's length.
        ASSERT_EQ(year->fields.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(year->fields[i].name, expected[i]) << "field " << i + 1;
    }
    // Asked without a module, which gives the pupil-data declaration; the spot checks below are on
    // that one.
    const TableDecl *year = findTableByFile("2011.dbf");
    // Puts type and width into one short text: the enum value is itself the type's letter, so a
    // logical of width 1 gives "L1". A field that does not exist gives "-", which fails the
    // comparison readably where following a null pointer would crash.
    auto shape = [&](std::string_view name) {
        const FieldDecl *f = year->field(name);
        return f ? std::string(1, static_cast<char>(f->type)) + std::to_string(f->width) : std::string("-");
    };
    EXPECT_EQ(shape("SELECTED"), "L1");
    EXPECT_EQ(shape("YEAR_GRP"), "N2");
    EXPECT_EQ(shape("SCHOOL_NUM"), "C7");
    EXPECT_EQ(shape("PROVISION"), "C20");
    EXPECT_EQ(shape("ASSESSED"), "D8");
    EXPECT_EQ(shape("ATTEN_T2"), "N6");
    EXPECT_EQ(shape("SURNAME"), "C140");  // 35 characters, four bytes each
    EXPECT_EQ(shape("PUPIL_ID"), "F8");
}

// The module belongs to the key: taPupils, taMinus0, taMinus16 and taNotes are each listed under
// both PupilData and SchoolDataReturns and open a different table in each.
struct ComponentCase {
    DataModuleId module;
    std::string_view component;
    std::string_view file;  // as the catalogue spells it
};

// Every component the data modules declare, with the file it opens.
const ComponentCase kComponents[] = {
    {DataModuleId::Lookup, "taLanguageCodes", "LanguageCodes.dbf"},
    {DataModuleId::Lookup, "taEthnicityCodes", "EthnicityCodes.dbf"},
    {DataModuleId::Lookup, "taNQFLevels", "NQFLEVELS.DBF"},
    {DataModuleId::Lookup, "taStdQualTypes", "STDQUALTYPES.DBF"},
    {DataModuleId::Lookup, "taNcYears", "NC_YEARS.dbf"},
    {DataModuleId::Lookup, "taPData", "PData.dbf"},
    {DataModuleId::Lookup, "taPDataOld", "PDataOld.dbf"},
    {DataModuleId::Lookup, "taPAspects", "PAspects.dbf"},
    {DataModuleId::Lookup, "taPSubjects", "PSubjects.dbf"},
    {DataModuleId::Lookup, "taPAxis", "PAxis.dbf"},
    {DataModuleId::Lookup, "taPivatsXRef", "PIVATSXREF.DBF"},
    {DataModuleId::Lookup, "taPivats5SubjectXRef", "PIVATS5SUBJECTXREF.DBF"},
    {DataModuleId::Lookup, "taPivats5OutcomeXRef", "PIVATS5OUTCOMEXREF.DBF"},
    {DataModuleId::Lookup, "taSchools", "Schools.dbf"},
    {DataModuleId::Lookup, "taAuths", "Auths.dbf"},
    {DataModuleId::Lookup, "taAComp", "AComp.dbf"},
    {DataModuleId::Lookup, "taBackupTypes", "BackupTypes.dbf"},
    {DataModuleId::Lookup, "taImportValidationMatrix", "ImportValidationMatrix.dbf"},
    {DataModuleId::Lookup, "taCTFXRef", "CTFXRef.dbf"},
    {DataModuleId::Lookup, "taBSquaredXRef", "BSQUAREDXREF.DBF"},
    {DataModuleId::Lookup, "taMethods", "Methods.dbf"},
    {DataModuleId::Lookup, "taPgXRef", "PgXRef.dbf"},
    {DataModuleId::Lookup, "taPgQuartiles", "PGQUARTILES.DBF"},
    {DataModuleId::Settings, "taSystemSettings", "SystemSettings.dbf"},
    {DataModuleId::Settings, "taSiteSettings", "SiteSettings.dbf"},
    {DataModuleId::Settings, "taLocalSettings", "LocalSettings.dbf"},
    {DataModuleId::Settings, "taGlobalSettings", "GlobalSettings.dbf"},
    {DataModuleId::Settings, "taCounter", "Counter.dbf"},
    {DataModuleId::Settings, "taExternalData", "ExternalData.dbf"},
    {DataModuleId::Settings, "taUsers", "USERS.DBF"},
    {DataModuleId::Settings, "taUserList", "USERS.DBF"},
    {DataModuleId::Comparative, "taAverages", "Averages.dbf"},
    {DataModuleId::Comparative, "taPercentiles", "Percentiles.dbf"},
    {DataModuleId::Comparative, "taPercentilesFitted", "PercentilesFITTED.DBF"},
    {DataModuleId::Lck, "taLck", "Lck.dbf"},
    {DataModuleId::Audit, "taHistoryMinus0", "History_{year}.dbf"},
    {DataModuleId::Audit, "taHistoryMinus16", "History_{year}.dbf"},
    {DataModuleId::Audit, "taTarloNeedsHistoryMinus0", "NeedsHistory_{year}.dbf"},
    {DataModuleId::Audit, "taTarloNeedsHistoryMinus16", "NeedsHistory_{year}.dbf"},
    {DataModuleId::Audit, "taComputers", "Computers.dbf"},
    {DataModuleId::Audit, "taImportLog", "ImportLog.dbf"},
    {DataModuleId::Audit, "taExportLog", "ExportLog.dbf"},
    {DataModuleId::Temporary, "taCompData", "CompData.dbf"},
    {DataModuleId::Temporary, "taCompResults", "CompResults.dbf"},
    {DataModuleId::Temporary, "taSchlData", "SchlData.dbf"},
    {DataModuleId::Temporary, "taP6Data", "P6Data.dbf"},
    {DataModuleId::Temporary, "taP6DataGroupMax", "P6Data.dbf"},
    {DataModuleId::Temporary, "taSpreadData", "SpreadData.dbf"},
    {DataModuleId::Temporary, "taSpreadBands", "SpreadBands.dbf"},
    {DataModuleId::Temporary, "taValueAddedData", "ValueAddedData.dbf"},
    {DataModuleId::Temporary, "taToPrint", "ToPrint.dbf"},
    {DataModuleId::Import, "taInterim", "INTERIM.DBF"},
    {DataModuleId::Import, "taInterimCSV", "InterimCSV.dbf"},
    {DataModuleId::Import, "taInterimCSVLaModule", "InterimCSVLA.dbf"},
    {DataModuleId::Import, "taInterimCTF", "InterimCTF.DBF"},
    {DataModuleId::Import, "taInterimPivats", "InterimPIVATS.dbf"},
    {DataModuleId::Import, "taInterimBSquared", "INTERIMBSQUARED.DBF"},
    {DataModuleId::Import, "taInterimBareOnline", "InterimBareOnline.dbf"},
    {DataModuleId::Import, "taInterimAM7Values", "INTERIMAM7VALUES.DBF"},
    {DataModuleId::Import, "taPivats5Data", "Pivats5Data.dbf"},
    {DataModuleId::Import, "taSimsNeeds", "SIMSNEEDS.DBF"},
    {DataModuleId::Import, "taFieldImportTransform", "FieldImportTransform.dbf"},
    {DataModuleId::Import, "taValueImportTransform", "ValueImportTransform.dbf"},
    {DataModuleId::Import, "taImportTransformFields", "IMPORTTRANSFORMFIELDS.DBF"},
    {DataModuleId::Import, "taImportTransformValues", "IMPORTTRANSFORMVALUES.DBF"},
    {DataModuleId::PupilData, "taMinus0", "{year}.dbf"},
    {DataModuleId::PupilData, "taMinus16", "{year}.dbf"},
    {DataModuleId::PupilData, "taMinus0Edit", "{year}.dbf"},
    {DataModuleId::PupilData, "taMinus1Leavers", "{year}.dbf"},
    {DataModuleId::PupilData, "taLookupLists", "{year}.dbf"},
    {DataModuleId::PupilData, "taPupils", "Pupils.dbf"},
    {DataModuleId::PupilData, "taPupilsLookupLists", "Pupils.dbf"},
    {DataModuleId::PupilData, "taPupilCounter", "PupilCounter.dbf"},
    {DataModuleId::PupilData, "taNotes", "NOTES.DBF"},
    {DataModuleId::PupilData, "taEvidence", "EVIDENCE.DBF"},
    {DataModuleId::PupilData, "taEvidence2", "EVIDENCE.DBF"},
    {DataModuleId::PupilData, "taAddQuals", "ADDQUALS.DBF"},
    {DataModuleId::PupilData, "taUserQualTypes", "USERQUALTYPES.DBF"},
    {DataModuleId::PupilData, "taClassList", "Classes.dbf"},
    {DataModuleId::PupilData, "taGcse", "Gcse.dbf"},
    {DataModuleId::SchoolDataReturns, "taPupils", "Pupils.dbf"},
    {DataModuleId::SchoolDataReturns, "taMinus0", "{year}.dbf"},
    {DataModuleId::SchoolDataReturns, "taMinus16", "{year}.dbf"},
    {DataModuleId::SchoolDataReturns, "taNotes", "NOTES.DBF"},
    {DataModuleId::Installer, "taAllSystemSettings", "AllSystemSettings.dbf"},
    {DataModuleId::Installer, "taAllSchools", "AllSchools.dbf"},
    {DataModuleId::Installer, "taAllAuths", "AllAuths.dbf"},
};

// Looks each component up by name and module, then follows its table pointer back to the file and
// the module. Components for single years, such as taMinus0 and taMinus16, lead to one declaration
// whose file name holds {year}.
TEST(TableCatalogue, EveryDeclaredComponentOpensItsFile) {
    for (const ComponentCase &c : kComponents) {
        SCOPED_TRACE(std::string(c.component));
        const ComponentDecl *decl = findComponent(c.component, c.module);
        ASSERT_NE(decl, nullptr);
        // Compared exactly, case included, although the lookup by file ignores case: the
        // catalogue's own spelling is what is pinned here.
        EXPECT_EQ(decl->table->fileName, c.file);
        EXPECT_EQ(decl->table->module, c.module);
    }
    // The year components end at 16 years back in both families, so 17 must find nothing and not
    // fall back to another table.
    EXPECT_EQ(findComponent("taMinus17"), nullptr);
    EXPECT_EQ(findComponent("taHistoryMinus17"), nullptr);
    EXPECT_EQ(findComponent("taminus0"), nullptr) << "component names are exact";
    // Without a module the pupil-data module comes before the returns.
    EXPECT_EQ(findComponent("taPupils")->table->module, DataModuleId::PupilData);
}

// Checks the links between components: the active tag, the source of each lookup field and the
// master of each detail are held as names, so a misspelt one would otherwise come to light only
// when it is used.
TEST(TableCatalogue, ComponentsAreUniqueAndDeriveNoStoredField) {
    std::set<std::pair<DataModuleId, std::string>> seen;
    for (const ComponentDecl &c : allComponents()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.table, nullptr);
        // The module is part of the key because the same component name may occur once in each
        // module, as taPupils does.
        EXPECT_TRUE(seen.insert({c.table->module, c.name}).second) << "declared twice";
        if (!c.activeTag.empty()) {
            EXPECT_NE(c.table->tag(c.activeTag), nullptr) << c.activeTag;
        }
        for (const DerivedFieldDecl &d : c.derived) {
            EXPECT_EQ(c.table->field(d.name), nullptr) << d.name << " would shadow a stored field";
            // A looked-up field takes its value from the field of the same name in the source
            // component's table. The source is searched for without a module, so it may live in a
            // different module from the component that uses it.
            if (d.kind == DerivedKind::Lookup) {
                const ComponentDecl *source = findComponent(d.source);
                ASSERT_NE(source, nullptr) << d.source;
                EXPECT_NE(source->table->field(d.name), nullptr) << d.name << " is not in " << d.source;
            }
        }
        if (!c.master.empty()) {
            // The master is looked up in the component's own module, so the returns' year tables
            // follow the returns' taMinus0 and not the pupil-data one.
            const ComponentDecl *master = findComponent(c.master, c.table->module);
            ASSERT_NE(master, nullptr);
            // A detail follows its master through an order that starts with the pupil key.
            const TagDecl *order = c.table->tag(c.activeTag);
            // Also catches a detail that names no active tag, since it would have no order to
            // follow its master by.
            ASSERT_NE(order, nullptr);
            // rfind with position 0 can match only at the very start, so a result of 0 means the
            // key begins with the pupil key. What follows it in the key is free.
            EXPECT_EQ(order->expression.rfind("STR(PUPIL_ID,8,0)", 0), 0u) << order->expression;
        }
    }
}

// A second cursor is another component on a table that already has an owner. It shares the table
// and the slot, while its commit level, active tag and filter may be its own, as the checks after
// the loop show.
TEST(TableCatalogue, SecondCursorsShareTheirOwnersFile) {
    struct Case {
        std::string_view cursor, owner;
    };
    for (const Case c :
         {Case{"taMinus0Edit", "taMinus0"}, Case{"taLookupLists", "taMinus0"}, Case{"taMinus1Leavers", "taMinus1"},
          Case{"taPupilsLookupLists", "taPupils"}, Case{"taEvidence2", "taEvidence"},
          Case{"taP6DataGroupMax", "taP6Data"}, Case{"taUserList", "taUsers"}}) {
        SCOPED_TRACE(std::string(c.cursor));
        const ComponentDecl *cursor = findComponent(c.cursor);
        const ComponentDecl *owner = findComponent(c.owner);
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(owner, nullptr);
        EXPECT_TRUE(cursor->secondCursor);
        EXPECT_FALSE(owner->secondCursor);
        // Compares pointers: both must refer to the same declaration, not to two declarations that
        // happen to be alike.
        EXPECT_EQ(cursor->table, owner->table);
        EXPECT_EQ(cursor->slot, owner->slot);
    }
    // The lookup cursor has a commit level of its own: its year table is declared with
    // EngineDefault, yet the cursor has None.
    EXPECT_EQ(findComponent("taLookupLists")->commit, CommitLevel::None);
    EXPECT_TRUE(findComponent("taP6DataGroupMax")->filtered);
    EXPECT_EQ(findComponent("taP6DataGroupMax")->activeTag, "GROUP_MAX");
    // The earlier years are details of the current one. taMinus0 has an empty master because it
    // heads the chain itself.
    EXPECT_EQ(findComponent("taMinus5")->master, "taMinus0");
    EXPECT_EQ(findComponent("taMinus0")->master, "");
    EXPECT_EQ(findComponent("taMinus5", DataModuleId::SchoolDataReturns)->master, "taMinus0");
}

// Pins the whole set of tags on the pupil table. A tag added, dropped or keyed differently fails
// here, so such a change has to be made in this list too.
TEST(TableCatalogue, PupilsTagsAreExact) {
    const TableDecl *pupils = findTableByFile("PUPILS.DBF");
    ASSERT_NE(pupils, nullptr);
    EXPECT_EQ(pupils->module, DataModuleId::PupilData);
    struct Case {
        std::string_view tag, expression;
    };
    const Case expected[] = {{"UPN", "UPN"},
                             {"ADNO", "ADNO"},
                             {"PUPIL_ID", "STR(PUPIL_ID,8,0)"},
                             {"UPN_FUPN", "UPN+FORMER_UPN"},
                             {"SCHOOL_NUM", "SCHOOL_NUM"},
                             {"SCHNAME", "SCHOOL_NUM+SURNAME+FORENAME+UPN"}};
    // The equal count, together with finding each expected tag by name, leaves no room for an
    // extra one.
    ASSERT_EQ(pupils->tags.size(), std::size(expected));
    for (const Case &c : expected) {
        const TagDecl *tag = pupils->tag(c.tag);
        ASSERT_NE(tag, nullptr) << c.tag;
        EXPECT_EQ(tag->expression, c.expression);
        // All six are plain ascending, case-sensitive orders that keep every row. A unique tag
        // would leave out rows with a repeated key, such as pupils whose UPN is blank.
        EXPECT_FALSE(tag->unique || tag->descending || tag->caseInsensitive) << c.tag;
    }
    EXPECT_EQ(pupils->activeTag, "PUPIL_ID");
}

// Seeks by pupil build one key, STR(PUPIL_ID,8,0); every table that has a PUPIL_ID tag must key
// it that way, and the field must print in eight digits.
TEST(TableCatalogue, EveryPupilIdTagUsesThePupilKey) {
    int tables = 0;
    for (const TableDecl &t : allTables()) {
        const FieldDecl *id = t.field("PUPIL_ID");
        if (!id) continue;
        SCOPED_TRACE(label(t));
        // Eight digits without decimals fill STR(PUPIL_ID,8,0) exactly. A wider field could hold a
        // number the key cannot print.
        EXPECT_EQ(id->type, FieldType::Float);
        EXPECT_EQ(id->width, 8);
        EXPECT_EQ(id->decimals, 0);
        // A table may hold PUPIL_ID without a tag on it; then only the field's type and size are
        // checked, and the table is not counted.
        if (const TagDecl *tag = t.tag("PUPIL_ID")) {
            EXPECT_EQ(tag->expression, "STR(PUPIL_ID,8,0)");
            ++tables;
        }
    }
    // Keeps the test from passing with nothing checked, should the tag be renamed or the lookup
    // stop finding it.
    EXPECT_GE(tables, 9);
}

TEST(TableCatalogue, HistoryKeysFindAPupilsRowsOfOneFieldNewestFirst) {
    const TableDecl *history = findTableByFile("history_2011.dbf");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->module, DataModuleId::Audit);
    // The parts run from pupil to subject to time, so a seek on pupil and padded subject lands on
    // the first row of that group. DESC turns the order of the timestamp round, which makes that
    // row the newest. STR(TIMESTAMP,18,8) leaves 18 - 8 - 1 = 9 digits before the point.
    EXPECT_EQ(history->tag("PUPSUBDATM")->expression,
              "STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)");
    EXPECT_EQ(history->activeTag, "PUPSUBDATM");
    // Every year-table field name fits SUBJECT, so a padded name is the whole key part.
    const TableDecl *year = findTableByFile("2011.dbf");
    const int subject = history->field("SUBJECT")->width;
    for (const FieldDecl &f : year->fields) EXPECT_LE(static_cast<int>(f.name.size()), subject) << f.name;
    EXPECT_NE(history->field("UPN"), nullptr) << "UPNSUBDATM needs it";

    const TableDecl *needs = findTableByFile("NEEDSHISTORY_2011.DBF");
    ASSERT_NE(needs, nullptr);
    // Only the start of this key is pinned: pupil first, then need, so one pupil's rows for one
    // need lie together.
    EXPECT_EQ(needs->tag("PUPNEEDDAT")->expression.rfind("STR(PUPIL_ID,8,0)+NEED+", 0), 0u);
    EXPECT_GE(needs->field("NEED")->width, 10) << "holds OTHERNEED1";
}

// Covers tags of both kinds and two plain ones. YEARSCOREU and YEAR_SCORE sit in the same file
// with different flags, as do NAME_DATE and UPN, so the flags must be set tag by tag and not for a
// whole table.
TEST(TableCatalogue, UniqueAndCaseInsensitiveTagsAreMarked) {
    struct Case {
        std::string_view file, tag;
        bool unique, caseInsensitive;
    };
    const Case cases[] = {
        {"SchlData.dbf", "YEARSCOREU", true, false},  {"SchlData.dbf", "YEAR_SCORE", false, false},
        {"P6Data.dbf", "GROUP_KEYU", true, false},    {"ValueAddedData.dbf", "START_ENDU", true, false},
        {"2011.dbf", "SCHNAMEPUP", false, true},      {"USERS.DBF", "NAME", false, true},
        {"INTERIM.DBF", "STATUS_NAM", false, true},   {"INTERIMBSQUARED.DBF", "NAME_DATE", false, true},
        {"INTERIMBSQUARED.DBF", "UPN", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::string(c.tag));
        const TableDecl *t = findTableByFile(c.file);
        ASSERT_NE(t, nullptr);
        const TagDecl *tag = t->tag(c.tag);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->unique, c.unique);
        EXPECT_EQ(tag->caseInsensitive, c.caseInsensitive);
    }
    // Fixed widths keep the parts in place: YEAR 5 and SCORE 7.5 give " 25" and " 7.5", seven
    // characters in all. A seek has to add the same 20 and pad in the same way to find a row.
    EXPECT_EQ(findTableByFile("SchlData.dbf")->tag("YEARSCOREU")->expression, "STR(YEAR+20,3,0)+STR(SCORE,4,1)");
}

// Keys that filters elsewhere compare with QKeyVal or seek by prefix.
TEST(TableCatalogue, KeysBeginAsTheirFiltersAndSeeksExpect) {
    struct Case {
        std::string_view file, tag, prefix;
    };
    // In the SELECTED key the letters also set the order: "A" sorts before "Z", so selected pupils
    // form one block apart from the rest.
    const Case cases[] = {
        {"Classes.dbf", "CLASS", "SCHOOL_NUM+YEAR+"},           // school number + year
        {"2011.dbf", "SELECTED", "IIF(SELECTED,\"A\",\"Z\")"},  // QKeyVal("SELECTED")="A"
        {"ExportLog.dbf", "YRTYPSTAMP", "YEAR+EXPORTTYPE+"},    // seek year + "ANON"
        {"PGQUARTILES.DBF", "KSSUBJRES", "START_KS+END_KS+SUBJECT+START_RES"},
        {"ImportLog.dbf", "YRTYPTIME", "DESC(YEAR)+DATATYPE+"},
        {"Percentiles.dbf", "NEEDSUBJ", "MAIN_NEED+SUBJECT"},
        {"PercentilesFITTED.DBF", "NEEDSUBJYR", "MAIN_NEED+SUBJECT+STR(YEAR,3,0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::string(c.tag));
        const TableDecl *t = findTableByFile(c.file);
        ASSERT_NE(t, nullptr);
        const TagDecl *tag = t->tag(c.tag);
        ASSERT_NE(tag, nullptr);
        // The tail of a key may change without failing here, but a change in the leading parts
        // would leave a seek or filter comparing against the wrong characters.
        EXPECT_EQ(tag->expression.rfind(c.prefix, 0), 0u) << tag->expression;
    }
}

TEST(TableCatalogue, FilesAreFoundWithoutRegardToCase) {
    struct Case {
        std::string_view asked;
        // Without a value every module may answer; with one, only that module's tables count.
        std::optional<DataModuleId> module;
        std::string_view declared;  // empty: no table
        // Not looked at in the cases that expect no table, which is why those may leave it out.
        DataModuleId expectedModule = DataModuleId::Lookup;
    };
    // The year in a file name must be four digits, so 201.dbf, History_201.dbf and
    // History_20X1.dbf find nothing. Neither does the index file 2011.nsx. Pupils.dbf asked of
    // Lookup fails as well, because a named module is not widened to the others.
    const Case cases[] = {
        {"pupils.dbf", std::nullopt, "Pupils.dbf", DataModuleId::PupilData},
        {"PUPILS.DBF", DataModuleId::SchoolDataReturns, "Pupils.dbf", DataModuleId::SchoolDataReturns},
        {"2011.DBF", std::nullopt, "{year}.dbf", DataModuleId::PupilData},
        {"History_2000.DBF", std::nullopt, "History_{year}.dbf", DataModuleId::Audit},
        {"NeedsHistory_2020.dbf", std::nullopt, "NeedsHistory_{year}.dbf", DataModuleId::Audit},
        {"compdata.dbf", std::nullopt, "CompData.dbf", DataModuleId::Temporary},
        {"lck.DBF", std::nullopt, "Lck.dbf", DataModuleId::Lck},
        {"interimpivatsnew.dbf", std::nullopt, "InterimPivatsNew.dbf", DataModuleId::Import},
        {"History_201.dbf", std::nullopt, {}},
        {"History_20X1.dbf", std::nullopt, {}},
        {"201.dbf", std::nullopt, {}},
        {"2011.nsx", std::nullopt, {}},
        {"Pupils.dbf", DataModuleId::Lookup, {}},
        {"FULL.DBF", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.asked));
        const TableDecl *t = findTableByFile(c.asked, c.module);
        // A case without a declared name ends here, before the lines below that need a table.
        if (c.declared.empty()) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->fileName, c.declared);
        EXPECT_EQ(t->module, c.expectedModule);
    }
    // The year comes from the argument and not from the name the table was found by:
    // History_2011.dbf asked for 2004 gives History_2004.dbf. A name without {year} comes back
    // unchanged.
    EXPECT_EQ(findTableByFile("2011.dbf")->fileNameFor(2011), "2011.dbf");
    EXPECT_EQ(findTableByFile("History_2011.dbf")->fileNameFor(2004), "History_2004.dbf");
    EXPECT_EQ(findTableByFile("Pupils.dbf")->fileNameFor(2011), "Pupils.dbf");
}

// Two declarations of one file in the same module would make the lookup by file ambiguous, so each
// pair of module and file must be unique.
TEST(TableCatalogue, OneDeclarationPerFileOfAModule) {
    std::set<std::pair<DataModuleId, std::string>> files;
    // Upper-cased because the lookup by file ignores case; "NOTES.DBF" and "Notes.dbf" in one
    // module would be the same file.
    for (const TableDecl &t : allTables()) EXPECT_TRUE(files.insert({t.module, upper(t.fileName)}).second) << label(t);
    std::size_t total = 0;
    // Runs over the ids by number, which relies on Installer being the last of them. If a new
    // module were added after it, that module's tables would be missing from the sum and the total
    // below would fail.
    for (int m = 0; m <= static_cast<int>(DataModuleId::Installer); ++m)
        total += tablesOf(static_cast<DataModuleId>(m)).size();
    EXPECT_EQ(total, allTables().size());
    EXPECT_EQ(tablesOf(DataModuleId::Lookup).size(), 23u);
}

TEST(TableCatalogue, ModulesLiveInTheirFolders) {
    struct Case {
        DataModuleId module;
        // No value means that the module has no folder under Data, as for the temporary and the
        // installer tables.
        std::optional<std::string_view> folder;
        std::string_view className;
    };
    const Case cases[] = {
        {DataModuleId::Lookup, "Data/LKP", "TdmLookup"},
        {DataModuleId::Settings, "Data/SET", "TdmSettings"},
        {DataModuleId::Import, "Data/IMP", "TdmImport"},
        {DataModuleId::PupilData, "Data/PPD", "TdmPupilData"},
        {DataModuleId::Comparative, "Data/CMP", "TdmComparative"},
        {DataModuleId::Audit, "Data/AUD", "TdmAudit"},
        {DataModuleId::Temporary, std::nullopt, "TdmTemporary"},
        {DataModuleId::Lck, "Data/LCK", "TdmLck"},
        {DataModuleId::SchoolDataReturns, "Data/SDR", "TdmSchoolDataReturns"},
        {DataModuleId::Installer, std::nullopt, "TdmInstaller"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dataFolder(c.module), c.folder) << c.className;
        EXPECT_EQ(moduleClassName(c.module), c.className);
    }
    // Ties the constant to the enum's order: a module inserted before SchoolDataReturns has to
    // raise the count as well. One placed after it is not counted.
    EXPECT_EQ(static_cast<int>(DataModuleId::SchoolDataReturns) + 1, kDataModuleCount);
}

// The start-up copies exactly these template files into the working folder, so the working tables
// with an index file are exactly the ones whose NSX is among them.
TEST(TableCatalogue, WorkingTablesMatchTheTemplateFiles) {
    // Written in upper case to match the names built below. COMPRESULTS, SPREADBANDS and TOPRINT
    // have no NSX here, so giving one of those tables an index file means adding a template for it
    // too.
    const std::set<std::string> templates = {
        "COMPDATA.DBF",       "COMPDATA.NSX",       "COMPRESULTS.DBF", "P6DATA.DBF",     "P6DATA.NSX",
        "SCHLDATA.DBF",       "SCHLDATA.NSX",       "SPREADBANDS.DBF", "SPREADDATA.DBF", "SPREADDATA.NSX",
        "VALUEADDEDDATA.DBF", "VALUEADDEDDATA.NSX", "TOPRINT.DBF"};
    std::set<std::string> declared;
    for (const TableDecl *t : tablesOf(DataModuleId::Temporary)) {
        // Temporary tables without this flag are left out, since no template is expected for them.
        if (!t->flags.workingTable) continue;
        const std::string file = upper(t->fileName);
        declared.insert(file);
        // Drops the last four characters, the ".DBF", and adds the index extension: P6DATA.DBF
        // gives P6DATA.NSX.
        if (t->hasIndexFile()) declared.insert(file.substr(0, file.size() - 4) + ".NSX");
    }
    // Comparing whole sets fails both ways: for a template that no table declares and for a
    // working table that has no template.
    EXPECT_EQ(declared, templates);
}

// Where a module has one rule it is checked for every table by the switch; the other modules mix
// their levels, so chosen tables are checked by name after the loop.
TEST(TableCatalogue, CommitLevelsFollowTheModules) {
    for (const TableDecl &t : allTables()) {
        SCOPED_TRACE(label(t));
        switch (t.module) {
        case DataModuleId::Lookup:
        case DataModuleId::Comparative:
        case DataModuleId::Temporary: EXPECT_EQ(t.commit, CommitLevel::None); break;
        case DataModuleId::Settings:
            // The one exception in the settings module: taExternalData has None while its
            // neighbours have Full.
            EXPECT_EQ(t.commit, t.component == "taExternalData" ? CommitLevel::None : CommitLevel::Full);
            break;
        case DataModuleId::Lck: EXPECT_EQ(t.commit, CommitLevel::Full); break;
        // The import module shows why these have no common rule: INTERIM.DBF below is Full while
        // InterimCTF.DBF is EngineDefault.
        default: break;
        }
    }
    for (std::string_view name : {"PupilCounter.dbf", "NOTES.DBF", "EVIDENCE.DBF", "ADDQUALS.DBF", "INTERIM.DBF",
                                  "InterimCSV.dbf", "InterimCSVLA.dbf"})
        EXPECT_EQ(findTableByFile(name)->commit, CommitLevel::Full) << name;
    // These leave the level to the engine. The expectation is spelled out so that a change to None
    // or Full has to be deliberate.
    for (std::string_view name : {"2011.dbf", "Pupils.dbf", "History_2011.dbf", "InterimCTF.DBF"})
        EXPECT_EQ(findTableByFile(name)->commit, CommitLevel::EngineDefault) << name;
}

// The return import copies a return's pupil rows into INTERIM.DBF and back into Pupils.dbf field
// by field by name; the matching copies the pupil's identity into the TARLO_ columns.
TEST(TableCatalogue, StagingHoldsEveryPupilField) {
    const TableDecl *pupils = findTableByFile("Pupils.dbf");
    const TableDecl *interim = findTableByFile("INTERIM.DBF");
    // Checks one direction only: each pupil field must be in the staging table, which may have
    // further columns of its own. A field added to Pupils.dbf therefore has to be added to
    // INTERIM.DBF too.
    for (const FieldDecl &f : pupils->fields) {
        const FieldDecl *staged = interim->field(f.name);
        ASSERT_NE(staged, nullptr) << f.name;
        EXPECT_EQ(staged->type, f.type) << f.name;
        // A first language is staged as the file gives it (an extended code such as ARAA) and stored
        // as its main code; every other field is staged exactly as the pupil table holds it.
        if (f.name == "FIRST_LANG")
            EXPECT_GE(staged->width, f.width) << f.name;
        else
            EXPECT_EQ(staged->width, f.width) << f.name;
        EXPECT_EQ(staged->decimals, f.decimals) << f.name;
    }
    struct Copy {
        std::string_view from, to;
    };
    // These staging tables need not hold every pupil field, but each has the columns that take a
    // matched pupil's identity.
    for (const std::string_view file : {"INTERIM.DBF", "InterimCTF.DBF", "INTERIMBSQUARED.DBF", "InterimBareOnline.dbf",
                                        "InterimPIVATS.dbf", "InterimPivatsNew.dbf", "InterimPivats5.dbf"}) {
        const TableDecl *staging = findTableByFile(file);
        ASSERT_NE(staging, nullptr) << file;
        for (const Copy c : {Copy{"UPN", "TARLO_UPN"}, Copy{"SURNAME", "TARLO_SNM"}, Copy{"FORENAME", "TARLO_FNM"},
                             Copy{"SEX", "TARLO_SEX"}, Copy{"PUPIL_ID", "PUPIL_ID"}}) {
            const FieldDecl *to = staging->field(c.to);
            ASSERT_NE(to, nullptr) << file << " " << c.to;
            // Wider is allowed, but a narrower column could not hold the longest value of the
            // pupil table, and the identity would arrive cut short.
            EXPECT_GE(to->width, pupils->field(c.from)->width) << file << " " << c.to;
        }
    }
}

// The CSV readers compare the header with the staging table's fields in order.
TEST(TableCatalogue, CsvStagingColumnsAreTheFileHeader) {
    const std::vector<std::string_view> school = {
        "UPN",        "FORMERUPN",  "SURNAME",    "FORENAME",  "ADNO",       "GENDER",     "DOB",       "DOA",
        "DOL",        "NCYEAR",     "FSM",        "INCARE",    "ETHNICITY",  "FIRSTLANG",  "SENSTATUS", "CLASS",
        "PLASCNEED1", "PLASCNEED2", "PLASCNEED3", "LEARNDIFF", "OTHERNEED1", "OTHERNEED2", "PROVISION"};
    const TableDecl *csv = findTableByFile("InterimCSV.dbf");
    const TableDecl *la = findTableByFile("InterimCSVLA.dbf");
    // Both sizes must stop the test when they differ, because the loop below indexes the two
    // tables by the length of the list.
    ASSERT_EQ(csv->fields.size(), school.size());
    ASSERT_EQ(la->fields.size(), school.size() + 1);
    // The LA file has the school number in front and is otherwise the same, so column i of the
    // school file is column i + 1 here: UPN is 0 in one and 1 in the other.
    EXPECT_EQ(la->fields[0].name, "SCHOOL_NUM");
    for (std::size_t i = 0; i < school.size(); ++i) {
        EXPECT_EQ(csv->fields[i].name, school[i]);
        EXPECT_EQ(la->fields[i + 1].name, school[i]);
        // Even dates and years such as DOB and NCYEAR are text columns in this table, so a value
        // that is not a proper date or number can still be staged.
        EXPECT_EQ(csv->fields[i].type, FieldType::Character);
    }
}

}  // namespace
}  // namespace tarlo::core
