// Every index key and filter the program uses compiles against its table, with the key
// length the index will give it.

#include <gtest/gtest.h>

#include "FakeTable.h"

namespace tarlo::dbf::test {
namespace {

using expr::Expression;

// Comma-separated field declarations, a name then a type letter, with a width after C. They are
// appended to the evidence table's own list, so this string has no comma at either end and the
// text before it there ends in one. Being defined above evidence, it is also constructed before
// it.
const std::string kAspects =
    "READING L, WRITING L, SPEAKING L, LISTENING L, NUMBER L, USING L, SHAPE L, DATA L, SCIENQRY L, LIFEPROC L, "
    "MATERIALS L, PHYSPROC L, ART L, CITIZEN L, DESIGN L, GEOGRAPHY L, HISTORY L, ICT L, MFL L, MUSIC L, PE L, "
    "PSHE L, RE L, INTERACT L, INDEPEND L, ATTENTION L";

// The second list pairs index tag names with key lengths, apart from the fields because the two
// can differ. SELECTED is a logical field, but its tag has a one-letter text key, \"A\" or \"Z\".
// SCHNAMEPUP is no field at all: its 85 is 7 for SCHOOL_NUM, 35 and 35 for the names and 8 for the
// STR of PUPIL_ID. Each tag named in a QKeyVal filter below has its entry here, and no other table
// in the catalogue needs such a list.
const FakeTable yearTable(
    "SCHOOL_NUM C7, CLASS C10, LEARN_DIFF C4, YEAR_GRP N, PUPIL_ID F, SURNAME C35, FORENAME C35, SELECTED L, "
    "LEA_NUM C3, ON_ROLL L, TGT1_VERFD L, TGT2_VERFD L, OTHERNEED1 C4, OTHERNEED2 C4, PUPPREM1 L, PUPPREM2 L, "
    "PUPPREM3 L, PUPPREM4 L, IN_CARE L, FSM L, TO_PRINT L",
    {{"SCHOOL_NUM", 7},
     {"CLASS", 10},
     {"LEARN_DIFF", 4},
     {"YEAR_GRP", 2},
     {"PUPIL_ID", 8},
     {"SCHNAMEPUP", 85},
     {"SELECTED", 1},
     {"LEA_NUM", 3}});
// UPN and FORMER_UPN are both 13 wide, which gives their joined key its 26.
const FakeTable
    pupils("LEA_NUM C3, SCHOOL_NUM C7, UPN C13, ADNO C6, SURNAME C35, FORENAME C35, SEX C1, DOB D, FIRST_LANG C3, "
           "ETHNICITY C4, POSTCODE C8, DOA D, DOL D, TO_PRINT L, PUPIL_ID F, FORMER_UPN C13");
// INDEX_DATE is a date, so it enters a text key through DTOS as eight characters; DESCEND reverses
// the order and leaves the length at 8.
const FakeTable notes("CREATED D, UPDATED D, INDEX_DATE D, NOTE C200, PUPIL_ID F");
// The aspects are logical fields, so filters use them bare, as in READING.or.WRITING, with no
// comparison.
const FakeTable evidence("YEAR C4, FILENAME C30, UPN C13, PUPIL_ID F, " + kAspects);
const FakeTable addQuals("ACAD_YEAR C10, QUAL_NCYR C3, QUAL_TYPE C25, NQF_LEVEL C10, PUPIL_ID F");
// TIMESTAMP has no width of its own here. The keys give it one with STR(TIMESTAMP,18,8), which
// adds 18 to the length wherever it appears.
const FakeTable history("UPN C13, PUPIL_ID F, SUBJECT C10, NEED C10, TIMESTAMP F, METHOD_ID N");
const FakeTable importLog("YEAR C4, DATATYPE C3, TIMESTAMP F, FILENAME C50, METHOD_ID N");
const FakeTable exportLog("YEAR C4, EXPORTTYPE C10, TIMESTAMP F");
const FakeTable users("USER_ID C4, SURNAME C35, FORENAME C35");
const FakeTable comparative("MAIN_NEED C5, SUBJECT C10, YEAR N");
const FakeTable ctfXRef("XREFID N, CTFVALUE C4, PSCORE F");
const FakeTable compData("GROUP_KEY C20, SCHOOL_NUM C7, FULLNAME C50, USES_GCSE C1, PCTLSTATUS C1, RESSTATUS C1");
// FULLNAME is 37 here but 50 in compData and valueAdded, so a key length worked out for one of
// those does not carry over to this table.
const FakeTable schlData("SCHOOL_NUM C7, FULLNAME C37, YEAR N, SCORE F");
const FakeTable p6Data("GROUP_KEY C20, MAX_VALUE F");
const FakeTable spreadData("USES_GCSE C1, DIFFERENCE F");
const FakeTable valueAdded("SCHOOL_NUM C7, FULLNAME C50, START_VAL F, END_VAL F");
const FakeTable toPrint("PUPIL_ID F, FULLNAME C30, TO_PRINT L");
// The names and UPN appear twice, plain and with the TARLO_ prefix, and one key joins both sets
// after the status: 2+35+35+13+35+35+13 makes 168.
const FakeTable interim(
    "UPN C13, SURNAME C35, FORENAME C35, FORMER_UPN C13, STATUS N, TARLO_SNM C35, TARLO_FNM C35, TARLO_UPN C13, "
    "PUPIL_ID F, NC_YEAR C3, DOL D, DOA D, PROCESSED L, YEAR C4");
// ASSESSED is text of ten characters here and a date in interimBSquared, so the keys of the two
// tables take it differently: RIGHT(ASSESSED,4) here, DTOS(ASSESSED) there.
const FakeTable interimPivats("UPN C13, SURNAME C30, FORENAME C50, ASSESSED C10, STATUS N");
const FakeTable interimBSquared("UPN C13, SURNAME C35, FORENAME C35, ASSESSED D, STATUS N");
const FakeTable simsNeeds("UPN C13, RANKING N, NEED_CODE C6");
// IMPORT_VAL is the widest field declared here and gives the longest key in the catalogue, 10+512
// or 522 characters.
const FakeTable transforms("TXFRMID F, NAME C20, TYPE C10, TARLO_VAL C255, IMPORT_VAL C512");

// One row of the catalogue: an expression, the table it compiles against and what the compiled
// form must report. The table is held by pointer and not owned, which works because the tables are
// namespace-scope objects that outlive the tests.
struct CatalogueCase {
    const FakeTable *table;
    const char *expression;
    ValueType type;
    // For text, the full key length, counted from declared field widths and STR lengths and not
    // from any one record's value. Logical rows have 1, and the one numeric row has 8.
    int width;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CatalogueCase. Without it a failing row would be shown as the raw bytes of the struct instead of
// its expression.
void PrintTo(const CatalogueCase &c, std::ostream *os) { *os << c.expression; }

constexpr ValueType C = ValueType::Text;
constexpr ValueType Lg = ValueType::Logical;
// Used by a single row, the bare PUPIL_ID key of notes, which stays a number instead of passing
// through STR.
constexpr ValueType Nm = ValueType::Number;

// Holds no state. Both lists below instantiate this one suite, so keys and filters go through the
// same test body.
class Catalogue : public ::testing::TestWithParam<CatalogueCase> {};

// The checks are EXPECTs, so a row with a wrong type still reports its width and is still
// evaluated.
TEST_P(Catalogue, CompilesWithItsKeyLength) {
    const CatalogueCase &c = GetParam();
    Expression e = Expression::compile(c.expression, *c.table);
    EXPECT_EQ(e.resultType(), c.type);
    EXPECT_EQ(e.resultWidth(), c.width);

    // No field is set on this record, so the expression also has to evaluate when there is nothing
    // in the fields, blank dates included.
    FakeRecord blank(*c.table);
    Value v = e.evaluate(blank);
    // The value may be shorter than the declared width but never longer, since the index reserves
    // that many characters for it. Logical and numeric results are evaluated without their value
    // being checked.
    if (c.type == C) {
        EXPECT_LE(v.asText().size(), static_cast<std::size_t>(c.width));
    }
}

// Widths add up over the parts of a key: UPN+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)
// is 13+10+18+3, or 44. UPPER and DESCEND keep the length of their argument, and IIF takes the
// longer branch, 5 for TRUE and FALSE. RIGHT counts at the width of its whole argument: the
// interimPivats key is expected at 30+50+10, or 90, although RIGHT(ASSESSED,4) yields at most four
// characters. Changing a field's width in a table above means reworking each sum that includes it.
INSTANTIATE_TEST_SUITE_P(
    Keys, Catalogue,
    ::testing::Values(
        CatalogueCase{&yearTable, "SCHOOL_NUM", C, 7}, CatalogueCase{&yearTable, "STR(YEAR_GRP,2,0)", C, 2},
        CatalogueCase{&yearTable, "STR(PUPIL_ID,8,0)", C, 8},
        CatalogueCase{&yearTable, "SCHOOL_NUM+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", C, 85},
        CatalogueCase{&yearTable, "IF(SELECTED,\"A\",\"Z\")", C, 1},
        CatalogueCase{&yearTable, "IIF(SELECTED,\"TRUE\",\"FALSE\")", C, 5},
        CatalogueCase{&yearTable, "STR(YEAR_GRP,2,0)+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", C, 80},
        CatalogueCase{&yearTable, "IIF(IN_CARE,\"A\",\"B\")", C, 1},
        CatalogueCase{&yearTable, "IIF(PUPPREM1.or.PUPPREM2,\"A\",\"B\")", C, 1},
        CatalogueCase{&pupils, "UPN+FORMER_UPN", C, 26},
        CatalogueCase{&pupils, "SCHOOL_NUM+SURNAME+FORENAME+UPN", C, 90},
        CatalogueCase{&notes, "DESCEND(DTOS(INDEX_DATE))", C, 8},
        CatalogueCase{&notes, "STR(PUPIL_ID,8,0)+DESCEND(DTOS(INDEX_DATE))", C, 16},
        CatalogueCase{&notes, "PUPIL_ID", Nm, 8}, CatalogueCase{&evidence, "UPN+DESCEND(YEAR)", C, 17},
        CatalogueCase{&evidence, "UPN+YEAR+FILENAME", C, 47},
        CatalogueCase{&evidence, "STR(PUPIL_ID,8,0)+DESCEND(YEAR)", C, 12},
        CatalogueCase{&evidence, "STR(PUPIL_ID,8,0)+YEAR+FILENAME", C, 42},
        CatalogueCase{&addQuals, "STR(PUPIL_ID,8,0)+DESCEND(ACAD_YEAR)+QUAL_TYPE", C, 43},
        CatalogueCase{&history, "UPN+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)", C, 44},
        CatalogueCase{&history, "STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)", C, 39},
        CatalogueCase{&history, "UPN+NEED+DESC(STR(TIMESTAMP,18,8))", C, 41},
        CatalogueCase{&importLog, "DESC(YEAR)+DATATYPE+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)", C, 28},
        CatalogueCase{&exportLog, "EXPORTTYPE+DESC(STR(TIMESTAMP,18,8))", C, 28},
        CatalogueCase{&users, "UPPER(SURNAME+FORENAME)", C, 70},
        CatalogueCase{&comparative, "MAIN_NEED+STR(YEAR,3,0)", C, 8},
        CatalogueCase{&comparative, "MAIN_NEED+SUBJECT+STR(YEAR,3,0)", C, 18},
        CatalogueCase{&ctfXRef, "STR(XREFID,1,0)+CTFVALUE", C, 5},
        CatalogueCase{&compData, "GROUP_KEY+USES_GCSE+SCHOOL_NUM+FULLNAME", C, 78},
        CatalogueCase{&compData, "GROUP_KEY+PCTLSTATUS+SCHOOL_NUM+FULLNAME", C, 78},
        CatalogueCase{&schlData, "STR(YEAR+20,3,0)+STR(SCORE,4,1)+SCHOOL_NUM+FULLNAME", C, 51},
        CatalogueCase{&schlData, "STR(YEAR+20,3,0)+STR(SCORE,4,1)", C, 7},
        CatalogueCase{&schlData, "STR(YEAR,3,0)", C, 3},
        CatalogueCase{&p6Data, "GROUP_KEY+DESCEND(STR(MAX_VALUE,5,2))", C, 25},
        CatalogueCase{&spreadData, "USES_GCSE+STR(DIFFERENCE,10,2)", C, 11},
        CatalogueCase{&valueAdded, "STR(START_VAL,5,2)+STR(END_VAL,5,2)+SCHOOL_NUM+FULLNAME", C, 67},
        CatalogueCase{&toPrint, "FULLNAME+STR(PUPIL_ID,8,0)", C, 38},
        CatalogueCase{&interim, "UPPER(SURNAME+FORENAME+UPN)", C, 83},
        CatalogueCase{&interim, "STR(STATUS,2,0)+UPPER(SURNAME+FORENAME+UPN+TARLO_SNM+TARLO_FNM+TARLO_UPN)", C, 168},
        CatalogueCase{&interim, "DESC(STR(STATUS,2,0))+UPPER(SURNAME+FORENAME+UPN)", C, 85},
        CatalogueCase{&interimPivats, "SURNAME+FORENAME+DESCEND(RIGHT(ASSESSED,4))", C, 90},
        CatalogueCase{&interimBSquared, "UPPER(SURNAME+FORENAME)+DESCEND(DTOS(ASSESSED))", C, 78},
        CatalogueCase{&interimBSquared, "SURNAME+FORENAME+DESCEND(DTOS(ASSESSED))", C, 78},
        CatalogueCase{&simsNeeds, "UPN+STR(RANKING,5,0)", C, 18},
        CatalogueCase{&transforms, "STR(TXFRMID,10,0)+TARLO_VAL", C, 265},
        CatalogueCase{&transforms, "STR(TXFRMID,10,0)+IMPORT_VAL", C, 522}));

// Every filter must come out logical with width 1; whether it is true for the blank record is not
// checked. The rows vary the spelling on purpose of coverage: operators with and without blanks
// round them, nested brackets, extra blanks before a number, a negative number, and CLASS compared
// with both a short and a padded literal. Dates are compared as DTOS text, where year, month, day
// order makes text order date order and SPACE(8) stands for a blank date.
INSTANTIATE_TEST_SUITE_P(
    Filters, Catalogue,
    ::testing::Values(
        CatalogueCase{&yearTable, ".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)", Lg, 1},
        CatalogueCase{&yearTable, ".not.TGT2_VERFD.and.(ON_ROLL.and.SELECTED)", Lg, 1},
        CatalogueCase{&yearTable, "QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.ON_ROLL", Lg, 1},
        CatalogueCase{&yearTable,
                      "( QKeyVal(\"SCHOOL_NUM\")=\"1234567\" ).and.( QKeyVal(\"CLASS\")=\"4B        \" ).and.SELECTED"
                      ".and.QKeyVal(\"LEARN_DIFF\")=\"SLD\".and.(YEAR_GRP=  6)",
                      Lg, 1},
        CatalogueCase{&yearTable,
                      "QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.QKeyVal(\"LEARN_DIFF\")=\"SLD\".and.SELECTED", Lg, 1},
        CatalogueCase{
            &yearTable,
            "QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.( (OTHERNEED1=\"SLD\") .or. (OTHERNEED2=\"SLD\") ).and.SELECTED",
            Lg, 1},
        CatalogueCase{&yearTable, "( QKeyVal(\"SCHOOL_NUM\")=\"1234567\" .and.(YEAR_GRP >=3).and.(YEAR_GRP <=6) )", Lg,
                      1},
        CatalogueCase{&yearTable, "( QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.(YEAR_GRP =5) )", Lg, 1},
        CatalogueCase{&yearTable, "( QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.PUPPREM3 )", Lg, 1},
        CatalogueCase{
            &yearTable,
            "( QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.( ( OTHERNEED1=\"SLD\" ).or.( OTHERNEED2=\"SLD\" ) ) )", Lg, 1},
        CatalogueCase{&yearTable, "( QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.QKeyVal(\"CLASS\")=\"4B\" )", Lg, 1},
        CatalogueCase{&yearTable, "( QKeyVal(\"LEA_NUM\")=\"301\" )", Lg, 1},
        CatalogueCase{&yearTable, "( QKeyVal(\"SCHOOL_NUM\")=\"\" )", Lg, 1},
        CatalogueCase{&yearTable, "QKeyVal(\"SELECTED\")=\"A\"", Lg, 1},
        CatalogueCase{&yearTable, "SELECTED.and.(QKeyVal(\"SELECTED\")=\"A\")", Lg, 1},
        CatalogueCase{&yearTable, "SCHOOL_NUM=\"1234567\".and.(YEAR_GRP=6)", Lg, 1},
        CatalogueCase{&yearTable, "QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.QKeyVal(\"CLASS\")=\"4B        \"", Lg, 1},
        CatalogueCase{&yearTable, "PUPIL_ID=1234", Lg, 1}, CatalogueCase{&yearTable, ".not.deleted()", Lg, 1},
        CatalogueCase{&pupils, "(DTOS(DOL)<>SPACE(8)).and.(DTOS(DOL)<\"20100815\")", Lg, 1},
        CatalogueCase{&pupils, "(DTOS(DOA)=SPACE(8)).or.(DTOS(DOA)>\"20110309\")", Lg, 1},
        CatalogueCase{&pupils, ".not.TO_PRINT", Lg, 1}, CatalogueCase{&evidence, "YEAR=\"2011\".and.(READING)", Lg, 1},
        CatalogueCase{&evidence,
                      "READING.or.WRITING.or.SPEAKING.or.LISTENING.or.NUMBER.or.USING.or.SHAPE.or.DATA.or.SCIENQRY"
                      ".or.LIFEPROC.or.MATERIALS.or.PHYSPROC",
                      Lg, 1},
        CatalogueCase{&evidence, "ART.or.CITIZEN.or.DESIGN.or.GEOGRAPHY.or.HISTORY.or.ICT.or.MFL.or.MUSIC.or.PE", Lg,
                      1},
        CatalogueCase{&evidence, "INTERACT.or.INDEPEND.or.ATTENTION", Lg, 1},
        CatalogueCase{&history, "(PUPIL_ID=1234).and.(SUBJECT= PadR(\"READ_T1\",10,\" \"))", Lg, 1},
        CatalogueCase{&history, "(PUPIL_ID=1234).and.(NEED= PadR(\"SLD\",10,\" \"))", Lg, 1},
        CatalogueCase{&importLog, "METHOD_ID=3.and.DATATYPE=\"PUP\".and.YEAR=\"2011\"", Lg, 1},
        CatalogueCase{&importLog, "(YEAR=\"2011\").and.(DATATYPE=\"PUP\")", Lg, 1},
        CatalogueCase{&toPrint, ".not.TO_PRINT", Lg, 1}, CatalogueCase{&interim, ".not.(STATUS=-1)", Lg, 1},
        CatalogueCase{&interim,
                      "((NC_YEAR>\"Y14\").or.(NC_YEAR=\"N/A\").or.(NC_YEAR=SPACE(3))).and.(DTOS(DOL)=SPACE(8))", Lg, 1},
        CatalogueCase{&interim, "(NC_YEAR=\"E1\").or.(NC_YEAR=\"E2\")", Lg, 1},
        CatalogueCase{&interim, ".not.( ((STATUS=0).or.(STATUS=1)) .and. (DTOS(DOL)<>SPACE(8)) )", Lg, 1},
        CatalogueCase{&interim, " (PUPIL_ID=0) .and. (STATUS=0) .and. (DTOS(DOL)=SPACE(8)) ", Lg, 1},
        CatalogueCase{&interim, ".not.PROCESSED", Lg, 1},
        CatalogueCase{&interim, "YEAR=\"2011\" .and. STATUS<>99", Lg, 1},
        CatalogueCase{&transforms, "TYPE=\"XLS\" .or. TYPE= SPACE(10)", Lg, 1},
        CatalogueCase{&transforms, "TYPE=\"AM7\" .or. TYPE= SPACE(10)", Lg, 1}));

}  // namespace
}  // namespace tarlo::dbf::test
