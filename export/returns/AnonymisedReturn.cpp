/*
 * Builds the twelve DBF tables of the anonymised return: eight year tables, a wide table with
 * those years in one row per pupil, and the usage, import-log and export-log tables. The counts
 * from gatherUsageCounts are an input of writeAnonymisedReturnFiles, which goes through the
 * selected pupils once and writes their year rows and wide row together. Pupil cells are set by
 * position, so the field lists, the value lists and the offsets computed from them must change
 * together. The tables are complete only after closeAll().
 */
#include "export/returns/AnonymisedReturn.h"

#include <openssl/evp.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSettings.h"
#include "core/audit/ExportLog.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/DbfError.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "export/common/ExportFailure.h"
#include "export/common/ExportTables.h"
#include "export/returns/ReturnTables.h"

namespace tarlo::exports {

namespace {

using dbf::Value;
using dbf::store::FieldDef;
using dbf::store::Record;
using dbf::store::Table;

namespace Y = fields::Year;
namespace P = fields::Pupils;
namespace G = fields::Gcse;
namespace Site = fields::SiteSettings;
namespace Local = fields::LocalSettings;

// The length of commonFields(), and so the index of the first field after them. ASSESSED has index
// 20 and is set apart from the 20 values of commonValues().
constexpr int kCommonFields = 21;  // ASSESSED is the last
// These are positions in the list of anonymisedFileNames(), where the year files take 0 to 7. A
// change of order there has to be made here too.
constexpr int kFullFile = 8;
constexpr int kUsageFile = 9;
constexpr int kImportLogFile = 10;
constexpr int kExportLogFile = 11;

// Gives "09" for 2009. Adding 100 before the second remainder keeps a minus sign out of the field
// names even for a negative year.
std::string twoDigits(int year) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", ((year % 100) + 100) % 100);
    return text;
}

// With LaModule set, the LA number takes the place of the school number in the names of the
// archive and the tables.
std::string identifier(const ReturnFileParts &parts) {
    return parts.installation.LaModule ? parts.installation.LaNumber : parts.installation.SchoolNumber;
}

// A blank cell counts as code 0. Rounding, not cutting, keeps a value held as 3.9999 from turning
// into 3.
int codeOf(const Value &v) { return v.isBlank() ? 0 : static_cast<int>(std::lround(v.asNumber())); }

// The first character, upper case; empty when it is not a plain letter or digit.
std::string firstLetter(const std::string &text) {
    if (text.empty() || static_cast<unsigned char>(text[0]) >= 0x80) return {};
    return std::string(1, core::upperAscii(text[0]));
}

// commonValues() supplies the values in this order, so a field added or moved here needs the same
// change there and in kCommonFields.
std::vector<FieldDef> commonFields() {
    return {textField("RECORD_ID", 32), textField("LEA_NUM", 3),    textField("SCHOOL_NUM", 7),
            numberField("YEAR", 4),     textField("NC_YEAR", 3),    textField("KEY_STAGE", 3),
            textField("SEX", 1),        dateField("DOB"),           textField("SEN_STATUS", 1),
            logicalField("FSM"),        logicalField("IN_CARE"),    textField("ETHNICITY", 4),
            textField("FIRST_LANG", 3), textField("PLASCNEED1", 4), textField("PLASCNEED2", 4),
            textField("PLASCNEED3", 4), textField("LEARN_DIFF", 4), textField("OTHERNEED1", 4),
            textField("OTHERNEED2", 4), textField("PROVISION", 1),  dateField("ASSESSED")};
}

// The name column stands directly before its score column; setLevel() relies on that when it
// writes to index and index + 1.
void addLevelPair(std::vector<FieldDef> &fields, const std::string &levelName, const std::string &scoreName) {
    fields.push_back(textField(levelName, 6));
    fields.push_back(numberField(scoreName, 5, 2));
}

// Aspect i has its pair at 21 + 2i: for the third aspect (i = 2) the level name is at 25 and the
// score at 26.
std::vector<FieldDef> yearFileFields(const ReturnFileParts &parts) {
    std::vector<FieldDef> f = commonFields();
    for (const std::string &aspect : parts.aspects.AspectResultFields) addLevelPair(f, aspect + "P", aspect + "S");
    return f;
}

// Fields 21 to 24 are the GCSE values and 25 is a spacer, followed by next year's target pairs.
// Then come a spacer and the level pairs for each year from the effective one backwards. For 2024
// the spacers are SPACER25, SPACER24, SPACER23 and so on; the two digits keep the names of the
// repeated groups apart.
std::vector<FieldDef> fullFileFields(const ReturnFileParts &parts) {
    std::vector<FieldDef> f = commonFields();
    for (const char *name : {"ENG_PRED", "ENG_RES", "MATHS_PRED", "MATHS_RES"}) f.push_back(textField(name, 2));
    const std::string next = twoDigits(parts.years.EffectiveYear + 1);
    f.push_back(textField("SPACER" + next, 10));
    for (const std::string &aspect : parts.lookups.AspectTargetExportFields)
        addLevelPair(f, aspect + "T2_P" + next, aspect + "T2_S" + next);
    for (int k = 0; k < kAnonymisedYearFiles; ++k) {
        const std::string year = twoDigits(parts.years.EffectiveYear - k);
        f.push_back(textField("SPACER" + year, 10));
        for (const std::string &aspect : parts.lookups.AspectExportFields)
            addLevelPair(f, aspect + "_P" + year, aspect + "_S" + year);
    }
    return f;
}

// The usage row is filled by name, so the order is free here, but a renamed field has to be
// renamed where the row is written as well.
std::vector<FieldDef> usageFields() {
    std::vector<FieldDef> f = {textField("SCHOOL_NUM", 7), textField("SCHL_TYPE", 1)};
    for (const char *flag : {"MIS_NONE", "MIS_CTF", "MIS_SIMS", "NCYRX_USED", "MANUAL", "PIVATS", "BSQUARED",
                             "BAREONLINE", "TARGETS1", "TARGETS2", "AUTOTGT1", "AUTOTGT2"})
        f.push_back(logicalField(flag));
    f.push_back(textField("ATGT1_STMP", 20));
    f.push_back(textField("ATGT2_STMP", 20));
    f.push_back(textField("YROF1STUSE", 4));
    f.push_back(textField("LOWHISTYR", 4));
    f.push_back(dateField("LASTUPDATE"));
    f.push_back(textField("LAST_VER", 8));
    f.push_back(numberField("LOW_PCTL", 3));
    f.push_back(numberField("HIGH_PCTL", 3));
    for (const char *count :
         {"ALL_COUNT", "SELECTED", "ON_ROLL", "UNVERIFIED", "EVIDTHISYR", "EVIDALLYRS", "EVID_COUNT", "NOTETHISYR",
          "NOTEALLYRS", "NOTE_COUNT", "ADDQTHISYR", "ADDQALLYRS", "ADDQ_COUNT"})
        f.push_back(numberField(count, 5));
    return f;
}

// The twelve tables, made in archive order; a failure names the file as the user knows it.
class ReturnFiles {
public:
    ReturnFiles(std::string folder, std::vector<std::string> names, const TableMaker &make)
        : folder_(std::move(folder)), names_(std::move(names)), make_(make) {}

    // An InvalidArgument error is reported as a rejected field list, any other as a failure to
    // create the file. Bulk mode starts straight away, so rows appended later depend on closeAll()
    // to commit them.
    Table &create(int index, std::vector<FieldDef> fields) {
        const std::string path = folder_ + "/" + names_[static_cast<std::size_t>(index)];
        try {
            tables_.emplace_back(make_(path, std::move(fields)));
        } catch (const dbf::DbfError &e) {
            if (e.code() == dbf::ErrorCode::InvalidArgument)
                throw ExportFailure("Could not add fields to export file \r'" + path + "'\r - export aborted");
            throw ExportFailure("Cannot create export file \r'" + path + "'\r - export aborted");
        }
        tables_.back().beginBulk();
        return tables_.back();
    }
    void closeAll() {
        for (Table &t : tables_) {
            t.commitBulk();
            t.close();
        }
    }

private:
    std::string folder_;
    std::vector<std::string> names_;
    const TableMaker &make_;
    std::deque<Table> tables_;  // references to them stay valid as more are made
};

// One pupil's common fields (all but ASSESSED), the same in every file.
std::vector<Value> commonValues(const ReturnFileParts &parts, const core::TableComponent &current,
                                core::TableComponent &register_, double pupilId) {
    // These keep their empty defaults when the register has no entry for the pupil; the row is
    // still built from the current-year record, on which the caller must already have placed the
    // table.
    std::string upn, sex, ethnicity, language;
    dbf::Date dob;
    if (register_.seek(core::pupilKey(pupilId))) {
        upn = core::trimmedText(register_, P::UPN.name);
        sex = core::trimmedText(register_, P::SEX.name);
        dob = register_.field(P::DOB.name).asDate();
        ethnicity = core::trimmedText(register_, P::ETHNICITY.name);
        language = core::trimmedText(register_, P::FIRST_LANG.name);
    }
    // A blank year group becomes an empty text for the two lookups below; codeOf() alone would
    // turn it into "0".
    const Value yearGroup = current.field(Y::YEAR_GRP.name);
    const std::string group = yearGroup.isBlank() ? "" : std::to_string(codeOf(yearGroup));
    auto text = [&](std::string_view field) { return Value::text(core::trimmedText(current, field)); };
    // RECORD_ID is the digest of the UPN, so a pupil has the same id in the year files and in
    // FULL, and rows can be matched without the UPN itself.
    return {Value::text(md5Text(upn)),
            Value::text(parts.installation.LaNumber),
            text(Y::SCHOOL_NUM.name),
            yearGroup,
            Value::text(core::YearGroupToNcYear(parts.lookups.NcYears, group)),
            Value::text(core::YearGroupToKeyStage(parts.lookups.NcYears, group)),
            Value::text(sex),
            Value::date(dob),
            text(Y::SEN_STATUS.name),
            Value::logical(core::logicalField(current, Y::FSM.name)),
            Value::logical(core::logicalField(current, Y::IN_CARE.name)),
            Value::text(ethnicity),
            Value::text(language),
            text(Y::PLASCNEED1.name),
            text(Y::PLASCNEED2.name),
            text(Y::PLASCNEED3.name),
            text(Y::LEARN_DIFF.name),
            text(Y::OTHERNEED1.name),
            text(Y::OTHERNEED2.name),
            Value::text(firstLetter(core::trimmedText(current, Y::PROVISION.name)))};
}

// index must be the position of the level name. Both cells come from the same code, so name and
// score cannot drift apart.
void setLevel(Record &row, int index, const core::LevelTable &levels, int code) {
    row.setValue(index, Value::text(core::LevelNameOfCode(levels, code)));
    row.setValue(index + 1, Value::number(core::ScoreOfCode(levels, code)));
}

// The codes of the aspects in a year record; 0 for every aspect without a record or field.
std::vector<int> aspectCodes(const Record *record, const std::vector<int> &fieldIndexes) {
    std::vector<int> codes(fieldIndexes.size(), 0);
    if (!record) return codes;
    for (std::size_t i = 0; i < fieldIndexes.size(); ++i)
        if (fieldIndexes[i] >= 0) codes[i] = codeOf(record->value(fieldIndexes[i]));
    return codes;
}

// The result runs parallel to names: a field the schema lacks keeps its place with a negative
// index, which the readers test for. With the suffix "_T2" the name ABC is looked up as ABC_T2.
std::vector<int> indexesIn(const dbf::store::Schema &schema, const std::vector<std::string> &names,
                           std::string_view suffix = {}) {
    std::vector<int> out;
    for (const std::string &n : names) out.push_back(schema.indexOf(n + std::string(suffix)));
    return out;
}

}  // namespace

std::string anonymisedArchiveName(const ReturnFileParts &parts) {
    return "Tarlo_Data_" + parts.years.yearText() + "_" + identifier(parts) + ".ZIP";
}

// The order is that of the table indexes: for effective year 2024 the years 2024 down to 2017,
// then FULL, UsageInfo, ImportLog and ExportLog. ReturnFiles::create() picks its file name by this
// position.
std::vector<std::string> anonymisedFileNames(const ReturnFileParts &parts) {
    const std::string tail = "_" + identifier(parts) + ".dbf";
    const std::string year = parts.years.yearText();
    std::vector<std::string> names;
    for (int k = 0; k < kAnonymisedYearFiles; ++k)
        names.push_back("Tarlo_Data_" + std::to_string(parts.years.EffectiveYear - k) + tail);
    names.push_back("Tarlo_Data_FULL_" + year + tail);
    names.push_back("UsageInfo_" + year + tail);
    names.push_back("ImportLog_" + year + tail);
    names.push_back("ExportLog_" + year + tail);
    return names;
}

std::string md5Text(const std::string &text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // This std::runtime_error is not one of the types writeAnonymisedReturnFiles() catches, so it
    // reaches that function's caller unchanged.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("The MD5 digest cannot be computed");
    static const char *const hex = "0123456789ABCDEF";
    std::string out;
    // The high half of a byte comes first, so 3F is written as "3F". The 16 bytes of an MD5 digest
    // give 32 characters, exactly the width of RECORD_ID.
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The "all years" and "this year" figures count pupils, while the three plain counts are numbers
// of records. A pupil with five notes adds 1 to notesAllYears but 5 to notesCount.
UsageCounts gatherUsageCounts(const ReturnFileParts &parts, int unverified) {
    UsageCounts u;
    u.unverified = unverified;
    core::TdmPupilData &pd = parts.pupilData;
    core::TableComponent &current = pd.taMinus0;
    const std::string thisYear = parts.years.yearText();
    // For effective year 2024 this is 1 September 2023; notes dated later than it count as this
    // year's.
    const dbf::Date autumn = dbf::Date::fromYmd(parts.years.EffectiveYear - 1, 9, 1);
    const std::string academicYear = parts.years.academicYearText();

    // One entry per detail table lets a single loop serve all three. The pointers lead into u and
    // the tests capture locals by reference, so entries are usable only inside this function.
    struct Detail {
        core::TableComponent &table;
        const char *order;
        int *all;
        int *thisYear;
        std::function<bool(const core::TableComponent &)> isThisYear;
    };
    Detail details[] = {
        {pd.taEvidence, "PUP_YEAR", &u.evidenceAllYears, &u.evidenceThisYear,
         [&](const core::TableComponent &t) { return core::trimmedText(t, fields::Evidence::YEAR.name) == thisYear; }},
        {pd.taNotes, "PUP_DATE", &u.notesAllYears, &u.notesThisYear,
         [&](const core::TableComponent &t) { return autumn < t.field(fields::Notes::INDEX_DATE.name).asDate(); }},
        {pd.taAddQuals, "PUP_YEAR", &u.qualificationsAllYears, &u.qualificationsThisYear,
         [&](const core::TableComponent &t) {
             return core::trimmedText(t, fields::AddQuals::ACAD_YEAR.name) == academicYear;
         }},
    };
    std::vector<std::unique_ptr<core::OpenedTable>> opened;
    for (Detail &d : details) {
        // The master link is dropped before opening because the loop below looks up each pupil
        // itself. The guards in opened hold the tables until the function returns.
        d.table.clearMaster();
        opened.push_back(std::make_unique<core::OpenedTable>(d.table));
        d.table.setOrder(d.order);
    }
    u.evidenceCount = static_cast<int>(pd.taEvidence.recordCount());
    u.notesCount = static_cast<int>(pd.taNotes.recordCount());
    u.qualificationsCount = static_cast<int>(pd.taAddQuals.recordCount());

    // Without the filter the count and the walk cover the whole current-year table, not just the
    // pupils chosen for the return. The filter is not put back here.
    current.clearFilter();
    u.allCount = static_cast<int>(current.recordCount());
    for (bool on = current.first(); on && !current.eof(); on = current.next()) {
        if (core::logicalField(current, Y::SELECTED.name)) ++u.selected;
        if (core::logicalField(current, Y::ON_ROLL.name)) ++u.onRoll;
        const std::string key = core::pupilKey(current.field(Y::PUPIL_ID.name).asNumber());
        for (Detail &d : details) {
            // The key holds only the pupil's part of the order's key, hence the partial seek. Only
            // the record it lands on is tested for this year, so the "this year" figures depend on
            // which of a pupil's records the order puts first.
            if (!d.table.seek(key, dbf::SeekMode::Partial)) continue;
            ++*d.all;
            if (d.isThisYear(d.table)) ++*d.thisYear;
        }
    }
    // The orders are reset while the guards still hold the tables open.
    for (Detail &d : details) d.table.setOrder("");
    return u;
}

std::vector<std::string> writeAnonymisedReturnFiles(const ReturnFileParts &parts, const std::string &folder,
                                                    const std::vector<SelectedPupil> &pupils, const UsageCounts &usage,
                                                    dbf::Date today, const TableMaker &make,
                                                    const std::function<void(int)> &progress) {
    // The same list names the tables and is returned to the caller, so its positions match the
    // indexes passed to create().
    const std::vector<std::string> names = anonymisedFileNames(parts);
    ReturnFiles files(folder, names, make);
    core::TdmPupilData &pd = parts.pupilData;
    core::TableComponent &current = pd.taMinus0;
    core::TableComponent &history = parts.auditTables.taHistoryMinus(0);
    const core::LevelTable &levels = parts.lookups.Levels;
    const auto &results = parts.aspects.AspectResultFields;
    const int autoTargets = core::auditMethodId(parts.audit, "AUD_AutoTargets");
    // Only when the effective year is also the system year can today's date stand as the
    // assessment date below; a return for another year takes 31 July throughout.
    const bool releaseYear = parts.years.EffectiveYear == parts.years.SystemYear;

    try {
        std::vector<Table *> years;
        for (int k = 0; k < kAnonymisedYearFiles; ++k) years.push_back(&files.create(k, yearFileFields(parts)));
        Table &full = files.create(kFullFile, fullFileFields(parts));

        // The aspect fields of each slot's year table, and where each slot's pairs start in FULL.
        std::vector<core::TableComponent *> slotTables(kAnonymisedYearFiles, nullptr);
        std::vector<std::vector<int>> slotFields(kAnonymisedYearFiles);
        // A slot beyond kSlotCount, or one whose table is not open, keeps a null table and an
        // empty field list. Its rows are still written, but without any levels.
        for (int k = 0; k < kAnonymisedYearFiles && k < core::kSlotCount; ++k) {
            core::TableComponent &t = pd.taMinus(k);
            if (!t.isOpen()) continue;
            slotTables[static_cast<std::size_t>(k)] = &t;
            slotFields[static_cast<std::size_t>(k)] = indexesIn(t.schema(), results);
        }
        // Targets for the year ahead are read from the current-year table, so one index list is
        // enough for them.
        const std::vector<int> targetFields = indexesIn(current.schema(), parts.aspects.AspectTargetPrefixes, "_T2");
        // Offsets into the layout of fullFileFields(). With 10 target aspects and 12 result
        // aspects, fullTargets is 26, fullSlots is 26 + 20 = 46 and slotWidth is 1 + 24 = 25.
        const int fullTargets = kCommonFields + 4 + 1;  // after the GCSE values and the spacer
        const int fullSlots = fullTargets + 2 * static_cast<int>(parts.lookups.AspectTargetExportFields.size());
        const int slotWidth = 1 + 2 * static_cast<int>(parts.lookups.AspectExportFields.size());
        const bool gcseOpen = pd.taGcse.isOpen();

        std::size_t done = 0;
        for (const SelectedPupil &pupil : pupils) {
            // The common values, the slot 0 levels and the targets are all read from this
            // position. The loop must not move the current table again before the pupil is
            // finished; slot 0 therefore uses its record without a seek.
            current.goTo(pupil.recno);
            const std::vector<Value> common = commonValues(parts, current, pd.taPupils, pupil.pupilId);
            Record fullRow = full.newRecord();
            // This stops before index 20: the wide row spans several years, so ASSESSED is not set
            // in it.
            for (int i = 0; i < kCommonFields - 1; ++i) fullRow.setValue(i, common[static_cast<std::size_t>(i)]);
            // Without an open GCSE table or an entry for the pupil, the four fields stay as
            // newRecord() left them.
            if (gcseOpen && pd.taGcse.seek(core::pupilKey(pupil.pupilId))) {
                int at = kCommonFields;
                for (std::string_view f : {G::ENG_PRED.name, G::ENG_RES.name, G::MATHS_PRED.name, G::MATHS_RES.name})
                    fullRow.setValue(at++, Value::text(core::trimmedText(pd.taGcse, f)));
            }
            const std::string key = core::pupilKey(pupil.pupilId);
            for (int k = 0; k < kAnonymisedYearFiles; ++k) {
                // A pupil who is off roll gets no row in the effective year's file, and the
                // targets and that year's levels stay unset in FULL. The earlier years are written
                // as for the others.
                if (k == 0 && !pupil.onRoll) continue;
                core::TableComponent *table = slotTables[static_cast<std::size_t>(k)];
                // A null record is not a reason to skip the row: a pupil missing from an open
                // earlier table still gets one, with code 0 for each aspect.
                const Record *record = nullptr;
                if (k == 0)
                    record = &current.record();
                else if (table && table->seek(key))
                    record = &table->record();
                const std::vector<int> codes = aspectCodes(record, slotFields[static_cast<std::size_t>(k)]);

                Table &file = *years[static_cast<std::size_t>(k)];
                Record row = file.newRecord();
                for (int i = 0; i < kCommonFields - 1; ++i) row.setValue(i, common[static_cast<std::size_t>(i)]);
                // With effective and system year 2024 and today 12 March 2024, slot 0 gets 12
                // March 2024 and slot 1 gets 31 July 2023. On 5 August 2024 slot 0 gets 31 July
                // 2024, so the date never runs past the end of July.
                row.setValue(
                    kCommonFields - 1,
                    Value::date(k == 0 && releaseYear && today < dbf::Date::fromYmd(parts.years.EffectiveYear, 7, 31)
                                    ? today
                                    : dbf::Date::fromYmd(parts.years.EffectiveYear - k, 7, 31)));
                for (std::size_t i = 0; i < codes.size(); ++i)
                    setLevel(row, kCommonFields + 2 * static_cast<int>(i), levels, codes[i]);
                file.append(row);

                // Targets go into FULL only and belong to the pupil, not to a slot, so they are
                // written during slot 0 alone.
                if (k == 0 && parts.targets.YearAheadTargetsOn)
                    for (std::size_t i = 0; i < targetFields.size(); ++i) {
                        const int code = targetFields[i] < 0 ? 0 : codeOf(current.record().value(targetFields[i]));
                        // A target set by the automatic method and not yet confirmed is left out,
                        // so its pair stays unset and differs from one written with code 0. This
                        // needs the history table; while that is closed, targets are written
                        // without the test.
                        if (history.isOpen() &&
                            isUnconfirmedAutoTarget(history, pupil.pupilId,
                                                    parts.aspects.AspectTargetPrefixes[i] + "_T2", code, autoTargets))
                            continue;
                        setLevel(fullRow, fullTargets + 2 * static_cast<int>(i), levels, code);
                    }
                // The 1 steps over the slot's spacer. With fullSlots 46 and slotWidth 25, slot 0
                // starts its pairs at 47 and slot 1 at 72. AspectResultFields must match
                // AspectExportFields in number and order, as the codes follow the first and the
                // columns the second.
                const int at = fullSlots + k * slotWidth + 1;
                for (std::size_t i = 0; i < codes.size(); ++i)
                    setLevel(fullRow, at + 2 * static_cast<int>(i), levels, codes[i]);
            }
            full.append(fullRow);
            ++done;
            // The division is reached only with at least one pupil. After the first of three it
            // reports 33, and 100 after the last, before the usage and log tables are written.
            if (progress) progress(static_cast<int>(done * 100 / pupils.size()));
        }

        // The usage table gets exactly one row, even if the settings tables are empty; the fields
        // they would supply then stay unset.
        Table &use = files.create(kUsageFile, usageFields());
        {
            Record row = use.newRecord();
            row.setValue("SCHOOL_NUM", Value::text(parts.installation.SchoolNumber));
            core::OpenedTable site(parts.settingsTables.taSiteSettings);
            if (site->first()) {
                row.setValue("SCHL_TYPE", Value::text(firstLetter(core::trimmedText(*site, Site::SCHL_TYPE.name))));
                // One name serves as both the SiteSettings field read and the usage column
                // written, so the two must be spelled alike in usageFields().
                for (std::string_view flag :
                     {Site::MIS_NONE.name, Site::MIS_CTF.name, Site::MIS_SIMS.name, Site::NCYRX_USED.name,
                      Site::MANUAL.name, Site::PIVATS.name, Site::BSQUARED.name, Site::BAREONLINE.name,
                      Site::TARGETS1.name, Site::TARGETS2.name, Site::AUTOTGT1.name, Site::AUTOTGT2.name})
                    row.setValue(flag, Value::logical(core::logicalField(*site, flag)));
                for (std::string_view text :
                     {Site::ATGT1_STMP.name, Site::ATGT2_STMP.name, Site::YROF1STUSE.name, Site::LOWHISTYR.name})
                    row.setValue(text, Value::text(core::trimmedText(*site, text)));
            }
            core::OpenedTable local(parts.settingsTables.taLocalSettings);
            if (local->first()) {
                row.setValue("LASTUPDATE", local->field(Local::LASTUPDATE.name));
                // The version is cut to 8, the width of the LAST_VER column.
                row.setValue("LAST_VER",
                             Value::text(core::cutUtf8(core::trimmedText(*local, Local::LAST_VER.name), 8)));
                row.setValue("LOW_PCTL", Value::number(core::integerField(*local, Local::LOW_PCTL.name)));
                row.setValue("HIGH_PCTL", Value::number(core::integerField(*local, Local::HIGH_PCTL.name)));
            }
            const std::pair<const char *, int> counts[] = {{"ALL_COUNT", usage.allCount},
                                                           {"SELECTED", usage.selected},
                                                           {"ON_ROLL", usage.onRoll},
                                                           {"UNVERIFIED", usage.unverified},
                                                           {"EVIDTHISYR", usage.evidenceThisYear},
                                                           {"EVIDALLYRS", usage.evidenceAllYears},
                                                           {"EVID_COUNT", usage.evidenceCount},
                                                           {"NOTETHISYR", usage.notesThisYear},
                                                           {"NOTEALLYRS", usage.notesAllYears},
                                                           {"NOTE_COUNT", usage.notesCount},
                                                           {"ADDQTHISYR", usage.qualificationsThisYear},
                                                           {"ADDQALLYRS", usage.qualificationsAllYears},
                                                           {"ADDQ_COUNT", usage.qualificationsCount}};
            // The counts are copied as the caller gathered them; nothing is counted again here.
            for (const auto &[field, count] : counts) row.setValue(field, Value::number(count));
            use.append(row);
        }

        Table &imports = files.create(kImportLogFile, {textField("SCHOOL_NUM", 7), textField("YEAR", 4),
                                                       textField("TIMESTAMP", 20), numberField("METHOD_ID", 2)});
        {
            // The rows are copied without an index order, whatever order the table had before.
            core::OpenedTable log(parts.auditTables.taImportLog);
            log->setOrder("");
            core::forEachRow(*log, [&] {
                Record row = imports.newRecord();
                row.setValue("SCHOOL_NUM", Value::text(parts.installation.SchoolNumber));
                row.setValue("YEAR", Value::text(core::trimmedText(*log, fields::ImportLog::YEAR.name)));
                row.setValue("TIMESTAMP", Value::text(core::exportStampText(
                                              log->field(fields::ImportLog::TIMESTAMP.name).asNumber())));
                row.setValue("METHOD_ID", Value::number(core::integerField(*log, fields::ImportLog::METHOD_ID.name)));
                imports.append(row);
            });
        }
        // Unlike the import log, these rows come from AllExports() as finished entries, so no
        // table is opened here. Both logs turn their numeric stamps into text with
        // exportStampText().
        Table &exports = files.create(kExportLogFile, {textField("SCHOOL_NUM", 7), textField("YEAR", 4),
                                                       textField("EXPORTTYPE", 10), textField("TIMESTAMP", 20)});
        for (const core::ExportLogRow &logged : core::AllExports(parts.exportLog)) {
            Record row = exports.newRecord();
            row.setValue("SCHOOL_NUM", Value::text(parts.installation.SchoolNumber));
            row.setValue("YEAR", Value::text(logged.year));
            row.setValue("EXPORTTYPE", Value::text(logged.exportType));
            row.setValue("TIMESTAMP", Value::text(core::exportStampText(logged.timeStamp)));
            exports.append(row);
        }
        // This has to follow the last append and precede the return, so that the caller receives
        // the names of committed and closed tables.
        files.closeAll();
    } catch (const ExportFailure &) {
        // The messages of create() name the file concerned and are passed on as they are; table
        // errors from elsewhere in the block get the general message below.
        throw;
    } catch (const dbf::DbfError &) {
        throw ExportFailure("Unable to export files in exclusive mode");
    }
    return names;
}

}  // namespace tarlo::exports
