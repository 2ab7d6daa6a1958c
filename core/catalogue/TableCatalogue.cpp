/*
 * Declares the suite's data tables and working cursors as compile-time data, and answers questions
 * about them. Small helpers build field lists, which are paired with tag lists and gathered with
 * file name, module and commit level into the rows of kTables. From those rows buildComponents
 * makes one component per table, or one per year slot for a family of yearly files, then applies
 * kComponentSpecs for derived fields, master links and second cursors. Lookups by file or by
 * component name scan these lists, and a name held by several modules goes to the module that
 * comes first in DataModuleId unless the caller names one.
 */
#include "core/catalogue/TableCatalogue.h"
#include "core/base/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>

// The declarations below are tables read row by row (and by data/tools/check_reference.py): one
// table or field list a line, so the formatter leaves them as written.
// clang-format off

namespace tarlo::core {

namespace {

using enum DataModuleId;

// ---- Field shapes -----------------------------------------------------------------------------
// Widths the layouts leave open:
//   N (16-bit integer)             N 6,0; narrower only where a tag prints it with STR(x,w,0)
//   PUPIL_ID and its counters      F 8,0  (tags print STR(PUPIL_ID,8,0))
//   other identifiers, help ids    F 10,0 (TXFRMID is printed STR(TXFRMID,10,0))
//   scores, levels' scores         F 8,2  (largest score about 31; values such as 12.50)
//   percentages of a bar, marks    F 8,2
//   means and deviations           F 10,4
//   time stamps (day number)       F 18,8 (tags print STR(TIMESTAMP,18,8))
//   text without a width           C 20
//   names and typed text           name(x, n): n characters in any script, C 4n

constexpr FieldDecl text(std::string_view name, int width) { return {name, FieldType::Character, width, 0}; }
// A name or other typed text: `characters` in any script, four bytes each at most.
constexpr FieldDecl name(std::string_view name, int characters) {
    // The width is in bytes and the last value in characters, and the two limit a value
    // separately. name("SURNAME", 35) gives a field of 4 x 35 = 140 bytes that may hold at most 35
    // characters; textFits tests both.
    return {name, FieldType::Character, kBytesPerCharacter * characters, 0, characters};
}
constexpr FieldDecl logical(std::string_view name) { return {name, FieldType::Logical, 1, 0}; }
constexpr FieldDecl date(std::string_view name) { return {name, FieldType::Date, 8, 0}; }
// The default of 6 digits is replaced where a tag prints the number narrower. The width here and
// the one in the tag's STR must stay equal: YEAR_GRP is 2 wide because its tag prints
// STR(YEAR_GRP,2,0).
constexpr FieldDecl integer(std::string_view name, int width = 6) { return {name, FieldType::Numeric, width, 0}; }
constexpr FieldDecl real(std::string_view name, int width, int decimals) { return {name, FieldType::Float, width, decimals}; }
// Eight digits to match STR(PUPIL_ID,8,0), the text that the pupil tags and the master links are
// built from. Widening one without the other would give keys that no longer meet, so change this
// together with kPupilIdTag and kPupilLinkKey.
constexpr FieldDecl pupilId(std::string_view name) { return real(name, 8, 0); }
constexpr FieldDecl identifier(std::string_view name) { return real(name, 10, 0); }
constexpr FieldDecl score(std::string_view name) { return real(name, 8, 2); }
constexpr FieldDecl statistic(std::string_view name) { return real(name, 10, 4); }
// Of the 18 places, 8 follow the point and 9 stand before it. As the number counts days, the last
// decimal is a little under a millisecond, which lets changes made shortly after one another keep
// their order in the tags that print STR(TIMESTAMP,18,8).
constexpr FieldDecl stamp(std::string_view name) { return real(name, 18, 8); }
constexpr FieldDecl methodId(std::string_view name) { return integer(name, 3); }  // STR(METHOD_ID,3,0)
constexpr FieldDecl levelCode(std::string_view name) { return integer(name); }

// The array's size comes from the number of arguments, so a field is added or removed by editing
// the list alone. The order of the arguments becomes the order of the fields in the table.
template <class... F>
constexpr std::array<FieldDecl, sizeof...(F)> list(F... fields) { return {fields...}; }

// One field for each name, alike in all but the name. The shape is passed with an empty name
// because it is overwritten for every element: each(kAspects, logical("")) gives 26 logical fields
// called READING, WRITING and so on, in the order of the names.
template <std::size_t N>
constexpr std::array<FieldDecl, N> each(const std::array<std::string_view, N> &names, FieldDecl shape)
{
    std::array<FieldDecl, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = shape;
        out[i].name = names[i];
    }
    return out;
}

// Joins field lists end to end, in the order given, into one array whose size is the sum of
// theirs. The sum is worked out in the return type, so at least one part must be given: a fold
// over + has no value for an empty pack.
template <std::size_t... N>
constexpr std::array<FieldDecl, (N + ...)> cat(const std::array<FieldDecl, N> &...parts)
{
    std::array<FieldDecl, (N + ...)> out{};
    // Where the next part starts. The comma fold runs its parts from left to right, copying one
    // and then moving this on by its size. For kYearFields the parts of 18, 26, 26, 26 and 9
    // fields start at 0, 18, 44, 70 and 96, and it ends at 105.
    std::size_t i = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + i), i += parts.size()), ...);
    return out;
}

// ---- Aspect vocabularies in the orders the tables keep --------------------------------------

constexpr std::array<std::string_view, 26> kYearResults = {
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
    "MFL", "MUSIC", "PE", "INTERACT", "INDEPEND", "ATTENTION", "PSHE", "RE"};
// The first targets, in the same order as kYearResults, so one position means one aspect in both
// lists: position 3 is LISTENING there and LISTEN_T1 here. The stems are shortened because a dBASE
// field name holds at most 10 characters, and LISTENING_T1 would have 12. A new aspect goes at the
// same position in kYearResults, here and in kYearTargets2.
constexpr std::array<std::string_view, 26> kYearTargets1 = {
    "READ_T1", "WRITE_T1", "SPEAK_T1", "LISTEN_T1", "NUMBER_T1", "USING_T1", "SHAPE_T1", "DATA_T1",
    "SCIENQ_T1", "LIFE_T1", "MATLS_T1", "PHYS_T1", "ART_T1", "CITZN_T1", "DESIGN_T1", "GEOG_T1",
    "HIST_T1", "ICT_T1", "MFL_T1", "MUSIC_T1", "PE_T1", "INTER_T1", "INDEP_T1", "ATTEN_T1", "PSHE_T1",
    "RE_T1"};
// The second targets, with the stems and the order of kYearTargets1. Only the ending differs, so
// the two lists are best changed together.
constexpr std::array<std::string_view, 26> kYearTargets2 = {
    "READ_T2", "WRITE_T2", "SPEAK_T2", "LISTEN_T2", "NUMBER_T2", "USING_T2", "SHAPE_T2", "DATA_T2",
    "SCIENQ_T2", "LIFE_T2", "MATLS_T2", "PHYS_T2", "ART_T2", "CITZN_T2", "DESIGN_T2", "GEOG_T2",
    "HIST_T2", "ICT_T2", "MFL_T2", "MUSIC_T2", "PE_T2", "INTER_T2", "INDEP_T2", "ATTEN_T2", "PSHE_T2",
    "RE_T2"};
// PAspects.dbf order (AspectResultFields).
constexpr std::array<std::string_view, 26> kAspects = {
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
    "MFL", "MUSIC", "PE", "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"};
// The same 26 names as kAspects, but with RE before PSHE. A position in one list therefore can't
// be used in the other: position 21, counted from 0, is RE here, PSHE in kAspects and INTERACT in
// kYearResults. Take fields by name when going from one table to another.
constexpr std::array<std::string_view, 26> kAverageAspects = {
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
    "MFL", "MUSIC", "PE", "RE", "PSHE", "INTERACT", "INDEPEND", "ATTENTION"};
// The 26 aspects in the order of kAspects, with three more names: SPEAK_LSTN before SPEAKING, and
// RE_NC1 and RE_NC2 before RE. That makes 29, and the size written in the type has to follow when
// a name is added.
constexpr std::array<std::string_view, 29> kCtfScores = {
    "READING", "WRITING", "SPEAK_LSTN", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA",
    "SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY",
    "HISTORY", "ICT", "MFL", "MUSIC", "PE", "PSHE", "RE_NC1", "RE_NC2", "RE", "INTERACT", "INDEPEND",
    "ATTENTION"};
// The names of kCtfScores with SCIENCE added before SCIENQRY, which makes 30.
constexpr std::array<std::string_view, 30> kBSquaredScores = {
    "READING", "WRITING", "SPEAK_LSTN", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA",
    "SCIENCE", "SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN",
    "GEOGRAPHY", "HISTORY", "ICT", "MFL", "MUSIC", "PE", "PSHE", "RE_NC1", "RE_NC2", "RE", "INTERACT",
    "INDEPEND", "ATTENTION"};
// As kBSquaredScores, but without RE_NC1 and RE_NC2 and with four MFL_ names after MFL: 30 - 2 + 4
// = 32. The three score lists look alike and differ in such places, so one can't stand in for
// another.
constexpr std::array<std::string_view, 32> kBareOnlineScores = {
    "READING", "WRITING", "SPEAK_LSTN", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA",
    "SCIENCE", "SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN",
    "GEOGRAPHY", "HISTORY", "ICT", "MFL", "MFL_READ", "MFL_WRITE", "MFL_SPEAK", "MFL_LISTEN", "MUSIC",
    "PE", "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"};

// ---- Tags shared by several tables ------------------------------------------------------------

// Pupil lookups and detail links all build STR(PUPIL_ID,8,0) keys, so every PUPIL_ID tag has that
// form, NOTES, EVIDENCE, ADDQUALS and the staging tables included (not a numeric PUPIL_ID key).
constexpr TagDecl kPupilIdTag = {"PUPIL_ID", "STR(PUPIL_ID,8,0)"};

// ============================================================================================
// Lookup (Data/LKP): reference tables the main program only reads.

constexpr auto kLanguageCodes = list(text("FULL_CODE", 4), text("MAIN_CODE", 3), text("DESCRIPTOR", 35));
constexpr auto kEthnicityCodes =
    list(text("EXT_CODE", 4), text("EXT_CATEG", 40), text("MAIN_CODE", 4), text("MAIN_CATEG", 30));
constexpr auto kNqfLevels = list(text("NQF_LEVEL", 10));
constexpr auto kStdQualTypes = list(text("TYPE", 25));
constexpr auto kNcYears = list(text("NC_YEAR", 3), integer("YEAR"), text("KEY_STAGE", 3));
// Indexed on the year text itself. taNcYears is also the source that kCurrentYearDerived names for
// NC_YEAR and KEY_STAGE, so those two fields and their widths of 3 are relied on there.
constexpr TagDecl kNcYearsTags[] = {{"NC_YEAR", "NC_YEAR"}};
constexpr auto kPData = list(
    integer("PKEY"), text("PLEVEL", 10), score("PSCORE"), text("AM6GRADE", 6), logical("FULL"),
    logical("NC_ONLY"), logical("PSD"), logical("EARLY_DEV"), logical("FULL_LEVEL"), logical("KS"),
    logical("KS_F"), text("KS1_STD", 4), text("KS1_EXTRA", 4), text("KS2", 4), text("KS3", 4),
    score("KS_SCORE"), score("KSF_SCORE"), logical("PG_P"), text("PG_P_RES", 4), text("PG_KS1_RES", 4),
    text("PG_KS2_RES", 4), text("PG_KS3_RES", 4));
constexpr auto kPAspects = list(
    text("ASPECT", 15), text("FULL_NAME", 40), text("RES_FNM", 9), text("RESEXP_FNM", 6),
    text("TGT_FNM", 6), text("TGTEXP_FNM", 4), text("CAVG_FNM", 5), text("TYPE", 10),
    identifier("ASPECTHC"), identifier("EXEMPLARHC"), text("BARCOLOR", 15), logical("CTF_KS12"),
    logical("CTF_KS3"), logical("CTF_IMP"), logical("AM7_IMP"), logical("XLS_IMP"), logical("BSQUARED"),
    logical("PIVATS4"), logical("BAREONLINE"), logical("PIVATS5"));
constexpr auto kPSubjects = list(
    text("SUBJECT", 35), text("SUBJABBREV", 12), text("SUBJ_NAME", 9), logical("SUBJ_GROUP"),
    integer("LOW_INDEX"), integer("HIGH_INDEX"), text("TYPE", 10), identifier("SUBJECTHC"),
    identifier("EXEMPLARHC"));
constexpr auto kPAxis = list(text("PLEVEL", 10), logical("NC"), logical("PS"));
// PIVATS points are read back as two-decimal texts ("1.50"), so PIVATS is a score.
constexpr auto kPivatsXRef = list(score("PIVATS"), integer("PKEY"), text("PLEVEL", 10), score("PSCORE"),
                                  logical("NC"), logical("PSD"));
// Shipped files whose layout only the PIVATS 5 import reads: subject name to result field,
// outcome judgement to level code.
constexpr auto kPivats5SubjectXRef = list(text("PIV5_SUBJ", 50), text("TARLO_ASP", 10));
constexpr auto kPivats5OutcomeXRef = list(text("PIVATS5", 15), integer("PKEY"));
constexpr auto kSchools = list(text("SCHOOL_NUM", 7), text("NAME", 50), text("TYPE", 20), logical("MIS_SIMS"),
                               logical("MIS_CTF"), logical("MIS_NONE"), logical("NEW_USER"),
                               integer("NUM_HIST"));
constexpr TagDecl kSchoolsTags[] = {{"SCHOOL_NUM", "SCHOOL_NUM"}, {"NAME", "NAME"}};
// VORN_ID: the installer copies each member LA's Vorn group from AllAuths.dbf.
constexpr auto kAuths = list(text("LEA_NUM", 3), text("LEA", 100), text("VORN_ID", 3));
constexpr TagDecl kAuthsTags[] = {{"LEA_NUM", "LEA_NUM"}, {"LEA", "LEA"}};
constexpr auto kAComp = list(
    integer("ASP_INDEX"), text("ASPECT", 15), logical("SEN"), logical("SEN_KS3"), logical("KS1"),
    logical("KS2"), logical("KS3"), text("CTF_SUB", 3), text("SEN_COMP", 3), text("KS_COMP", 3),
    text("SEN_ASPID", 15), text("KS1_ASPID", 15), text("KS2_ASPID", 15), text("KS3_ASPID", 15));
constexpr auto kBackupTypes = list(text("TYPE", 20), text("FILENAME", 20), text("DETAIL", 60),
                                   text("LABEL", 50), text("BACKUPTYPE", 20), logical("SCHOOL"),
                                   logical("LA"), logical("VORN"), logical("SYSTEM"));
// The names after ROUTINE in ImportValidationMatrix.dbf, in table order. The list holds 37, so the
// table has 38 fields, and a new check needs a name here, the size in the type raised, and the
// same field in the shipped file.
constexpr std::array<std::string_view, 37> kValidationSwitches = {
    "INV_PUPLID", "INV_SCHNUM", "INV_ASSSCH", "INV_SNM", "INV_FNM", "INV_UPN", "DUP_UPN", "INV_FUPN",
    "INV_MISNC", "INV_YRGRP", "INV_SEX", "INV_DOB", "INV_PLASC", "INV_LANG", "INV_SEN", "INV_ETHNIC",
    "INV_ASSDAT", "INV_LNDIFF", "INV_OTHND", "INV_SCORE", "INC_SCORE", "INV_T1", "INC_T1", "INV_T2",
    "INC_T2", "INV_HSCORE", "INC_HSCORE", "INV_HT1", "INC_HT1", "INV_HT2", "INC_HT2", "INV_PIVDAT",
    "INV_PIVSCR", "INV_BSQDAT", "INV_BSQSCR", "INV_BOLDAT", "INV_BOLSCR"};
constexpr auto kImportValidationMatrix = cat(list(text("ROUTINE", 30)), each(kValidationSwitches, logical("")));
constexpr TagDecl kImportValidationMatrixTags[] = {{"ROUTINE", "ROUTINE"}};
// XREFID is a single digit because the IDVAL tag prints it with STR(XREFID,1,0). The key is that
// digit followed by the 4 bytes of CTFVALUE, 5 in all, so a shorter value must be padded with
// spaces to match a whole key. An id of 10 or more would not fit.
constexpr auto kCtfXRef = list(integer("XREFID", 1), text("CTFVALUE", 4), score("PSCORE"));
constexpr TagDecl kCtfXRefTags[] = {{"IDVAL", "STR(XREFID,1,0)+CTFVALUE"}};
constexpr auto kBSquaredXRef = list(integer("BSQUARED"), score("PSCORE"));
constexpr auto kMethods = list(
    methodId("METHOD_ID"), text("AUDIT_TYPE", 25), text("METHOD", 200), logical("TARLONEEDS"),
    logical("RESULTS"), logical("TARGETS1"), logical("TARGETS2"), logical("T1_VERFD"), logical("T2_VERFD"),
    logical("BASELINE"), logical("LOG_IMPORT"), text("NOTES", 50));
constexpr TagDecl kMethodsTags[] = {{"METHOD_ID", "METHOD_ID"}, {"METHOD", "METHOD"}};
constexpr auto kPgXRef = list(
    text("RESULT", 4), integer("LEVEL_ID"), integer("IDX1_KS1"), integer("IDX1_KS2"), integer("IDX1_KS3"),
    integer("IDX2_P"), integer("IDX2_NC"), text("RESULTGCSE", 4), integer("TM_COL_P"),
    integer("TM_COL_NC"), score("TARLOSCORE"));
// The key of KSSUBJRES is built from fields of fixed width, 3 + 3 + 10 + 4 = 20 bytes. A seek has
// to pad each part to its own width: "MATERIALS" needs one space after it before the start result
// follows.
constexpr auto kPgQuartiles = list(text("START_KS", 3), text("END_KS", 3), text("SUBJECT", 10),
                                   text("START_RES", 4), text("PG_LQ_RES", 4), text("PG_MED_RES", 4),
                                   text("PG_UQ_RES", 4));
// Sought and filtered with start key stage + end key stage + subject + start result.
constexpr TagDecl kPgQuartilesTags[] = {{"KSSUBJRES", "START_KS+END_KS+SUBJECT+START_RES"}};

// ============================================================================================
// Settings (Data/SET)

constexpr auto kSystemSettings = list(
    logical("HQ_VERSION"), logical("VORN"), logical("VORN_USER"), text("TEST_YEAR", 4), date("TEST_DATE"),
    date("DEADLINE"), text("LEA", 100), text("LEA_NUM", 3), logical("ONEUSERLEA"), text("HELP_LINE", 500),
    text("HELP_TECH", 500), text("HELP_OPER", 500), integer("SCHEME_NUM"), logical("TARGETS1"),
    logical("TARGETS2"), logical("AUTOTARGET"), logical("EXPTARGETS"), text("LA_EXP_DIR", 200),
    logical("AUTOUPDATE"), text("S2S_DEST", 7));
// The installer's template of a customer's system settings: the fields of SystemSettings, copied by
// position, then the customer's settings that go into TARLO.INI.
constexpr auto kAllSystemSettings = list(
    logical("HQ_VERSION"), logical("VORN"), logical("VORN_USER"), text("TEST_YEAR", 4), date("TEST_DATE"),
    date("DEADLINE"), text("LEA", 100), text("LEA_NUM", 3), logical("ONEUSERLEA"), text("HELP_LINE", 500),
    text("HELP_TECH", 500), text("HELP_OPER", 500), integer("SCHEME_NUM"), logical("TARGETS1"),
    logical("TARGETS2"), logical("AUTOTARGET"), logical("EXPTARGETS"), text("LA_EXP_DIR", 200),
    logical("AUTOUPDATE"), text("S2S_DEST", 7), text("RETURNS_TO", 100));
// TARGETS1, TARGETS2 and LA_EXP_DIR are fields of SystemSettings as well. The field name alone
// doesn't tell which of the two tables a value comes from, so code that reads one has to name the
// table too.
constexpr auto kSiteSettings = list(
    date("REMINDED"), text("SCHOOL_NUM", 7), text("SCHL_TYPE", 20), logical("NEW_USER"), logical("MIS_NONE"),
    logical("MIS_CTF"), logical("MIS_SIMS"), text("SIMSIMPDIR", 200), logical("NCYRX_USED"),
    logical("MANUAL"), logical("PIVATS"), logical("BSQUARED"), logical("BAREONLINE"), text("IMP_DIR", 200),
    text("EXP_DIR", 200), text("XML_EXPORT", 20), text("AM7_EXPORT", 20), text("CTF_EXPORT", 20),
    text("LEA_EXPORT", 20), text("LA_EXP_DIR", 200), text("BACKUP_DIR", 200), logical("TARGETS1"),
    logical("TARGETS2"), logical("AUTOTGT1"), logical("AUTOTGT2"), text("ATGT1_STMP", 20),
    text("ATGT2_STMP", 20), logical("UNLOCKED"), text("YROF1STUSE", 4), text("LOWHISTYR", 4),
    logical("ARCHIVED"));
constexpr auto kLocalSettings = list(
    text("SYS_TYPE", 10), logical("UPDATING"), date("UPDSTARTED"), date("LASTUPDATE"), text("LAST_VER", 20),
    text("USERBCKDIR", 200), integer("LOW_PCTL"), integer("HIGH_PCTL"), text("DE_TABPREF", 20),
    integer("OLD_SCHNUM"));
constexpr auto kGlobalSettings = list(text("CTF_VER", 4), date("KSARA_DATE"), date("KSEXP_DATE"));
// NEXT_USER F 4,0: USERS.DBF keeps USER_ID as four characters.
constexpr auto kCounter = list(identifier("NEXT_ID"), integer("NEXT_CTF"), identifier("NEXT_IMP"),
                               real("NEXT_USER", 4, 0), integer("NEXT_COMP"));
// One row per source, with a logical field for each of the 26 aspects in the order of kAspects.
// With SOURCE that makes 27 fields, and an aspect added to kAspects widens this table along with
// kEvidence and kInterimPivats5.
constexpr auto kExternalData = cat(list(text("SOURCE", 10)), each(kAspects, logical("")));
constexpr TagDecl kExternalDataTags[] = {{"SOURCE", "SOURCE"}};
// Passwords are kept as salted PBKDF2 records, and a use-once password as a hash with an expiry,
// so PASSWORD is wider than a clear-text password and ONCE_HASH, ONCE_EXPIR are added.
constexpr auto kUsers = list(
    text("USER_ID", 4), text("USER_NAME", 20), name("SURNAME", 35), name("FORENAME", 35),
    text("TELEPHONE", 13), text("EXTENSION", 10), text("EMAIL", 50), text("ROLE", 15),
    text("PASSWORD", 128), logical("CHANGE_PWD"), logical("LIVE"), text("SCHOOL_NUM", 7),
    text("SYS_TYPE", 10), logical("CAN_UPDATE"), logical("SUBSCRIBED"), logical("DECLINED"),
    text("ONCE_HASH", 128), stamp("ONCE_EXPIR"));
// Fields are joined at their full width, trailing spaces included, so a short surname sorts before
// a longer one that begins with it. The UPPER in the expression and the caseInsensitive flag go
// together in this catalogue: a tag that has one has the other.
constexpr TagDecl kUsersTags[] = {
    {.name = "NAME", .expression = "UPPER(SURNAME+FORENAME)", .caseInsensitive = true},
    {"USER_ID", "USER_ID"}};

// ============================================================================================
// Import (Data/IMP): staging and mapping tables.

// FIRST_LANG holds the language code as the file gives it, a full code of LanguageCodes.dbf
// ("ARAA"); the pupil update stores its main code ("ARA").
constexpr auto kInterim = list(
    logical("ON_ROLL"), logical("SELECTED"), text("UPN", 13), text("LEA_NUM", 3), text("SCHOOL_NUM", 7),
    text("FORMER_UPN", 13), integer("YEAR_GRP", 2), text("NC_YEAR", 3), text("KEY_STAGE", 3),
    text("ADNO", 6), date("DOA"), date("DOL"), text("CLASS", 10), name("SURNAME", 35),
    name("FORENAME", 35), text("SEX", 1), date("DOB"), text("CHRON_YEAR", 3), text("SEN_STATUS", 1),
    logical("FSM"), text("FIRST_LANG", 4), text("ETHNICITY", 4), logical("IN_CARE"), text("POSTCODE", 8),
    text("PLASCNEED1", 4), text("PLASCNEED2", 4), text("PLASCNEED3", 4), text("LEARN_DIFF", 4),
    text("OTHERNEED1", 4), text("OTHERNEED2", 4), text("PROVISION", 20), date("ASSESSED"),
    logical("TGTS_VERFD"), logical("TO_PRINT"), text("GROUP_KEY", 255), logical("TGT1_VERFD"),
    logical("TGT2_VERFD"), pupilId("PUPIL_ID"), text("TARLO_UPN", 13), text("TARLO_FUPN", 13),
    text("TARLO_SCHL", 7), name("TARLO_SNM", 35), name("TARLO_FNM", 35), date("TARLO_DOB"),
    text("TARLO_SEX", 1), logical("PROCESSED"), integer("STATUS", 2), pupilId("HQPUPIL_ID"));
// STATUS_NAM here runs from the lowest status up and adds the matched pupil's names and UPN to the
// key. The tag of the same name in kStatusNameTag, used by the other staging tables, runs from the
// highest status down and stops at the file's own UPN. Code that walks either by its name gets a
// different order from each table.
constexpr TagDecl kInterimTags[] = {
    {.name = "NAME", .expression = "UPPER(SURNAME+FORENAME+UPN)", .caseInsensitive = true},
    {"UPN", "UPN"},
    {"FUPN_UPN", "FORMER_UPN+UPN"},
    {.name = "STATUS_NAM",
     .expression = "STR(STATUS,2,0)+UPPER(SURNAME+FORENAME+UPN+TARLO_SNM+TARLO_FNM+TARLO_UPN)",
     .caseInsensitive = true},
    kPupilIdTag};

// The CSV pupil files' columns, all text, in header order; the school file has the last four
// only at a virtual school. Codes and dates are wider than their staged fields so that a wrong
// value reaches the validation and its message instead of failing the bulk load.
constexpr auto kCsvPupilColumns = list(
    text("UPN", 20), text("FORMERUPN", 20), name("SURNAME", 35), name("FORENAME", 35), text("ADNO", 6),
    text("GENDER", 10), text("DOB", 20), text("DOA", 20), text("DOL", 20), text("NCYEAR", 10),
    text("FSM", 10), text("INCARE", 10), text("ETHNICITY", 4), text("FIRSTLANG", 4), text("SENSTATUS", 1),
    text("CLASS", 10), text("PLASCNEED1", 4), text("PLASCNEED2", 4), text("PLASCNEED3", 4),
    text("LEARNDIFF", 4), text("OTHERNEED1", 4), text("OTHERNEED2", 4), text("PROVISION", 20));
constexpr auto kInterimCsv = kCsvPupilColumns;
// The 23 columns of the pupil file with the school number in front, 24 in all. Because it comes
// first, a column's position here is one higher than in kInterimCsv: UPN is the first field there
// and the second here.
constexpr auto kInterimCsvLa = cat(list(text("SCHOOL_NUM", 7)), kCsvPupilColumns);
// UPPER(UPN): the duplicate-UPN check walks this order and must meet UPNs differing only in case
// side by side.
constexpr TagDecl kInterimCsvTags[] = {{.name = "UPN", .expression = "UPPER(UPN)", .caseInsensitive = true}};
// The NAME order matches kNameTag word for word. It needs SURNAME, FORENAME and UPN, which these
// columns share with the other staging tables, while the rest of the column names differ
// (FORMERUPN here, FORMER_UPN in kInterim).
constexpr TagDecl kInterimCsvLaTags[] = {
    {.name = "UPN", .expression = "UPPER(UPN)", .caseInsensitive = true},
    {.name = "NAME", .expression = "UPPER(SURNAME+FORENAME+UPN)", .caseInsensitive = true}};

// The pupil a staged row was matched to, with the state of its processing. Six staging layouts end
// with these eight fields, so the file's own columns keep their places in front of them. STATUS is
// 2 wide to agree with STR(STATUS,2,0) in kStatusNameTag.
constexpr auto kMatchColumns = list(pupilId("PUPIL_ID"), text("TARLO_UPN", 13), name("TARLO_SNM", 35),
                                    name("TARLO_FNM", 35), date("TARLO_DOB"), text("TARLO_SEX", 1),
                                    logical("PROCESSED"), integer("STATUS", 2));
// Highest status first, then by name within a status: DESC turns only the status round, so a row
// with status 3 comes before one with status 2, while the names inside each run from A to Z. A
// table that uses this tag must have STATUS, SURNAME, FORENAME and UPN.
constexpr TagDecl kStatusNameTag = {.name = "STATUS_NAM",
                                    .expression = "DESC(STR(STATUS,2,0))+UPPER(SURNAME+FORENAME+UPN)",
                                    .caseInsensitive = true};
// The UPN at the end keeps the rows of two pupils who share a name apart, with the rows of each
// lying together.
constexpr TagDecl kNameTag = {.name = "NAME", .expression = "UPPER(SURNAME+FORENAME+UPN)", .caseInsensitive = true};

// Nine fields of the pupil and the result, 29 scores and the eight match columns, 46 in all. The
// time of a result is a four-character YEAR here, where the B Squared and BareOnline layouts hold
// a full ASSESSED date, so the latest-first tag turns round YEAR rather than a date.
constexpr auto kInterimCtf = cat(
    list(text("UPN", 13), name("SURNAME", 35), name("FORENAME", 35), text("SEX", 1), date("DOB"),
         text("YEAR", 4), text("CLASS", 10), text("STAGE", 3), text("RES_QUAL", 2)),
    each(kCtfScores, score("")), kMatchColumns);
constexpr TagDecl kInterimCtfTags[] = {
    {"UPN", "UPN"},
    kPupilIdTag,
    kStatusNameTag,
    kNameTag,
    // Name order for the validation, latest year first; year then qualifier for the write.
    {.name = "NAME_DATE", .expression = "UPPER(SURNAME+FORENAME)+DESCEND(YEAR)", .caseInsensitive = true},
    {"YR_RESQUAL", "YEAR+RES_QUAL"}};

// PIVATS staging: the file's columns are loaded by position into the first fields, then come the
// aspects the file lacks (the conversion writes every linked aspect), the fields the validation
// reads and the match columns. Dates are text, DD/MM/YYYY once normalised (up to 11 before).
constexpr auto kPivatsIdentity = list(text("UPN", 13), name("SURNAME", 35), name("FORENAME", 35),
                                      text("GENDER", 10), text("DOB", 11));
// In the two layouts loaded by position these six follow the identity fields directly. In
// kInterimPivats5, which is filled by collation, they come after the aspects. Moving a field
// inside this list shifts the columns of both loaded layouts.
constexpr auto kPivatsPupilColumns = list(text("ADNO", 6), text("CLASS", 10), text("NC_YEAR", 3),
                                          text("ETHNICITY", 4), text("SEN_STATUS", 1), text("FIRST_LANG", 3));
// In the order of the file's columns, since the load goes by position: swapping two names would
// put each subject's scores under the other's name without any error. The file has ICT in three
// parts, ICT1 to ICT3, and no plain ICT.
constexpr std::array<std::string_view, 20> kPivats4CoreSubjects = {
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ICT1", "ICT2", "ICT3", "PSHE", "RE", "INTERACT", "INDEPEND",
    "ATTENTION"};
// The aspects that kPivats4CoreSubjects lacks. Its 20 names less ICT1 to ICT3 are 17 aspects, and
// these 9 complete the 26 of kAspects. They stand behind the loaded columns, so the load doesn't
// reach them.
constexpr std::array<std::string_view, 9> kPivats4OtherSubjects = {
    "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "MFL", "MUSIC", "PE", "ICT"};
// The 26 aspects with ICT replaced by ICT1 to ICT3, which makes 28, again in the order of the
// file's columns. The plain ICT field is added after the loaded columns in kInterimPivatsNew.
constexpr std::array<std::string_view, 28> kPivats4AllSubjects = {
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT1",
    "ICT2", "ICT3", "MFL", "MUSIC", "PE", "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"};
// Place holders for columns that are loaded and then not used. They can't be dropped: the load by
// position needs a field for each of the file's 49 columns, which are 5 + 6 + 1 + 28 of data and
// these 9.
constexpr std::array<std::string_view, 9> kPivatsNewUnread = {
    "EXTRA_1", "EXTRA_2", "EXTRA_3", "EXTRA_4", "EXTRA_5", "EXTRA_6", "EXTRA_7", "EXTRA_8", "EXTRA_9"};
// 32 loaded columns: identity, pupil columns, assessment date, 20 subjects.
constexpr auto kInterimPivats = cat(kPivatsIdentity, kPivatsPupilColumns, list(text("ASSESSED", 11)),
                                    each(kPivats4CoreSubjects, real("", 6, 2)),
                                    each(kPivats4OtherSubjects, real("", 6, 2)), kMatchColumns);
// 49 loaded columns: identity, pupil columns, assessment date, 28 subjects, 9 columns not read.
constexpr auto kInterimPivatsNew = cat(kPivatsIdentity, kPivatsPupilColumns, list(text("ASSESSED", 11)),
                                       each(kPivats4AllSubjects, real("", 6, 2)),
                                       each(kPivatsNewUnread, text("", 50)), list(real("ICT", 6, 2)),
                                       kMatchColumns);
// Collated from Pivats5Data.dbf: outcome judgements are text until converted to level codes.
constexpr auto kInterimPivats5 =
    cat(list(text("UPN", 13), name("SURNAME", 35), name("FORENAME", 50), text("GENDER", 10), text("DOB", 10),
             text("ASSESSED", 10)),
        each(kAspects, text("", 15)), kPivatsPupilColumns, kMatchColumns);
// The date part of these keys reads the DD/MM/YYYY text as YYYYMMDD.
constexpr TagDecl kInterimPivatsTags[] = {
    {"NAME_DATE", "SURNAME+FORENAME+DESCEND(RIGHT(ASSESSED,4))"},
    kStatusNameTag,
    // One pupil's assessments side by side, latest first, so the latest of a year stays.
    {"UPNPUPLDAT",
     "UPN+SURNAME+FORENAME+GENDER+DOB+DESCEND(RIGHT(ASSESSED,4)+SUBSTR(ASSESSED,4,2)+LEFT(ASSESSED,2))"},
    kNameTag,
    {"ASSESSED", "RIGHT(ASSESSED,4)+SUBSTR(ASSESSED,4,2)+LEFT(ASSESSED,2)"},
    {"UPN", "UPN"}};

// Six identity fields, 30 scores and the eight match columns, 44 in all. ASSESSED is a true date
// here, unlike the text in the PIVATS layouts, so the tags turn it into YYYYMMDD text with DTOS
// instead of cutting it up with RIGHT and SUBSTR.
constexpr auto kInterimBSquared =
    cat(list(text("UPN", 13), name("SURNAME", 35), name("FORENAME", 35), text("SEX", 1), date("DOB"),
             date("ASSESSED")),
        each(kBSquaredScores, score("")), kMatchColumns);
// NAME_DATE gives one pupil's assessments with the latest first. DTOS writes the date as YYYYMMDD,
// so text order is date order, and DESCEND turns it round: 20110630 comes before 20101215. The
// plain ASSESSED tag runs the other way, earliest first.
constexpr TagDecl kInterimBSquaredTags[] = {
    {.name = "NAME_DATE", .expression = "UPPER(SURNAME+FORENAME)+DESCEND(DTOS(ASSESSED))", .caseInsensitive = true},
    kStatusNameTag,
    kNameTag,
    {"ASSESSED", "ASSESSED"},
    {"UPN", "UPN"}};
// As kInterimBSquared but with 32 scores, so 46 fields. The NAME_DATE key of this table keeps the
// case of the names, where the B Squared one puts them in capitals, so a seek here has to give the
// name as it is stored.
constexpr auto kInterimBareOnline =
    cat(list(text("UPN", 13), name("SURNAME", 35), name("FORENAME", 35), text("SEX", 1), date("DOB"),
             date("ASSESSED")),
        each(kBareOnlineScores, score("")), kMatchColumns);
// UPN added: the duplicate-UPN check needs the order.
constexpr TagDecl kInterimBareOnlineTags[] = {
    {"NAME_DATE", "SURNAME+FORENAME+DESCEND(DTOS(ASSESSED))"},
    kStatusNameTag,
    kNameTag,
    {"ASSESSED", "ASSESSED"},
    {"UPN", "UPN"}};
// IMPORT_VAL has the same 512 bytes as the field of that name in kImportTransformValues, so a
// value staged here can be looked up there without being cut. Keep the two widths equal. The table
// has no tags and is read in the order its rows were added.
constexpr auto kInterimAm7Values =
    list(text("ASPECTID", 255), text("ASPECTNAME", 255), text("GRADESETID", 255), text("GRDSETNAME", 255),
         date("STARTDATE"), date("ENDDATE"), text("VALUE", 255), text("IMPORT_VAL", 512));
// One row for each pupil, date and aspect, where kInterimPivats5 has one row for each pupil and
// date with a field for each aspect. The widths follow the tables it is read with: ASPECT is as
// wide as PIV5_SUBJ (50), and the judgement texts are as wide as PIVATS5 and the staged aspect
// fields (15).
constexpr auto kPivats5Data = list(
    text("UPN", 13), name("FORENAMES", 50), name("SURNAME", 30), text("DOB", 10), text("ASSESSED", 10),
    text("NC_YEAR", 10), text("ASPECT", 50), text("WORKING_AT", 15), text("JUDGEMENT", 15),
    text("PRI_NEED", 5), text("SEC_NEED", 5), text("GIFTED", 3), text("FSM", 3), text("EVER6", 3),
    text("CUSTOM_1", 3), text("CUSTOM_2", 3), text("CUSTOM_3", 3), text("EAL", 3), text("GENDER", 10));
// The collation groups the rows of one pupil and date, so they must lie together.
constexpr TagDecl kPivats5DataTags[] = {{"UPNPUPLDAT", "UPN+SURNAME+FORENAMES+GENDER+DOB+ASSESSED"}};
constexpr auto kSimsNeeds = list(text("UPN", 13), integer("RANKING", 5), text("NEED_CODE", 6));
// STR pads the rank on the left to five places, so text order is number order: "    2" comes
// before "   10". Without the padding, rank 10 would come before rank 2.
constexpr TagDecl kSimsNeedsTags[] = {{"UPN_RANK", "UPN+STR(RANKING,5,0)"}};
// The layout of two files, FieldImportTransform.dbf and ValueImportTransform.dbf. Each row is the
// head of a transform, and its TXFRMID is what the rows of the fields and values tables refer to.
constexpr auto kImportTransform = list(identifier("TXFRMID"), text("NAME", 20), text("DESCRIPT", 255),
                                       date("CREATED"), text("TYPE", 10));
constexpr TagDecl kImportTransformTags[] = {{"NAME", "NAME"}};
// The details of a transform, tied to it by TXFRMID alone. Nothing in the layout removes them with
// their head, so code that deletes a transform has to delete these rows too.
constexpr auto kImportTransformFields =
    list(identifier("TXFRMID"), text("TARLO_VAL", 255), text("IMPORT_VAL", 255), logical("IS_SCORED"));
// XFRTAG1 finds one value within one transform. The id is printed to 10 places, so transform 7
// gives nine spaces and "7", and the value follows from the 11th byte. A seek has to build the id
// the same way.
constexpr TagDecl kImportTransformFieldsTags[] = {
    {"TXFRMID", "TXFRMID"}, {"TARLO_VAL", "TARLO_VAL"}, {"XFRTAG1", "STR(TXFRMID,10,0)+TARLO_VAL"}};
// TARLO_VAL and IMPORT_VAL have other widths here than in kImportTransformFields: 10 and 512 bytes
// against 255 each. The XFRTAG1 tags differ too, ending in IMPORT_VAL here and in TARLO_VAL there,
// so a key built for one table doesn't fit the other.
constexpr auto kImportTransformValues =
    list(identifier("TXFRMID"), text("IMPORT_VAL", 512), text("TARLO_VAL", 10), text("IMPORT_EXT", 800));
constexpr TagDecl kImportTransformValuesTags[] = {
    {"TXFRMID", "TXFRMID"}, {"XFRTAG1", "STR(TXFRMID,10,0)+IMPORT_VAL"}};

// ============================================================================================
// Pupil data (Data/PPD), also the layouts of an imported return (Data/SDR).

constexpr auto kYearFields = cat(
    list(logical("ON_ROLL"), logical("SELECTED"), logical("TO_PRINT"), integer("YEAR_GRP", 2),
         text("LEA_NUM", 3), text("SCHOOL_NUM", 7), text("CLASS", 10), text("SEN_STATUS", 1),
         logical("FSM"), logical("IN_CARE"), text("PLASCNEED1", 4), text("PLASCNEED2", 4),
         text("PLASCNEED3", 4), text("LEARN_DIFF", 4), text("OTHERNEED1", 4), text("OTHERNEED2", 4),
         text("PROVISION", 20), date("ASSESSED")),
    each(kYearResults, levelCode("")), each(kYearTargets1, levelCode("")), each(kYearTargets2, levelCode("")),
    list(logical("TGT1_VERFD"), logical("TGT2_VERFD"), name("SURNAME", 35), name("FORENAME", 35),
         pupilId("PUPIL_ID"), logical("PUPPREM1"), logical("PUPPREM2"), logical("PUPPREM3"),
         logical("PUPPREM4")));
// 18 general fields, three sets of 26 aspects and 9 closing fields: 18 + 78 + 9 = 105. An aspect
// added to only one of the three lists, or a field lost in an edit, stops the build here instead
// of giving yearly files whose layouts disagree.
static_assert(kYearFields.size() == 105);
// These tags serve each yearly file, both the suite's own and those of a return. SCHNAMEPUP ends
// with the pupil's number, so two pupils of one school with the same name have different keys and
// keep a fixed order.
constexpr TagDecl kYearTags[] = {
    {"SCHOOL_NUM", "SCHOOL_NUM"},
    {"CLASS", "CLASS"},
    {"LEARN_DIFF", "LEARN_DIFF"},
    {"YEAR_GRP", "STR(YEAR_GRP,2,0)"},
    kPupilIdTag,
    {.name = "SCHNAMEPUP", .expression = "SCHOOL_NUM+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", .caseInsensitive = true},
    // One SELECTED tag per file: the "A"/"Z" keys that QKeyVal("SELECTED")="A" filters expect;
    // the leavers cursor's "TRUE"/"FALSE" form is not used by any filter or seek.
    {"SELECTED", "IIF(SELECTED,\"A\",\"Z\")"},
    {"LEA_NUM", "LEA_NUM"}};
// FIRST_LANG is 3 wide because it holds the main language code, where the staged field in kInterim
// is 4 wide for the full code. The two can't be copied one into the other without going from full
// to main code.
constexpr auto kPupils = list(
    text("LEA_NUM", 3), text("SCHOOL_NUM", 7), text("UPN", 13), text("ADNO", 6), name("SURNAME", 35),
    name("FORENAME", 35), text("SEX", 1), date("DOB"), text("FIRST_LANG", 3), text("ETHNICITY", 4),
    text("POSTCODE", 8), date("DOA"), date("DOL"), logical("TO_PRINT"), pupilId("PUPIL_ID"),
    text("FORMER_UPN", 13));
// SCHNAME sorts on the names as they are stored, while SCHNAMEPUP of the yearly files sorts on
// them in capitals, so lists walked by the two may order mixed-case names differently. UPN_FUPN
// puts the present UPN first; the staging tag FUPN_UPN puts the former one first.
constexpr TagDecl kPupilsTags[] = {{"UPN", "UPN"},
                                   {"ADNO", "ADNO"},
                                   kPupilIdTag,
                                   {"UPN_FUPN", "UPN+FORMER_UPN"},
                                   {"SCHOOL_NUM", "SCHOOL_NUM"},
                                   {"SCHNAME", "SCHOOL_NUM+SURNAME+FORENAME+UPN"}};
// The counter has the shape of PUPIL_ID itself, so a number that fits here fits the pupil tables
// and prints whole in STR(PUPIL_ID,8,0). The highest is 99,999,999.
constexpr auto kPupilCounter = list(pupilId("NXTPUPILID"));
constexpr auto kNotes = list(date("CREATED"), date("UPDATED"), date("INDEX_DATE"), text("NOTE", 200),
                             pupilId("PUPIL_ID"));
// PUP_DATE, the order the component opens with, begins with the pupil's key so that the notes can
// follow the current pupil, and then gives the newest first by INDEX_DATE. CREATED and UPDATED
// take no part in either order.
constexpr TagDecl kNotesTags[] = {{"DATE", "DESCEND(DTOS(INDEX_DATE))"},
                                  kPupilIdTag,
                                  {"PUP_DATE", "STR(PUPIL_ID,8,0)+DESCEND(DTOS(INDEX_DATE))"}};
// Ten fields about the file, a logical for each of the 26 aspects and the pupil's number, 37 in
// all. One piece of evidence can be marked for several aspects at once, since each has a field of
// its own.
constexpr auto kEvidence = cat(
    list(text("YEAR", 4), text("FILENAME", 30), text("THUMBNAIL", 30), text("SRC_FNAME", 100),
         text("SRC_FPATH", 250), text("SRC_FSTAMP", 20), date("IMPORTED"), text("SUMMARY", 50),
         text("DETAILS", 200), date("EVID_DATE")),
    each(kAspects, logical("")), list(pupilId("PUPIL_ID")));
// The table keeps no UPN, so it has no UPN, UPN_YEAR or UP_YR_FN tag;
// PUP_YEAR and PUP_YR_FN give the same orders by pupil.
constexpr TagDecl kEvidenceTags[] = {{"FILENAME", "FILENAME"},
                                     kPupilIdTag,
                                     {"PUP_YEAR", "STR(PUPIL_ID,8,0)+DESCEND(YEAR)"},
                                     {"PUP_YR_FN", "STR(PUPIL_ID,8,0)+YEAR+FILENAME"}};
constexpr auto kAddQuals = list(text("ACAD_YEAR", 10), text("QUAL_NCYR", 3), text("QUAL_TYPE", 25),
                                text("NQF_LEVEL", 10), text("QUAL_NOTE", 50), pupilId("PUPIL_ID"));
// PUP_YEAR gives a pupil's qualifications with the latest year first and by type within a year.
// Only the year is turned round, so the pupil's key stays at the front as plain text and the
// master link still finds it.
constexpr TagDecl kAddQualsTags[] = {kPupilIdTag,
                                     {"PUP_YEAR", "STR(PUPIL_ID,8,0)+DESCEND(ACAD_YEAR)+QUAL_TYPE"}};
// The same single field as kStdQualTypes, and as wide as QUAL_TYPE in kAddQuals, so a type from
// either list fits a qualification's row. The shipped list is read only; this one takes the types
// the users add.
constexpr auto kUserQualTypes = list(text("TYPE", 25));
constexpr TagDecl kUserQualTypesTags[] = {{"TYPE", "TYPE"}};
constexpr auto kClasses = list(text("SCHOOL_NUM", 7), text("CLASS", 10), text("YEAR", 4));
// School and year first: the class lists filter on QKeyVal("CLASS") = school number + year.
constexpr TagDecl kClassesTags[] = {{"CLASS", "SCHOOL_NUM+YEAR+CLASS"}};
constexpr auto kGcse = list(pupilId("PUPIL_ID"), text("ENG_PRED", 2), text("ENG_RES", 2), text("MATHS_PRED", 2),
                            text("MATHS_RES", 2));
constexpr TagDecl kGcseTags[] = {kPupilIdTag};

// ============================================================================================
// Comparative (Data/CMP)

constexpr auto kAverages = cat(list(text("MAIN_NEED", 5), integer("YEAR", 3)), each(kAverageAspects, score("")));
// The need takes its full 5 bytes and the year 3, so a key has 8 bytes. A need of fewer characters
// must be padded before the year is added, and YEAR is 3 wide to agree with STR(YEAR,3,0).
constexpr TagDecl kAveragesTags[] = {{"NEED_YEAR", "MAIN_NEED+STR(YEAR,3,0)"}};
constexpr auto kPercentiles = list(
    text("MAIN_NEED", 5), text("SUBJECT", 10), score("PCT_5"), score("PCT_25"), score("PCT_50"),
    score("PCT_75"), score("PCT_95"), integer("YEAR", 3), real("COUNT", 10, 0), statistic("MEAN"),
    statistic("STD_DEV"), score("PCT_5D"), score("PCT_25D"), score("PCT_50D"), score("PCT_75D"),
    score("PCT_95D"));
// kPercentiles without COUNT and the five PCT_..D fields, so 10 fields instead of 16. MEAN
// therefore stands at another position in the two tables, and code that reads either one should go
// by name.
constexpr auto kPercentilesFitted = list(
    text("MAIN_NEED", 5), text("SUBJECT", 10), score("PCT_5"), score("PCT_25"), score("PCT_50"),
    score("PCT_75"), score("PCT_95"), integer("YEAR", 3), statistic("MEAN"), statistic("STD_DEV"));
// Shared by Percentiles.dbf and PercentilesFITTED.DBF, so MAIN_NEED, SUBJECT and YEAR must stay in
// both layouts with the same widths.
constexpr TagDecl kPercentilesTags[] = {{"NEEDSUBJ", "MAIN_NEED+SUBJECT"},
                                        {"NEEDSUBJYR", "MAIN_NEED+SUBJECT+STR(YEAR,3,0)"}};

// ============================================================================================
// Audit (Data/AUD)

// UPN is carried for UPNSUBDATM and left empty by the audit; SUBJECT holds any field name.
constexpr auto kHistory = list(pupilId("PUPIL_ID"), text("SUBJECT", 10), levelCode("OLD_VALUE"),
                               levelCode("NEW_VALUE"), stamp("TIMESTAMP"), integer("USER_ID"),
                               methodId("METHOD_ID"), integer("COMP_ID"), text("UPN", 13));
// Both orders give the changes of one subject with the newest first. The stamp is printed to a
// fixed 18 places, so its text sorts as its number does, and DESC turns it round. The method at
// the end orders changes that carry the same stamp. PUPSUBDATM is the order the yearly components
// open with.
constexpr TagDecl kHistoryTags[] = {
    {"UPNSUBDATM", "UPN+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)"},
    {"PUPSUBDATM", "STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)"}};
// NEED holds LEARN_DIFF, OTHERNEED1 or OTHERNEED2; the values are need codes.
constexpr auto kNeedsHistory = list(pupilId("PUPIL_ID"), text("NEED", 10), text("OLD_VALUE", 4),
                                    text("NEW_VALUE", 4), stamp("TIMESTAMP"), integer("USER_ID"),
                                    methodId("METHOD_ID"), integer("COMP_ID"), text("UPN", 13));
// As kHistoryTags with NEED in the place of SUBJECT, both 10 bytes wide, but the key stops at the
// time stamp: the method takes no part in the order.
constexpr TagDecl kNeedsHistoryTags[] = {
    {"UPNNEEDDAT", "UPN+NEED+DESC(STR(TIMESTAMP,18,8))"},
    // As PUPSUBDATM, so the one pupil key helper finds a pupil's rows of a need.
    {"PUPNEEDDAT", "STR(PUPIL_ID,8,0)+NEED+DESC(STR(TIMESTAMP,18,8))"}};
// A computer is known by its machine id; COMPUTER keeps the host name for display.
constexpr auto kComputers = list(integer("COMP_ID"), text("COMPUTER", 200), text("MACHINE_ID", 32));
// Three ways to a computer's row: the number that the audit and log tables store in COMP_ID, the
// host name, and the machine id. A host name can change or be used again, so it serves for display
// and not to tell computers apart.
constexpr TagDecl kComputersTags[] = {
    {"COMP_ID", "COMP_ID"}, {"COMPUTER", "COMPUTER"}, {"MACHINE_ID", "MACHINE_ID"}};
constexpr auto kImportLog = list(text("YEAR", 4), text("DATATYPE", 3), stamp("TIMESTAMP"), text("FILENAME", 50),
                                 text("FILE_STAMP", 20), integer("USER_ID"), methodId("METHOD_ID"),
                                 integer("COMP_ID"), text("FILE_PATH", 100));
// Latest year first, then the data type from A to Z, then the newest import of that type. As YEAR
// is turned round by DESC, a seek must turn its year round in the same way; a plain "2011" finds
// nothing.
constexpr TagDecl kImportLogTags[] = {
    {"YRTYPTIME", "DESC(YEAR)+DATATYPE+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)"}};
constexpr auto kExportLog = list(text("YEAR", 4), text("EXPORTTYPE", 10), stamp("TIMESTAMP"), integer("USER_ID"),
                                 integer("COMP_ID"), text("FILENAME", 200), logical("SENT"),
                                 integer("SENT_USER"), integer("SENT_COMP"), stamp("SENT_STAMP"),
                                 logical("DONOTSEND"));
constexpr TagDecl kExportLogTags[] = {
    {"TYPE_STAMP", "EXPORTTYPE+DESC(STR(TIMESTAMP,18,8))"},
    // Year, type, newest first; a seek for one time stamp pads the type to its 10 bytes.
    {"YRTYPSTAMP", "YEAR+EXPORTTYPE+DESC(STR(TIMESTAMP,18,8))"}};

// ============================================================================================
// Temporary: working tables of analysis and printing (templates in Data/TMP).

constexpr auto kCompData = list(
    text("GROUP_KEY", 20), text("GROUP_VAL", 20), identifier("RECNO"), text("SCHOOL_NUM", 7),
    name("FULLNAME", 50), text("CLASS", 10), text("NC_YEAR", 3), text("LEARN_DIFF", 4), text("OTHERNEED1", 4),
    text("OTHERNEED2", 4), text("START_LVL", 10), text("END_LVL", 10), score("START"), score("END"),
    score("EXPECTED"), integer("START_PCTL"), integer("END_PCTL"), text("PCTLSTATUS", 1), text("RESSTATUS", 1),
    text("PG_RES_1", 4), integer("PG_LVL_1"), integer("PG_IDX_1"), text("PG_RES_2", 4), integer("PG_LVL_2"),
    integer("PG_IDX_2"), text("PG_LQ_RES", 4), integer("PG_LQ_IDX"), text("PG_MED_RES", 4),
    integer("PG_MED_IDX"), text("PG_UQ_RES", 4), integer("PG_UQ_IDX"), text("PROGSTATUS", 1),
    text("QTLSTATUS", 1), text("USES_GCSE", 1));
// The seven orders begin with the group, so a group's rows lie together in each of them. Five put
// a one-character status or GCSE mark next, which splits the group into runs of one mark, and then
// list the pupils by school and name inside each run.
constexpr TagDecl kCompDataTags[] = {{"GROUP_KEY", "GROUP_KEY"},
                                     {"GROUP_NAME", "GROUP_KEY+SCHOOL_NUM+FULLNAME"},
                                     {"GRPGCSENAM", "GROUP_KEY+USES_GCSE+SCHOOL_NUM+FULLNAME"},
                                     {"GRPPCTLNAM", "GROUP_KEY+PCTLSTATUS+SCHOOL_NUM+FULLNAME"},
                                     {"GRPRESNAM", "GROUP_KEY+RESSTATUS+SCHOOL_NUM+FULLNAME"},
                                     {"GRPPROGNAM", "GROUP_KEY+PROGSTATUS+SCHOOL_NUM+FULLNAME"},
                                     {"GRPQTLNAM", "GROUP_KEY+QTLSTATUS+SCHOOL_NUM+FULLNAME"}};
constexpr auto kCompResults = list(
    text("GROUP_KEY", 20), text("GROUP_VAL", 20), integer("GROUP_CNT"), integer("BAR_INDEX"),
    integer("BELOW_RES"), integer("ABOVE_RES"), integer("BELOW_PCT"), integer("MEETS_PCT"),
    integer("ABOVE_PCT"), score("BEL_R_MK_Y"), score("ABV_R_MK_Y"), score("BEL_P_MK_Y"), score("MTS_P_MK_Y"),
    score("ABV_P_MK_Y"), integer("PROG_CNT"), integer("PROG_0"), integer("PROG_1"), integer("PROG_2"),
    integer("PROG_3"), integer("PROG_4"), score("PROG_MK_0"), score("PROG_MK_1"), score("PROG_MK_2"),
    score("PROG_MK_3"), score("PROG_MK_4"), integer("QTL_CNT"), integer("QTL_0"), integer("QTL_1"),
    integer("QTL_2"), integer("QTL_3"), score("QTL_MK_0"), score("QTL_MK_1"), score("QTL_MK_2"),
    score("QTL_MK_3"));
// SCORE holds whole scores and YEAR a year group, so STR(YEAR+20,3,0)+STR(SCORE,4,1) fits.
constexpr auto kSchlData = list(identifier("RECNO"), text("SCHOOL_NUM", 7), name("FULLNAME", 37),
                                text("LEARN_DIFF", 4), text("OTHERNEED1", 4), text("OTHERNEED2", 4),
                                integer("YEAR", 2), real("SCORE", 4, 1), text("SCORE_TXT", 10), integer("COUNT"));
// Adding 20 keeps negative year groups in order. Year -1 gives " 19" and year 0 gives " 20", which
// sort rightly as text, while " -1" would sort after "  0". YEARSCOREU is unique, so walking it
// meets each pair of year and score once, however many pupils share it.
constexpr TagDecl kSchlDataTags[] = {
    {"YEAR_SCORE", "STR(YEAR+20,3,0)+STR(SCORE,4,1)+SCHOOL_NUM+FULLNAME"},
    {.name = "YEARSCOREU", .expression = "STR(YEAR+20,3,0)+STR(SCORE,4,1)", .unique = true}};
constexpr auto kP6Data = list(
    text("GROUP_KEY", 20), text("SEX", 1), text("GROUP_VAL", 20), name("FULLNAME", 63), integer("YEAR"),
    score("SCORE1"), score("SCORE2"), score("SCORE3"), score("SCORE4"), score("SCORE5"), score("TARGET"),
    integer("COUNT1"), integer("COUNT2"), integer("COUNT3"), integer("COUNT4"), integer("COUNT5"),
    score("EXPECTED1"), score("EXPECTED2"), score("EXPECTED3"), score("EXPECTED4"), score("EXPECTED5"),
    real("MAX_VALUE", 5, 2));
// GROUP_KEYU meets each group once, and GROUP_MAX puts the row with the greatest MAX_VALUE first
// in its group. MAX_VALUE is 5 wide with 2 decimals to match its STR, so the largest value that
// fits is 99.99. The taP6DataGroupMax cursor works in GROUP_MAX order.
constexpr TagDecl kP6DataTags[] = {{"GROUP_KEY", "GROUP_KEY"},
                                   {.name = "GROUP_KEYU", .expression = "GROUP_KEY", .unique = true},
                                   {"GROUP_MAX", "GROUP_KEY+DESCEND(STR(MAX_VALUE,5,2))"}};
constexpr auto kSpreadData = list(identifier("RECNO"), text("SCHOOL_NUM", 7), name("FULLNAME", 50),
                                  text("LEARN_DIFF", 4), text("OTHERNEED1", 4), text("OTHERNEED2", 4),
                                  text("START_LVL", 10), text("END_LVL", 10), real("DIFFERENCE", 10, 2),
                                  text("USES_GCSE", 1));
// The first tag orders by the number itself. The second has to print the number as text, since it
// is joined to the one-character USES_GCSE mark, and so depends on DIFFERENCE staying 10 wide with
// 2 decimals.
constexpr TagDecl kSpreadDataTags[] = {{"DIFFERENCE", "DIFFERENCE"},
                                       {"GCSE_DIFF", "USES_GCSE+STR(DIFFERENCE,10,2)"}};
constexpr auto kSpreadBands = list(integer("BAND_NUM"), text("BAND_LOW", 10), text("BAND_HIGH", 10),
                                   real("BAND_COUNT", 10, 0));
constexpr auto kValueAddedData = list(text("SCHOOL_NUM", 7), name("FULLNAME", 50), text("LEARN_DIFF", 4),
                                      text("OTHERNEED1", 4), text("OTHERNEED2", 4), real("START_VAL", 5, 2),
                                      text("START_TXT", 10), real("END_VAL", 5, 2), text("END_TXT", 10),
                                      integer("COUNT"));
// START_END lists the pupils by their pair of values, then by school and name, and START_ENDU
// meets each pair once. Values of 12.5 and 7 give "12.50 7.00": each takes 5 places, so the second
// begins at the sixth byte without a separator.
constexpr TagDecl kValueAddedDataTags[] = {
    {"START_END", "STR(START_VAL,5,2)+STR(END_VAL,5,2)+SCHOOL_NUM+FULLNAME"},
    {.name = "START_ENDU", .expression = "STR(START_VAL,5,2)+STR(END_VAL,5,2)", .unique = true}};
// No tags: the templates ship ToPrint without an index file and nothing reads it in NAME order.
// SURNAME and FULLNAME hold every name the pupil tables hold: FULLNAME is "surname, forename".
constexpr auto kToPrint = list(identifier("RECORD_NUM"), pupilId("PUPIL_ID"), name("SURNAME", 35),
                               name("FULLNAME", 72), text("NC_YEAR", 3), text("CLASS", 10), logical("TO_PRINT"));

// ============================================================================================
// Lck (Data/LCK)

constexpr auto kLck = list(date("LOCKDATE"), text("REASON", 100));

// ============================================================================================
// Installer: the installation list in the program folder and the installer's own tables.

constexpr auto kTil = list(text("DATA_TYPE", 8), text("DATA_ITEM", 500));
constexpr auto kAllSchools = list(text("LEA_NUM", 3), text("SCHOOL_NUM", 7), text("NAME", 50), text("TYPE", 20));
constexpr auto kAllAuths = list(text("VORN_ID", 3), text("LEA_NUM", 3), text("LEA", 100));
// Used for both AllSystemSettings.dbf and AllSchools.dbf. Each has a 3-byte LEA_NUM, and it has to
// stay in both layouts for this one declaration to serve them.
constexpr TagDecl kLeaNumTag[] = {{"LEA_NUM", "LEA_NUM"}};
constexpr TagDecl kVornIdTag[] = {{"VORN_ID", "VORN_ID"}};

// ============================================================================================

constexpr TableFlags kShipped = {.readOnly = true};
constexpr TableFlags kShippedLayoutHere = {.readOnly = true, .layoutChosenHere = true};
constexpr TableFlags kWorking = {.workingTable = true};
constexpr TableFlags kLayoutHere = {.layoutChosenHere = true};
// For tables of a return, whose files are not known until one has been unpacked. The rows for
// Pupils.dbf and the yearly files of SchoolDataReturns carry it.
constexpr TableFlags kReturn = {.reboundAtRunTime = true};

// The rows are in use order by module, and two things depend on how they are written. A file or
// component name may appear under several modules (Pupils.dbf is in PupilData and
// SchoolDataReturns), so a lookup without a module has to choose. Rows marked alternateFile repeat
// the component name of the row before them, and rows with an empty component are files that no
// component opens from the start; buildComponents skips both kinds.
constexpr TableDecl kTables[] = {
    // Lookup
    {"taLanguageCodes", "LanguageCodes.dbf", Lookup, CommitLevel::None, kLanguageCodes, {}, {}, kShipped},
    {"taEthnicityCodes", "EthnicityCodes.dbf", Lookup, CommitLevel::None, kEthnicityCodes, {}, {}, kShipped},
    {"taNQFLevels", "NQFLEVELS.DBF", Lookup, CommitLevel::None, kNqfLevels, {}, {}, kShipped},
    {"taStdQualTypes", "STDQUALTYPES.DBF", Lookup, CommitLevel::None, kStdQualTypes, {}, {}, kShipped},
    {"taNcYears", "NC_YEARS.dbf", Lookup, CommitLevel::None, kNcYears, kNcYearsTags, {}, kShipped},
    {"taPData", "PData.dbf", Lookup, CommitLevel::None, kPData, {}, {}, kShipped},
    // The layout of PData: the installer makes PDataOld.dbf a byte copy of a PData scheme file.
    {"taPDataOld", "PDataOld.dbf", Lookup, CommitLevel::None, kPData, {}, {}, kShipped},
    {"taPAspects", "PAspects.dbf", Lookup, CommitLevel::None, kPAspects, {}, {}, kShipped},
    {"taPSubjects", "PSubjects.dbf", Lookup, CommitLevel::None, kPSubjects, {}, {}, kShipped},
    {"taPAxis", "PAxis.dbf", Lookup, CommitLevel::None, kPAxis, {}, {}, kShipped},
    {"taPivatsXRef", "PIVATSXREF.DBF", Lookup, CommitLevel::None, kPivatsXRef, {}, {}, kShipped},
    {"taPivats5SubjectXRef", "PIVATS5SUBJECTXREF.DBF", Lookup, CommitLevel::None, kPivats5SubjectXRef, {}, {},
     kShippedLayoutHere},
    {"taPivats5OutcomeXRef", "PIVATS5OUTCOMEXREF.DBF", Lookup, CommitLevel::None, kPivats5OutcomeXRef, {}, {},
     kShippedLayoutHere},
    {"taSchools", "Schools.dbf", Lookup, CommitLevel::None, kSchools, kSchoolsTags, {}, kShipped},
    {"taAuths", "Auths.dbf", Lookup, CommitLevel::None, kAuths, kAuthsTags, {}, kShipped},
    {"taAComp", "AComp.dbf", Lookup, CommitLevel::None, kAComp, {}, {}, kShipped},
    {"taBackupTypes", "BackupTypes.dbf", Lookup, CommitLevel::None, kBackupTypes, {}, {}, kShipped},
    {"taImportValidationMatrix", "ImportValidationMatrix.dbf", Lookup, CommitLevel::None, kImportValidationMatrix,
     kImportValidationMatrixTags, {}, kShipped},
    {"taCTFXRef", "CTFXRef.dbf", Lookup, CommitLevel::None, kCtfXRef, kCtfXRefTags, "IDVAL", kShipped},
    {"taBSquaredXRef", "BSQUAREDXREF.DBF", Lookup, CommitLevel::None, kBSquaredXRef, {}, {}, kShipped},
    {"taMethods", "Methods.dbf", Lookup, CommitLevel::None, kMethods, kMethodsTags, {}, kShipped},
    {"taPgXRef", "PgXRef.dbf", Lookup, CommitLevel::None, kPgXRef, {}, {}, kShipped},
    {"taPgQuartiles", "PGQUARTILES.DBF", Lookup, CommitLevel::None, kPgQuartiles, kPgQuartilesTags, {}, kShipped},

    // Settings
    {"taSystemSettings", "SystemSettings.dbf", Settings, CommitLevel::Full, kSystemSettings},
    {"taSiteSettings", "SiteSettings.dbf", Settings, CommitLevel::Full, kSiteSettings},
    {"taLocalSettings", "LocalSettings.dbf", Settings, CommitLevel::Full, kLocalSettings},
    {"taGlobalSettings", "GlobalSettings.dbf", Settings, CommitLevel::Full, kGlobalSettings},
    {"taCounter", "Counter.dbf", Settings, CommitLevel::Full, kCounter},
    {"taExternalData", "ExternalData.dbf", Settings, CommitLevel::None, kExternalData, kExternalDataTags},
    {"taUsers", "USERS.DBF", Settings, CommitLevel::Full, kUsers, kUsersTags},

    // Import
    {"taInterim", "INTERIM.DBF", Import, CommitLevel::Full, kInterim, kInterimTags},
    {"taInterimCSV", "InterimCSV.dbf", Import, CommitLevel::Full, kInterimCsv, kInterimCsvTags, {}, kLayoutHere},
    {"taInterimCSVLaModule", "InterimCSVLA.dbf", Import, CommitLevel::Full, kInterimCsvLa, kInterimCsvLaTags, {},
     kLayoutHere},
    {"taInterimCTF", "InterimCTF.DBF", Import, CommitLevel::EngineDefault, kInterimCtf, kInterimCtfTags},
    {"taInterimPivats", "InterimPIVATS.dbf", Import, CommitLevel::EngineDefault, kInterimPivats,
     kInterimPivatsTags, {}, kLayoutHere},
    {"taInterimPivats", "InterimPivatsNew.dbf", Import, CommitLevel::EngineDefault, kInterimPivatsNew,
     kInterimPivatsTags, {}, {.alternateFile = true, .layoutChosenHere = true}},
    {"taInterimPivats", "InterimPivats5.dbf", Import, CommitLevel::EngineDefault, kInterimPivats5,
     kInterimPivatsTags, {}, {.alternateFile = true, .layoutChosenHere = true}},
    {"taInterimBSquared", "INTERIMBSQUARED.DBF", Import, CommitLevel::EngineDefault, kInterimBSquared,
     kInterimBSquaredTags},
    {"taInterimBareOnline", "InterimBareOnline.dbf", Import, CommitLevel::EngineDefault, kInterimBareOnline,
     kInterimBareOnlineTags},
    {"taInterimAM7Values", "INTERIMAM7VALUES.DBF", Import, CommitLevel::EngineDefault, kInterimAm7Values},
    {"taPivats5Data", "Pivats5Data.dbf", Import, CommitLevel::EngineDefault, kPivats5Data, kPivats5DataTags},
    {"taSimsNeeds", "SIMSNEEDS.DBF", Import, CommitLevel::EngineDefault, kSimsNeeds, kSimsNeedsTags, {},
     {.openedExclusively = true}},
    {"taFieldImportTransform", "FieldImportTransform.dbf", Import, CommitLevel::EngineDefault, kImportTransform,
     kImportTransformTags, "NAME"},
    {"taValueImportTransform", "ValueImportTransform.dbf", Import, CommitLevel::EngineDefault, kImportTransform,
     kImportTransformTags, "NAME"},
    {"taImportTransformFields", "IMPORTTRANSFORMFIELDS.DBF", Import, CommitLevel::EngineDefault,
     kImportTransformFields, kImportTransformFieldsTags, "TXFRMID"},
    {"taImportTransformValues", "IMPORTTRANSFORMVALUES.DBF", Import, CommitLevel::EngineDefault,
     kImportTransformValues, kImportTransformValuesTags, "TXFRMID"},

    // Pupil data
    {"taMinus", "{year}.dbf", PupilData, CommitLevel::EngineDefault, kYearFields, kYearTags, "PUPIL_ID"},
    {"taPupils", "Pupils.dbf", PupilData, CommitLevel::EngineDefault, kPupils, kPupilsTags, "PUPIL_ID"},
    {"taPupilCounter", "PupilCounter.dbf", PupilData, CommitLevel::Full, kPupilCounter},
    {"taNotes", "NOTES.DBF", PupilData, CommitLevel::Full, kNotes, kNotesTags, "PUP_DATE"},
    {"taEvidence", "EVIDENCE.DBF", PupilData, CommitLevel::Full, kEvidence, kEvidenceTags, "PUPIL_ID"},
    {"taAddQuals", "ADDQUALS.DBF", PupilData, CommitLevel::Full, kAddQuals, kAddQualsTags, "PUP_YEAR"},
    {"taUserQualTypes", "USERQUALTYPES.DBF", PupilData, CommitLevel::EngineDefault, kUserQualTypes,
     kUserQualTypesTags},
    {"taClassList", "Classes.dbf", PupilData, CommitLevel::EngineDefault, kClasses, kClassesTags, "CLASS"},
    {"taGcse", "Gcse.dbf", PupilData, CommitLevel::EngineDefault, kGcse, kGcseTags, "PUPIL_ID"},

    // Comparative
    {"taAverages", "Averages.dbf", Comparative, CommitLevel::None, kAverages, kAveragesTags},
    {"taPercentiles", "Percentiles.dbf", Comparative, CommitLevel::None, kPercentiles, kPercentilesTags},
    {"taPercentilesFitted", "PercentilesFITTED.DBF", Comparative, CommitLevel::None, kPercentilesFitted,
     kPercentilesTags},

    // Audit
    {"taHistoryMinus", "History_{year}.dbf", Audit, CommitLevel::EngineDefault, kHistory, kHistoryTags,
     "PUPSUBDATM"},
    {"taTarloNeedsHistoryMinus", "NeedsHistory_{year}.dbf", Audit, CommitLevel::EngineDefault, kNeedsHistory,
     kNeedsHistoryTags, "PUPNEEDDAT"},
    {"taComputers", "Computers.dbf", Audit, CommitLevel::EngineDefault, kComputers, kComputersTags},
    {"taImportLog", "ImportLog.dbf", Audit, CommitLevel::EngineDefault, kImportLog, kImportLogTags, "YRTYPTIME"},
    {"taExportLog", "ExportLog.dbf", Audit, CommitLevel::EngineDefault, kExportLog, kExportLogTags},

    // Temporary
    {"taCompData", "CompData.dbf", Temporary, CommitLevel::None, kCompData, kCompDataTags, {}, kWorking},
    {"taCompResults", "CompResults.dbf", Temporary, CommitLevel::None, kCompResults, {}, {}, kWorking},
    {"taSchlData", "SchlData.dbf", Temporary, CommitLevel::None, kSchlData, kSchlDataTags, {}, kWorking},
    {"taP6Data", "P6Data.dbf", Temporary, CommitLevel::None, kP6Data, kP6DataTags, {}, kWorking},
    {"taSpreadData", "SpreadData.dbf", Temporary, CommitLevel::None, kSpreadData, kSpreadDataTags, {}, kWorking},
    {"taSpreadBands", "SpreadBands.dbf", Temporary, CommitLevel::None, kSpreadBands, {}, {}, kWorking},
    {"taValueAddedData", "ValueAddedData.dbf", Temporary, CommitLevel::None, kValueAddedData, kValueAddedDataTags,
     {}, kWorking},
    {"taToPrint", "ToPrint.dbf", Temporary, CommitLevel::None, kToPrint, {}, {}, kWorking},
    {{}, "SchlDatU.dbf", Temporary, CommitLevel::None, kSchlData, {}, {}, {.runtimeCopy = true}, "taSchlData"},
    {{}, "ValueAddedDataU.dbf", Temporary, CommitLevel::None, kValueAddedData, {}, {}, {.runtimeCopy = true},
     "taValueAddedData"},

    // Lck
    {"taLck", "Lck.dbf", Lck, CommitLevel::Full, kLck},

    // School data returns: the pupil-data layouts, pointed at an unpacked return's files.
    {"taPupils", "Pupils.dbf", SchoolDataReturns, CommitLevel::EngineDefault, kPupils, kPupilsTags, "PUPIL_ID",
     kReturn},
    {"taMinus", "{year}.dbf", SchoolDataReturns, CommitLevel::EngineDefault, kYearFields, kYearTags, "PUPIL_ID",
     kReturn},
    {"taNotes", "NOTES.DBF", SchoolDataReturns, CommitLevel::Full, kNotes, kNotesTags, "PUP_DATE"},

    // Installer
    {{}, "Til.dbf", Installer, CommitLevel::EngineDefault, kTil, {}, {}, {.openedExclusively = true,
                                                                            .layoutChosenHere = true}},
    {"taAllSystemSettings", "AllSystemSettings.dbf", Installer, CommitLevel::EngineDefault, kAllSystemSettings,
     kLeaNumTag, {}, kShipped},
    {"taAllSchools", "AllSchools.dbf", Installer, CommitLevel::EngineDefault, kAllSchools, kLeaNumTag, {},
     kShippedLayoutHere},
    {"taAllAuths", "AllAuths.dbf", Installer, CommitLevel::EngineDefault, kAllAuths, kVornIdTag, {},
     kShippedLayoutHere},
};

// ---- Components ---------------------------------------------------------------------------

// "SURNAME, FORENAME" whole: both names at their full 35 characters and the separator.
constexpr DerivedFieldDecl kFullName = {"FULLNAME", FieldType::Character, 72};
constexpr DerivedFieldDecl kFullNameOnly[] = {kFullName};
// For the second cursors on yearly files: the full name and the year, without the fields that
// kCurrentYearDerived looks up in taPupils.
constexpr DerivedFieldDecl kFullNameNcYear[] = {kFullName, {"NC_YEAR", FieldType::Character, 3}};
// Thirteen fields the yearly file doesn't store. FULLNAME and CHRON_YEAR name no source, nine come
// from taPupils and two from taNcYears. The types and widths repeat those of kPupils and kNcYears
// by hand, and nothing compares them, so a width changed there must be changed here as well.
constexpr DerivedFieldDecl kCurrentYearDerived[] = {
    kFullName,
    {"CHRON_YEAR", FieldType::Character, 3},
    {"SEX", FieldType::Character, 1, DerivedKind::Lookup, "taPupils"},
    {"ETHNICITY", FieldType::Character, 4, DerivedKind::Lookup, "taPupils"},
    {"FIRST_LANG", FieldType::Character, 3, DerivedKind::Lookup, "taPupils"},
    {"ADNO", FieldType::Character, 6, DerivedKind::Lookup, "taPupils"},
    {"UPN", FieldType::Character, 13, DerivedKind::Lookup, "taPupils"},
    {"FORMER_UPN", FieldType::Character, 13, DerivedKind::Lookup, "taPupils"},
    {"DOB", FieldType::Date, 8, DerivedKind::Lookup, "taPupils"},
    {"DOA", FieldType::Date, 8, DerivedKind::Lookup, "taPupils"},
    {"DOL", FieldType::Date, 8, DerivedKind::Lookup, "taPupils"},
    {"NC_YEAR", FieldType::Character, 3, DerivedKind::Lookup, "taNcYears"},
    {"KEY_STAGE", FieldType::Character, 3, DerivedKind::Lookup, "taNcYears"}};
// The years of a return get the full name and CHRON_YEAR but no looked-up fields, unlike the
// taMinus0 of PupilData.
constexpr DerivedFieldDecl kReturnYearDerived[] = {kFullName, {"CHRON_YEAR", FieldType::Character, 3}};
constexpr DerivedFieldDecl kNotesDerived[] = {{"DATES", FieldType::Character, 200}};

// Details follow their master by pupil: their tags begin with this key.
constexpr std::string_view kPupilLinkKey = "STR(PUPIL_ID,8,0)";

// What a component has beyond its table's defaults, and the second cursors.
struct ComponentSpec {
    std::string_view name;
    // Needed beside the name because taPupils, taNotes and taMinus0 exist in both PupilData and
    // SchoolDataReturns. The entry changes only the one in this module.
    DataModuleId module;
    std::string_view owner = {};  // second cursor: the component that owns the file
    int slot = -1;                // second cursor on a per-year family: the slot it is bound to
    // Left empty, the component has no derived fields. A second cursor doesn't take them over from
    // its owner, so it must list its own.
    std::span<const DerivedFieldDecl> derived = {};
    // Naming a master also sets the link key to kPupilLinkKey, so this works only for a table
    // whose active tag begins with STR(PUPIL_ID,8,0).
    std::string_view master = {};
    // Left empty, the table's own tag stays, or for a second cursor the one its owner opens with.
    std::string_view activeTag = {};
    bool filtered = false;
    // Can only switch commits off. False leaves the level that the table or the owner gave.
    bool commitNone = false;
};

// Read from top to bottom after the components of kTables exist. An entry without an owner adjusts
// the component of that name, and one with an owner adds a new cursor on the owner's file. An
// entry whose component or owner isn't found is passed over without an error, so a misspelt name
// shows only as a missing cursor or setting.
constexpr ComponentSpec kComponentSpecs[] = {
    {.name = "taUsers", .module = Settings, .derived = kFullNameOnly},
    {.name = "taUserList", .module = Settings, .owner = "taUsers"},
    {.name = "taInterim", .module = Import, .derived = kFullNameOnly},
    {.name = "taInterimCSV", .module = Import, .derived = kFullNameOnly},
    {.name = "taInterimCSVLaModule", .module = Import, .derived = kFullNameOnly},
    {.name = "taMinus0", .module = PupilData, .derived = kCurrentYearDerived},
    {.name = "taMinus0Edit", .module = PupilData, .owner = "taMinus", .slot = 0, .derived = kFullNameNcYear},
    {.name = "taMinus1Leavers", .module = PupilData, .owner = "taMinus", .slot = 1, .derived = kFullNameNcYear},
    {.name = "taLookupLists", .module = PupilData, .owner = "taMinus", .slot = 0, .commitNone = true},
    {.name = "taPupils", .module = PupilData, .derived = kFullNameOnly},
    {.name = "taPupilsLookupLists", .module = PupilData, .owner = "taPupils"},
    {.name = "taNotes", .module = PupilData, .derived = kNotesDerived, .master = "taMinus0"},
    {.name = "taEvidence", .module = PupilData, .master = "taMinus0"},
    {.name = "taEvidence2", .module = PupilData, .owner = "taEvidence", .master = "taMinus0",
     .activeTag = "PUPIL_ID"},
    {.name = "taAddQuals", .module = PupilData, .master = "taMinus0"},
    {.name = "taGcse", .module = PupilData, .master = "taMinus0"},
    {.name = "taP6DataGroupMax", .module = Temporary, .owner = "taP6Data", .activeTag = "GROUP_MAX",
     .filtered = true},
    {.name = "taPupils", .module = SchoolDataReturns, .derived = kFullNameOnly},
    {.name = "taMinus0", .module = SchoolDataReturns, .derived = kReturnYearDerived},
};


// Whether a file name belongs to a table, without regard to ASCII case. In a yearly pattern the
// place {year} stands for exactly four digits: "history_2011.DBF" matches "History_{year}.dbf",
// while "History_11.dbf" and "History_new1.dbf" do not.
bool fileMatches(const TableDecl &table, std::string_view name)
{
    const std::string_view pattern = table.fileName;
    const auto at = pattern.find("{year}");
    if (at == std::string_view::npos)
        return equalsAsciiNoCase(pattern, name);
    const std::string_view prefix = pattern.substr(0, at);
    // 6 is the length of "{year}", so this is what follows the place.
    const std::string_view suffix = pattern.substr(at + 6);
    // This comes before the name is cut up. It fixes the year at four characters and makes sure
    // the cuts below stay inside the name; substr throws when it starts beyond the end. For
    // "{year}.dbf" only names of 0 + 4 + 4 = 8 characters go on.
    if (name.size() != prefix.size() + 4 + suffix.size())
        return false;
    const std::string_view year = name.substr(prefix.size(), 4);
    // The digits are compared as a range, which doesn't depend on the locale and holds for bytes
    // above 127. This test keeps an eight-character name such as "Lock.dbf" from being taken for a
    // yearly file.
    return equalsAsciiNoCase(prefix, name.substr(0, prefix.size())) && equalsAsciiNoCase(suffix, name.substr(prefix.size() + 4)) &&
           std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Works in two passes. The first makes the components that follow from kTables alone, and the
// second applies kComponentSpecs to them or adds second cursors, so an owner from the table list
// is present by the time an entry asks for it. The result keeps table order, with the second
// cursors at the end.
std::vector<ComponentDecl> buildComponents()
{
    std::vector<ComponentDecl> out;
    for (const TableDecl &t : kTables) {
        // A row without a component name is a file opened by other means, such as the run-time
        // copies. An alternate file would add its component a second time: taInterimPivats has
        // three rows and must give one component.
        if (t.component.empty() || t.flags.alternateFile)
            continue;
        ComponentDecl c;
        // A pointer into kTables, which lives as long as the program, so components can be copied
        // and moved freely.
        c.table = &t;
        c.commit = t.commit;
        c.activeTag = t.activeTag;
        if (!t.perYear()) {
            c.name = std::string(t.component);
            out.push_back(std::move(c));
            continue;
        }
        // Only the pupils' yearly files are linked to one another. The two history families have
        // slots as well, but their components get no master here.
        const bool yearTable = t.component == "taMinus";
        for (int slot = 0; slot < kYearSlotCount; ++slot) {
            ComponentDecl s = c;
            // The slot number becomes part of the name: taMinus with slot 2 is "taMinus2".
            // kComponentSpecs and the callers use these full names, not the family's name.
            s.name = std::string(t.component) + std::to_string(slot);
            s.slot = slot;
            // Slot 0 is the master and has none itself, or it would follow itself. In the returns
            // module too, the later slots name "taMinus0", so the name has to be read together
            // with the module.
            if (yearTable && slot > 0) {
                s.master = "taMinus0";  // earlier years follow the current pupil
                s.masterKey = kPupilLinkKey;
            }
            out.push_back(std::move(s));
        }
    }
    // Gives a pointer into out, good only until the next component is added, since the vector may
    // then move its elements. The entries below therefore look up what they need afresh each time.
    const auto find = [&out](std::string_view name, DataModuleId module) -> ComponentDecl * {
        for (ComponentDecl &c : out)
            if (c.name == name && c.table->module == module)
                return &c;
        return nullptr;
    };
    for (const ComponentSpec &spec : kComponentSpecs) {
        ComponentDecl *c = nullptr;
        if (spec.owner.empty()) {
            c = find(spec.name, spec.module);
        } else {
            // For a yearly family the owner is named by family and slot: "taMinus" with slot 1
            // gives "taMinus1". With the default slot of -1 the name is used as it stands.
            const std::string owner =
                std::string(spec.owner) + (spec.slot >= 0 ? std::to_string(spec.slot) : std::string());
            // Everything needed from the owner is copied before the push_back below, which may
            // move the vector and leave this pointer hanging.
            const ComponentDecl *base = find(owner, spec.module);
            if (!base)
                continue;
            // Takes over the owner's table, slot, commit level and tag, but not its derived fields
            // or master. So taMinus1Leavers walks last year's file on its own, although taMinus1
            // follows taMinus0, and taEvidence2 has to name its master again.
            ComponentDecl second;
            second.name = std::string(spec.name);
            second.table = base->table;
            second.slot = base->slot;
            second.secondCursor = true;
            second.commit = base->commit;
            second.activeTag = base->activeTag;
            out.push_back(std::move(second));
            // Taken after the push_back, so it points at the element where it now lies, and the
            // settings below reach the stored component rather than the emptied local one.
            c = &out.back();
        }
        if (!c)
            continue;
        // An empty setting means "leave as it is" here and for the master and the tag below, so an
        // entry can't be used to clear what the first pass gave.
        if (!spec.derived.empty())
            c->derived = spec.derived;
        if (!spec.master.empty()) {
            c->master = spec.master;
            c->masterKey = kPupilLinkKey;
        }
        if (!spec.activeTag.empty())
            c->activeTag = spec.activeTag;
        // Set without a test, unlike the others, as the first pass never sets it. In the present
        // list only taP6DataGroupMax is filtered.
        c->filtered = spec.filtered;
        if (spec.commitNone)
            c->commit = CommitLevel::None;
    }
    return out;
}

}  // namespace

// Puts the year in the place of {year}: 2011 turns "NeedsHistory_{year}.dbf" into
// "NeedsHistory_2011.dbf". A name without the place comes back unchanged, whatever the year. The
// number is written as it is, without padding, so pass a four-digit year; 0 would give
// "NeedsHistory_0.dbf", which findTableByFile doesn't recognise.
std::string TableDecl::fileNameFor(int year) const
{
    std::string name(fileName);
    const auto at = name.find("{year}");
    if (at != std::string::npos)
        name.replace(at, 6, std::to_string(year));
    return name;
}

// Compares the case exactly, so the name must be in capitals as declared. Null when the table has
// no such field; derived fields such as FULLNAME of taPupils belong to the component and aren't
// found here.
const FieldDecl *TableDecl::field(std::string_view name) const
{
    for (const FieldDecl &f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// 0 stands for a field the table doesn't have, so a caller that cuts text to this length would be
// left with nothing for a misspelt name.
int TableDecl::characterWidth(std::string_view name) const
{
    const FieldDecl *f = field(name);
    return f ? f->characterWidth() : 0;
}

// Both limits are needed. For name("SURNAME", 35), 36 plain letters take only 36 of the 140 bytes
// but are one character too many. For text("CLASS", 10), four letters of 3 bytes each are few
// enough but take 12 bytes. Text that fits exactly passes.
bool textFits(std::string_view text, const FieldDecl &field)
{
    return text.size() <= static_cast<std::size_t>(field.width) &&
           dbf::characterCount(text) <= static_cast<std::size_t>(field.characterWidth());
}

// Exact case, like field(), and null when the table has no such tag. Tag names are unique within a
// table but not between tables, and the same name can stand for different keys, as STATUS_NAM
// does.
const TagDecl *TableDecl::tag(std::string_view name) const
{
    for (const TagDecl &t : tags)
        if (t.name == name)
            return &t;
    return nullptr;
}

std::span<const TableDecl> allTables() { return kTables; }

// In the order of kTables, with the alternate files and the rows without a component included. A
// caller that wants one entry per component should go through allComponents instead.
std::vector<const TableDecl *> tablesOf(DataModuleId module)
{
    std::vector<const TableDecl *> out;
    for (const TableDecl &t : kTables)
        if (t.module == module)
            out.push_back(&t);
    return out;
}

// Null when no pattern matches. Without a module, "Pupils.dbf" matches two rows and the module
// that comes first in DataModuleId wins; a caller working on a return has to pass
// SchoolDataReturns to get that row.
const TableDecl *findTableByFile(std::string_view fileName, std::optional<DataModuleId> module)
{
    const TableDecl *best = nullptr;
    for (const TableDecl &t : kTables) {
        if ((module && t.module != *module) || !fileMatches(t, fileName))
            continue;
        // The strict comparison keeps the earlier row of kTables when two rows of one module
        // match.
        if (!best || t.module < best->module)
            best = &t;
    }
    return best;
}

// Built at the first call and kept for the rest of the run. The language makes sure that threads
// calling at the same time wait for one build. The list doesn't change afterwards, so the span and
// the pointers taken from it stay good.
std::span<const ComponentDecl> allComponents()
{
    static const std::vector<ComponentDecl> components = buildComponents();
    return components;
}

// Takes the full component name in its exact case, slot number included: "taMinus0" is found and
// "taMinus" is not. Second cursors are found like the rest. As with findTableByFile, a name in
// several modules goes to the first module in DataModuleId, and null means there is none.
const ComponentDecl *findComponent(std::string_view name, std::optional<DataModuleId> module)
{
    const ComponentDecl *best = nullptr;
    for (const ComponentDecl &c : allComponents()) {
        if (c.name != name || (module && c.table->module != *module))
            continue;
        if (!best || c.table->module < best->table->module)
            best = &c;
    }
    return best;
}

// The folder is relative, and it is up to the caller to join it to the place where the data are
// kept.
std::optional<std::string_view> dataFolder(DataModuleId module)
{
    switch (module) {
    case Lookup: return "Data/LKP";
    case Settings: return "Data/SET";
    case Import: return "Data/IMP";
    case PupilData: return "Data/PPD";
    case Comparative: return "Data/CMP";
    case Audit: return "Data/AUD";
    case Lck: return "Data/LCK";
    case SchoolDataReturns: return "Data/SDR";
    // These two have no fixed folder under Data, so the caller gets no value and must find the
    // place itself.
    case Temporary:
    case Installer: return std::nullopt;
    }
    // Reached only by a value that is none of the named modules. The switch has no default, so a
    // compiler that warns of unhandled enumerators points here when a module is added.
    return std::nullopt;
}

// The names are fixed texts, so the view stays good for the whole run. A new module needs its line
// here as well as in dataFolder; a value outside the list gives an empty name.
std::string_view moduleClassName(DataModuleId module)
{
    switch (module) {
    case Lookup: return "TdmLookup";
    case Settings: return "TdmSettings";
    case Import: return "TdmImport";
    case PupilData: return "TdmPupilData";
    case Comparative: return "TdmComparative";
    case Audit: return "TdmAudit";
    case Temporary: return "TdmTemporary";
    case Lck: return "TdmLck";
    case SchoolDataReturns: return "TdmSchoolDataReturns";
    case Installer: return "TdmInstaller";
    }
    return {};
}

}  // namespace tarlo::core
