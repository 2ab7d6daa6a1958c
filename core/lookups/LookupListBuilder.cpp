/*
 * Fills the program's in-memory lookup lists from the lookup and settings tables and from fixed
 * texts. BuildLookupLists runs the builders in a set order, because later ones use what earlier
 * ones stored: binding the year needs the NC years, the filter captions need the bound year, and
 * the external-source lists need the aspects' result fields. Most lists hold "name=value" or
 * tab-separated texts, and many are parallel, so one table row has the same position in several of
 * them. Tables that break the code range or the aspect count stop the build with an exception.
 */
#include "core/lookups/LookupListBuilder.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/AppContext.h"
#include "core/pupildata/ContextBinding.h"
#include "core/conversions/NumberText.h"
#include "core/analysis/AnalysisServices.h"
#include "core/lookups/ListLoaders.h"
#include "core/settings/SettingsTables.h"
#include "core/modules/TableAccess.h"

namespace tarlo::core {

namespace {

using core::kTab;
using core::StringList;

// ---- NC years -----------------------------------------------------------------------------------

void buildNcYears(const TdmLookup &dmLookup, LookupLists &lookups) {
    // Emptied first because the rows below are appended; a second build would otherwise double
    // each list.
    for (StringList *l : {&lookups.NcYearList, &lookups.NcYearComboItems, &lookups.YearGroupNcYearMap,
                          &lookups.KeyStageYearGroupMap, &lookups.YearGroupKeyStageMap})
        l->clear();
    lookups.NcYears.clear();
    OpenedTable t(dmLookup.taNcYears);
    forEachRow(*t, [&] {
        const std::string ncYear = fieldText(*t, "NC_YEAR");
        const std::string year = fieldText(*t, "YEAR");
        const std::string keyStage = fieldText(*t, "KEY_STAGE");
        lookups.NcYearList.push_back(ncYear);
        // The tab separates the two halves of an entry. A row with YEAR 3 and KEY_STAGE KS2 gives
        // "3", tab, "KS2" in YearGroupKeyStageMap and the reverse in KeyStageYearGroupMap.
        lookups.NcYearComboItems.push_back(ncYear + kTab + year);
        lookups.YearGroupNcYearMap.push_back(year + kTab + ncYear);
        lookups.KeyStageYearGroupMap.push_back(keyStage + kTab + year);
        lookups.YearGroupKeyStageMap.push_back(year + kTab + keyStage);
        // The same row in typed form, with the year as a number; the year-group conversions in
        // LoadSchoolGroupLists work from this table.
        lookups.NcYears.push_back({ncYear, integerField(*t, "YEAR"), keyStage});
    });
}

// ---- Levels and scores ------------------------------------------------------------------------

struct LevelRowRead {
    // PKEY of the row, used directly as an array index by buildLevels.
    int code = 0;
    std::string name;
    double score = 0;
    bool full = false, psd = false, ncOnly = false, progression = false;
    // Stay empty when the table is read without its progression fields.
    std::string pResult, ks1Result, ks2Result, ks3Result;
};

// The rows in table order. Codes index arrays of row count + 1 entries, so a code outside 0 to
// the row count is refused.
std::vector<LevelRowRead> readLevels(core::TableComponent &table, bool progressionFields) {
    std::vector<LevelRowRead> rows;
    OpenedTable t(table);
    forEachRow(*t, [&] {
        LevelRowRead r;
        r.code = integerField(*t, "PKEY");
        r.name = fieldText(*t, "PLEVEL");
        r.score = t->field("PSCORE").asNumber();
        r.full = logicalField(*t, "FULL");
        r.psd = logicalField(*t, "PSD");
        r.ncOnly = logicalField(*t, "NC_ONLY");
        // The old level table is read without these columns, so it need not have them.
        if (progressionFields) {
            r.progression = logicalField(*t, "PG_P");
            r.pResult = fieldText(*t, "PG_P_RES");
            r.ks1Result = fieldText(*t, "PG_KS1_RES");
            r.ks2Result = fieldText(*t, "PG_KS2_RES");
            r.ks3Result = fieldText(*t, "PG_KS3_RES");
        }
        rows.push_back(std::move(r));
    });
    // The limit is known only once all rows are read, hence a second loop. With 40 rows, codes 0
    // to 40 pass and 41 throws. Gaps and repeated codes are not refused: a gap leaves an empty
    // slot in the arrays, and the later of two equal codes overwrites the earlier.
    const int count = static_cast<int>(rows.size());
    for (const LevelRowRead &r : rows)
        if (r.code < 0 || r.code > count)
            throw std::runtime_error("The level table " + std::string(table.table().fileName) +
                                     " holds the level code " + std::to_string(r.code) + ", outside the range 0 to " +
                                     std::to_string(count) + " of its " + std::to_string(count) + " rows.");
    return rows;
}

core::LevelTable levelTableOf(const std::vector<LevelRowRead> &rows) {
    std::vector<core::LevelRow> out;
    // The values are positional, with ncOnly ahead of psd, unlike the order in LevelRowRead.
    // Swapping the two flags would still compile.
    for (const LevelRowRead &r : rows) out.push_back({r.code, r.name, r.score, r.full, r.ncOnly, r.psd});
    return core::LevelTable(out);
}

// Fills the arrays indexed by level code, then the lists of the three scales, then the progression
// arrays, and finally the same basics for the old level table. A level can belong to several
// scales, because each has its own flag.
void buildLevels(const TdmLookup &dmLookup, LookupLists &lookups) {
    // Reading and checking come before any list is touched, so a refused code leaves the level
    // lists as they were.
    const std::vector<LevelRowRead> rows = readLevels(dmLookup.taPData, true);
    // One slot more than there are rows, so that code n sits at index n without an offset, and
    // code 0 has a slot too.
    const std::size_t size = rows.size() + 1;
    lookups.LevelCount = static_cast<int>(rows.size());
    lookups.LevelNames.assign(size, {});
    lookups.LevelScores.assign(size, 0.0);
    lookups.ProgressionFlags.assign(size, false);
    for (auto *v : {&lookups.ProgressionPResults, &lookups.ProgressionKs1Results, &lookups.ProgressionKs2Results,
                    &lookups.ProgressionKs3Results})
        v->assign(size, {});
    // Placed by code and not by row position, so the table may be stored in any order. Slots
    // without a row keep an empty name and a score of 0.
    for (const LevelRowRead &r : rows) {
        const auto k = static_cast<std::size_t>(r.code);
        lookups.LevelNames[k] = r.name;
        lookups.LevelScores[k] = r.score;
    }

    struct Scale {
        // Selects the flag that decides whether a row belongs to this scale, which lets one loop
        // serve all three.
        bool LevelRowRead::*member;
        StringList &combo, &keys, &scoreCodes, &scoreLevels;
    };
    const Scale scales[] = {
        {&LevelRowRead::full, lookups.FullLevelComboItems, lookups.FullLevelKeys, lookups.FullScoreCodeMap,
         lookups.FullScoreLevelMap},
        {&LevelRowRead::psd, lookups.PsdLevelComboItems, lookups.PsdLevelKeys, lookups.PsdScoreCodeMap,
         lookups.PsdScoreLevelMap},
        {&LevelRowRead::ncOnly, lookups.NcOnlyLevelComboItems, lookups.NcOnlyLevelKeys, lookups.NcOnlyScoreCodeMap,
         lookups.NcOnlyScoreLevelMap},
    };
    for (const Scale &s : scales) {
        s.combo.clear();
        // The keys start with two entries that have no combo item, a blank and "0". Combo item 0
        // therefore belongs to key 2, and item i to key i + 2.
        s.keys = {"", "0"};
        s.scoreCodes.clear();
        s.scoreLevels.clear();
        for (const LevelRowRead &r : rows) {
            if (!(r.*s.member)) continue;
            const std::string code = std::to_string(r.code);
            // This text is the name part of both score maps, so a search by score must format its
            // number with the same FormatFixed arguments to find an entry.
            const std::string score = core::FormatFixed(r.score, 5, 2);
            s.combo.push_back(r.name + kTab + code);
            s.keys.push_back(code);
            s.scoreCodes.push_back(score + "=" + code);
            s.scoreLevels.push_back(score + "=" + r.name);
        }
    }

    // The Progression Materials stop at level 8 (score 31).
    for (const LevelRowRead &r : rows) {
        // The fraction is cut off before comparing, so 31.67 still counts as 31 and is kept, while
        // 32 is skipped. Skipped levels keep the false flag and empty results assigned above.
        if (std::trunc(r.score) > 31) continue;
        const auto k = static_cast<std::size_t>(r.code);
        lookups.ProgressionFlags[k] = r.progression;
        lookups.ProgressionPResults[k] = r.pResult;
        lookups.ProgressionKs1Results[k] = r.ks1Result;
        lookups.ProgressionKs2Results[k] = r.ks2Result;
        lookups.ProgressionKs3Results[k] = r.ks3Result;
    }
    // Built from all rows, including those above the progression limit.
    lookups.Levels = levelTableOf(rows);

    // The old table has its own row count, so its arrays are sized separately and its codes are
    // checked against that count. A bad code here throws after the current levels have already
    // been stored.
    const std::vector<LevelRowRead> old = readLevels(dmLookup.taPDataOld, false);
    lookups.OldLevelNames.assign(old.size() + 1, {});
    lookups.OldLevelScores.assign(old.size() + 1, 0.0);
    for (const LevelRowRead &r : old) {
        lookups.OldLevelNames[static_cast<std::size_t>(r.code)] = r.name;
        lookups.OldLevelScores[static_cast<std::size_t>(r.code)] = r.score;
    }
    lookups.OldLevels = levelTableOf(old);
}

// ---- Progression guidance -----------------------------------------------------------------------

void buildProgressionGuidance(const TdmLookup &dmLookup, LookupLists &lookups) {
    // All of these are appended to below, so none may keep entries from an earlier build.
    for (StringList *l :
         {&lookups.PgResultLevelMap, &lookups.PgKs1Index, &lookups.PgKs2Index, &lookups.PgKs3Index, &lookups.PgPIndex,
          &lookups.PgNcIndex, &lookups.TransitionPResults, &lookups.TransitionNcResults,
          &lookups.TransitionPGcseResults, &lookups.TransitionNcGcseResults, &lookups.PgScoreMap})
        l->clear();
    OpenedTable t(dmLookup.taPgXRef);
    forEachRow(*t, [&] {
        const std::string result = fieldText(*t, "RESULT");
        // Reads the row the table stands on at the time of the call. For result "X" and a field
        // holding 12 it gives "X=12".
        auto pair = [&](const char *field) { return result + "=" + fieldText(*t, field); };
        lookups.PgResultLevelMap.push_back(pair("LEVEL_ID"));
        // An index of zero or less means the result gets no entry in that key stage's map, so a
        // search there finds nothing instead of a zero.
        if (integerField(*t, "IDX1_KS1") > 0) lookups.PgKs1Index.push_back(pair("IDX1_KS1"));
        if (integerField(*t, "IDX1_KS2") > 0) lookups.PgKs2Index.push_back(pair("IDX1_KS2"));
        if (integerField(*t, "IDX1_KS3") > 0) lookups.PgKs3Index.push_back(pair("IDX1_KS3"));
        // "U" is entered whatever its index, so a search for it in the P and NC maps succeeds even
        // where other results with index 0 are left out.
        if (integerField(*t, "IDX2_P") >= 1 || result == "U") lookups.PgPIndex.push_back(pair("IDX2_P"));
        if (integerField(*t, "IDX2_NC") >= 1 || result == "U") lookups.PgNcIndex.push_back(pair("IDX2_NC"));
        // The result and its GCSE text are added under one condition, which keeps both lists the
        // same length: entry i of one belongs to entry i of the other. The same holds for the NC
        // pair.
        if (integerField(*t, "TM_COL_P") > 0) {
            lookups.TransitionPResults.push_back(result);
            lookups.TransitionPGcseResults.push_back(fieldText(*t, "RESULTGCSE"));
        }
        if (integerField(*t, "TM_COL_NC") > 0) {
            lookups.TransitionNcResults.push_back(result);
            lookups.TransitionNcGcseResults.push_back(fieldText(*t, "RESULTGCSE"));
        }
        if (integerField(*t, "TARLOSCORE") > 0) lookups.PgScoreMap.push_back(pair("TARLOSCORE"));
    });
}

void buildQualifications(ListLoaderParts parts) {
    parts.lookups.ClassCodeList.clear();
    // Empties and refills its own list, so the standard and user types need no clearing here.
    LoadQualificationTypes(parts);
    parts.lookups.NqfLevels.clear();
    OpenedTable t(parts.dmLookup.taNQFLevels);
    forEachRow(*t, [&] { parts.lookups.NqfLevels.push_back(fieldText(*t, "NQF_LEVEL")); });
}

// ---- Fixed vocabularies ---------------------------------------------------------------------------

void buildFixedVocabularies(LookupLists &lookups, const YearGlobals &years, AspectVocabulary &aspects) {
    // Both year texts come from the bound year, so SetEffectiveYear must have run before this.
    lookups.PupilFilterCaptions = pupilFilterCaptions(years.yearText(-1), years.yearText());
    // Relies on the eligibility caption being the last one in pupilFilterCaptions; a caption added
    // after it would end up in the short list instead. The reference stays valid because the full
    // list is not changed again before it is used.
    const std::string &eligibility = lookups.PupilFilterCaptions.back();
    lookups.PupilFilterCaptionsShort = {"All pupils",
                                        "Custom filter...",
                                        "Class equals",
                                        "Degree of learning difficulty is",
                                        "Other categories of need include",
                                        eligibility};
    // Consists of "Ignore", the codes of LearningDifficultyCodes and those of OtherNeedCodes,
    // without the "None" of either. The three lists have to be kept in step when a code is added.
    lookups.BasisNeedChoices = {"Ignore", "PMLD", "SLD", "MLD", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    lookups.LearningDifficultyCodes = {"PMLD", "SLD", "MLD", "None"};
    aspects.OtherNeedCodes = {"None", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    // Each entry leads from the code on the left to its replacement on the right. Several codes
    // share a replacement, for example DYSL, DYSC, DYSP and ADHD all give SPLD, so the map cannot
    // be read backwards.
    lookups.LegacyNeedCodeMap = {"EBD=SEMH",  "BESD=SEMH", "DYSL=SPLD", "DYSC=SPLD", "DYSP=SPLD",
                                 "ADHD=SPLD", "GLD=OTH",   "SLCD=SLCN", "PMED=PD",   "DNA=OTH"};
    lookups.SenStatusNames = {"N=No SEN",      "A=School Action", "P=School Action Plus",
                              "K=SEN Support", "S=Statement",     "E=EHCP"};
    lookups.SenStatusLongNames = {
        "N=No Special Educational Need",   "A=School Action", "P=School Action Plus", "K=SEN Support", "S=Statement",
        "E=Education Health and Care Plan"};
    // N has an entry with an empty text, so a search for it succeeds and yields nothing to show.
    lookups.SenStatusAbbreviations = {"N=", "A=SA", "P=SA+", "K=SSup", "S=Stat", "E=EHCP"};
    // Lowest grade first, so a higher position means a better grade.
    lookups.GcseGrades = {"G", "F", "E", "D", "C", "B", "A", "A*"};
}

// ---- Languages and ethnicities --------------------------------------------------------------------

// Both tables are stored grouped by main code: the first row of each run names the code.
void buildCodeRuns(core::TableComponent &table, const char *codeField, const char *mainField, const char *nameField,
                   StringList &codeMap, StringList &names, StringList &combo) {
    // The code map gets an entry for every row, the other two lists one for each run of equal main
    // codes. Rows with main codes A, A, B give three map entries and two names. If the rows were
    // not grouped, as in A, B, A, the name of A would be listed twice.
    codeMap.clear();
    names.clear();
    combo.clear();
    OpenedTable t(table);
    std::string previous;
    // Needed because previous starts out empty: without it, a first row whose main code is blank
    // would be taken for the continuation of a run.
    bool first = true;
    forEachRow(*t, [&] {
        const std::string main = fieldText(*t, mainField);
        codeMap.push_back(fieldText(*t, codeField) + "=" + main);
        // Leaves only the row's callback; the walk goes on with the next record.
        if (!first && main == previous) return;
        first = false;
        previous = main;
        const std::string name = fieldText(*t, nameField);
        names.push_back(main + "=" + name);
        combo.push_back(name + kTab + main);
    });
}

// ---- Aspects and subjects ---------------------------------------------------------------------------

std::uint8_t levelTypeCode(const std::string &type) { return type == "PSD" ? 1 : type == "NC_ONLY" ? 2 : 0; }

// Appends one entry per aspect to the parallel lists, so the table's record order fixes the aspect
// numbers used everywhere else. The import lists are the exception: they hold just the result
// fields flagged for that source, so their positions are not aspect numbers. The row count is
// checked after the walk, so a table of the wrong size throws with the lists already filled.
void buildAspects(const TdmLookup &dmLookup, LookupLists &lookups, AspectVocabulary &aspects) {
    StringList *lists[] = {&lookups.AspectCodes,
                           &lookups.AspectNames,
                           &aspects.AspectResultFields,
                           &lookups.CtfImportFields,
                           &lookups.XlsImportFields,
                           &lookups.Am7ImportFields,
                           &lookups.BSquaredImportFields,
                           &lookups.Pivats4ImportFields,
                           &lookups.Pivats5ImportFields,
                           &lookups.BareOnlineImportFields,
                           &lookups.AspectExportFields,
                           &aspects.AspectTargetPrefixes,
                           &lookups.AspectTargetExportFields,
                           &lookups.AspectHelpContexts,
                           &lookups.AspectExemplarHelpContexts};
    for (StringList *l : lists) l->clear();
    // These two are fixed-size arrays and are reset in place, where the lists are emptied.
    lookups.AspectLevelTypes.fill(0);
    lookups.AspectBarColours.fill(0);
    lookups.Subjects.aspects.clear();

    OpenedTable t(dmLookup.taPAspects);
    // Counts the rows, both as the position in the fixed arrays and for the final check.
    std::size_t index = 0;
    forEachRow(*t, [&] {
        const std::string field = fieldText(*t, "RES_FNM");
        lookups.AspectCodes.push_back(fieldText(*t, "ASPECT"));
        lookups.AspectNames.push_back(fieldText(*t, "FULL_NAME"));
        aspects.AspectResultFields.push_back(field);
        const struct {
            const char *flag;
            StringList &list;
        } imports[] = {{"CTF_IMP", lookups.CtfImportFields},          {"XLS_IMP", lookups.XlsImportFields},
                       {"AM7_IMP", lookups.Am7ImportFields},          {"BSQUARED", lookups.BSquaredImportFields},
                       {"PIVATS4", lookups.Pivats4ImportFields},      {"PIVATS5", lookups.Pivats5ImportFields},
                       {"BAREONLINE", lookups.BareOnlineImportFields}};
        // The flags are independent, so one result field can enter several import lists or none.
        for (const auto &i : imports)
            if (logicalField(*t, i.flag)) i.list.push_back(field);
        lookups.AspectExportFields.push_back(fieldText(*t, "RESEXP_FNM"));
        aspects.AspectTargetPrefixes.push_back(fieldText(*t, "TGT_FNM"));
        lookups.AspectTargetExportFields.push_back(fieldText(*t, "TGTEXP_FNM"));
        lookups.AspectHelpContexts.push_back(fieldText(*t, "ASPECTHC"));
        lookups.AspectExemplarHelpContexts.push_back(fieldText(*t, "EXEMPLARHC"));
        const std::string type = fieldText(*t, "TYPE");
        // Keeps surplus rows from writing past the end of the fixed arrays; the count check below
        // then reports them.
        if (index < lookups.AspectLevelTypes.size()) {
            // The type is kept in two forms: as a number here, 1 for PSD, 2 for NC_ONLY and 0 for
            // anything else, and as the converted level type in Subjects below.
            lookups.AspectLevelTypes[index] = levelTypeCode(type);
            lookups.AspectBarColours[index] = colourOf(fieldText(*t, "BARCOLOR"));
        }
        // The back() calls fetch what this same row has just appended, so this must stay after
        // those appends.
        lookups.Subjects.aspects.push_back({lookups.AspectCodes.back(), lookups.AspectNames.back(), field,
                                            aspects.AspectTargetPrefixes.back(), core::levelTypeFromText(type)});
        ++index;
    });
    // Every per-aspect array of the program has 26 entries in this order.
    if (index != core::kAspectCount)
        throw std::runtime_error("The aspect table " + std::string(dmLookup.taPAspects.table().fileName) + " holds " +
                                 std::to_string(index) + " aspects instead of " + std::to_string(core::kAspectCount) +
                                 ".");
}

// Every row goes into the three subject lists, but only rows marked SUBJ_GROUP go into the group
// lists. A subject's position therefore differs from its position among the groups, and an index
// from one set must not be used in the other.
void buildSubjects(const TdmLookup &dmLookup, LookupLists &lookups) {
    StringList *lists[] = {&lookups.SubjectNames,
                           &lookups.SubjectCodes,
                           &lookups.SubjectAbbreviations,
                           &lookups.SubjectGroupNames,
                           &lookups.SubjectGroupCodes,
                           &lookups.SubjectGroupAbbreviations,
                           &lookups.SubjectGroupByLowIndex,
                           &lookups.SubjectGroupLowIndex,
                           &lookups.SubjectGroupHighIndex,
                           &lookups.SubjectGroupHelpContexts,
                           &lookups.SubjectGroupExemplarHelpContexts};
    for (StringList *l : lists) l->clear();
    lookups.SubjectGroupLevelTypes.clear();
    lookups.Subjects.groups.clear();

    OpenedTable t(dmLookup.taPSubjects);
    forEachRow(*t, [&] {
        const std::string name = fieldText(*t, "SUBJ_NAME");
        const std::string code = fieldText(*t, "SUBJECT");
        const std::string abbreviation = fieldText(*t, "SUBJABBREV");
        lookups.SubjectNames.push_back(name);
        lookups.SubjectCodes.push_back(code);
        lookups.SubjectAbbreviations.push_back(abbreviation);
        // The subject lists are complete at this point; a row that is no group has nothing more to
        // add.
        if (!logicalField(*t, "SUBJ_GROUP")) return;
        const std::string low = fieldText(*t, "LOW_INDEX");
        const std::string high = fieldText(*t, "HIGH_INDEX");
        const std::string type = fieldText(*t, "TYPE");
        lookups.SubjectGroupNames.push_back(name);
        lookups.SubjectGroupCodes.push_back(code);
        lookups.SubjectGroupAbbreviations.push_back(abbreviation);
        // The low index can be searched in both directions, the high index only by name. A group X
        // with indexes 4 and 8 gives "4=X", "X=4" and "X=8".
        lookups.SubjectGroupByLowIndex.push_back(low + "=" + name);
        lookups.SubjectGroupLowIndex.push_back(name + "=" + low);
        lookups.SubjectGroupHighIndex.push_back(name + "=" + high);
        lookups.SubjectGroupHelpContexts.push_back(fieldText(*t, "SUBJECTHC"));
        lookups.SubjectGroupExemplarHelpContexts.push_back(fieldText(*t, "EXEMPLARHC"));
        // Added once per group, so it shares its positions with SubjectGroupNames.
        lookups.SubjectGroupLevelTypes.push_back(levelTypeCode(type));
        // Holds the indexes as numbers, where the lists above keep them as text.
        lookups.Subjects.groups.push_back({code, abbreviation, name, integerField(*t, "LOW_INDEX"),
                                           integerField(*t, "HIGH_INDEX"), core::levelTypeFromText(type)});
    });
}

// ---- External sources and cross-references --------------------------------------------------------

}  // namespace

// Collects, for each external source, the result fields marked in its row. The fields are taken
// from AspectResultFields, so buildAspects must have run; with that list empty, the source lists
// stay empty too.
void LoadExternalSourceFields(ListLoaderParts parts) {
    for (StringList *l : {&parts.lookups.Pivats4SourceFields, &parts.lookups.Pivats5SourceFields,
                          &parts.lookups.BSquaredSourceFields, &parts.lookups.BareOnlineSourceFields})
        l->clear();
    OpenedTable t(parts.dmSettings.taExternalData);
    forEachRow(*t, [&] {
        const std::string source = fieldText(*t, "SOURCE");
        // Rows of other sources are passed over without an error.
        StringList *list = source == "PIVATS4"      ? &parts.lookups.Pivats4SourceFields
                           : source == "PIVATS5"    ? &parts.lookups.Pivats5SourceFields
                           : source == "BSQUARED"   ? &parts.lookups.BSquaredSourceFields
                           : source == "BAREONLINE" ? &parts.lookups.BareOnlineSourceFields
                                                    : nullptr;
        if (!list) return;
        // Goes through the aspects and not through the table's columns, so the fields are listed
        // in aspect order. The column is looked up before it is read, because the table need not
        // have one for every aspect.
        for (const std::string &field : parts.aspects.AspectResultFields)
            if (t->fieldIndex(field) >= 0 && logicalField(*t, field)) list->push_back(field);
    });
    // May reposition the same table component while it is still open here, so nothing should read
    // a row through t after this call.
    LoadExternalSourceAspectFlags(parts);
}

namespace {

void buildCrossReferences(const TdmLookup &dmLookup, LookupLists &lookups) {
    {
        OpenedTable t(dmLookup.taPivatsXRef);
        // Walks one table twice, each time filtered on a different field, so a row that satisfies
        // both appears in both maps. Each map starts with "=" and "0=0", which turn a blank into a
        // blank and 0 into 0 without needing a record.
        for (const auto &[filter, list] : {std::pair<const char *, StringList *>{"NC", &lookups.PivatsNcLevelMap},
                                           std::pair<const char *, StringList *>{"PSD", &lookups.PivatsPsdLevelMap}}) {
            *list = {"=", "0=0"};
            // Set on each pass so that the entries follow record order.
            t->setOrder("");
            t->setFilter(filter);
            for (t->first(); !t->eof(); t->next())
                list->push_back(fieldText(*t, "PIVATS") + "=" + fieldText(*t, "PKEY"));
            // Without this the NC filter would still be set when the first pass ends, and the PSD
            // filter when the table is left for its next user.
            t->clearFilter();
        }
    }
    // Fills a list with "name=value" entries from two fields of a table. The entries in start come
    // first and replace whatever the list held before.
    auto pairs = [&](core::TableComponent &table, const char *name, const char *value, StringList &list,
                     StringList start) {
        list = std::move(start);
        OpenedTable t(table);
        forEachRow(*t, [&] { list.push_back(fieldText(*t, name) + "=" + fieldText(*t, value)); });
    };
    pairs(dmLookup.taPivats5SubjectXRef, "PIV5_SUBJ", "TARLO_ASP", lookups.Pivats5SubjectMap, {});
    // The "=0" entry gives a blank outcome the level code 0.
    pairs(dmLookup.taPivats5OutcomeXRef, "PIVATS5", "PKEY", lookups.Pivats5OutcomeMap, {"=0"});
    pairs(dmLookup.taBSquaredXRef, "BSQUARED", "PSCORE", lookups.BSquaredScoreMap, {});
}

}  // namespace

// Maps each file extension to a description, in one list per kind of evidence. The extensions are
// written in lower case with their dot, and each list is assigned whole, so a repeated call
// replaces the entries and does not add to them.
void FillEvidenceExtensions(core::LookupLists &lists) {
    lists.ImageExtensions = {
        ".jpg=JPEG Image", ".jpe=JPEG Image",  ".jpeg=JPEG Image", ".bmp=BMP Image", ".rle=RLE Image", ".dib=DIB Image",
        ".tif=TIFF Image", ".tiff=TIFF Image", ".pcx=PCX Image",   ".pcc=PCC Image", ".scr=SCR Image", ".tga=TGA Image",
        ".pcd=PCD Image",  ".ppm=PPM Image",   ".pgm=PGM Image",   ".pbm=PBM Image", ".gif=GIF Image", ".psd=PSD Image",
        ".pdd=PDD Image",  ".psp=PSP Image",   ".png=PNG Image",   ".rla=RLA Image", ".rpf=RPF Image"};
    lists.VideoExtensions = {".mpg=MPEG Video", ".mpeg=MPEG Video",       ".mpe=MPEG Video",      ".mpa=MPEG Video",
                             ".m1v=MPEG Video", ".m2v=MPEG Video",        ".avi=AVI Video",       ".wmv=WMV Video",
                             ".ivf=IVF Video",  ".asf=ASF Windows Media", ".wm=WM Windows Media", ".vob=DVD Video"};
    lists.AudioExtensions = {".wma=WMA Audio",   ".cda=CD Audio",    ".wav=WAV Audio",  ".mp3=MP3 Audio",
                             ".mid=MIDI Audio",  ".midi=MIDI Audio", ".rmi=MIDI Audio", ".aif=AIFF Audio",
                             ".aifc=AIFF Audio", ".aiff=AIFF Audio", ".au=AU Audio",    ".snd=AU Audio"};
}

// Turns a colour text from a table into an Rgb value: first by name, then as a decimal number or
// as a hexadecimal one after "$". Text that is neither gives 0, the same value as clBlack, so a
// caller cannot tell an unreadable colour from black.
core::Rgb colourOf(std::string_view text) {
    static const struct {
        std::string_view name;
        // Written as 0xRRGGBB, so these values are returned without the byte swap that numbers
        // need.
        core::Rgb rgb;
    } kNamed[] = {{"clBlack", 0x000000},      {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
                  {"clNavy", 0x000080},       {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
                  {"clSilver", 0xC0C0C0},     {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
                  {"clBlue", 0x0000FF},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
                  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA0A0A4}};
    for (const auto &n : kNamed)
        if (core::sameListName(n.name, text)) return n.rgb;
    // A number is a colour in the stored order 0x00BBGGRR.
    unsigned long bgr = 0;
    const bool hex = text.starts_with('$');
    // Only the "$" is removed; std::from_chars accepts neither a "0x" prefix nor leading spaces.
    const std::string_view digits = hex ? text.substr(1) : text;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), bgr, hex ? 16 : 10);
    // The whole text has to be used up: "12x" stops at the x and gives 0, as do an empty text, a
    // lone "$" and a number too large for the type.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || digits.empty()) return 0;
    // Exchanges the red and blue bytes and leaves green in place; bits above the lowest 24 are
    // dropped. "$0000FF" and "255" both become 0xFF0000, the value of clRed.
    return static_cast<core::Rgb>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// The order matters, since buildFixedVocabularies takes the last caption as the eligibility one.
// The years "07" and "08" give "Pupils eligible in 07/08 for".
std::vector<std::string> pupilFilterCaptions(std::string_view previousYear, std::string_view currentYear) {
    return {"All pupils",
            "Custom filter...",
            "Key Stage in the range",
            "Key Stage equals",
            "NC Year in the range",
            "NC Year equals",
            "Class equals",
            "Degree of learning difficulty is",
            "Other categories of need include",
            "Pupils eligible in " + std::string(previousYear) + "/" + std::string(currentYear) + " for"};
}

// Rebuilds the lookup lists in dependency order, so calls should not be moved without checking
// what they read. An exception from one of the builders leaves the later lists unbuilt.
void BuildLookupLists(core::AppContext &ctx, core::YearView *view) {
    // Comes first because binding the year can refill the school's group lists, and those are
    // converted through NcYears.
    buildNcYears(ctx.dmLookup, ctx.lookups);
    // Cleared before the year is bound: done afterwards, it would throw away group lists that the
    // view had just loaded.
    for (StringList *l : {&ctx.lookups.SchoolKeyStages, &ctx.lookups.SchoolNcYears, &ctx.lookups.SchoolClasses,
                          &ctx.lookups.ClassCodeList, &ctx.lookups.QualificationTypes})
        l->clear();
    ctx.lookups.PupilFilterCaptions.clear();
    ctx.lookups.PupilFilterCaptionsShort.clear();

    // Sets the year texts that the filter captions are made from, so it has to precede
    // buildFixedVocabularies.
    core::SetEffectiveYear(ctx, ctx.lookups, ctx.settings.LowHistoryYear, view);
    ReadAnonymisedReturnState(auditLogParts(ctx), ctx.settings);
    SetAnalysisNoteTexts(ctx.analysis);

    buildLevels(ctx.dmLookup, ctx.lookups);
    buildProgressionGuidance(ctx.dmLookup, ctx.lookups);
    buildQualifications(listLoaderParts(ctx));
    buildFixedVocabularies(ctx.lookups, ctx.years, ctx.aspects);
    buildCodeRuns(ctx.dmLookup.taLanguageCodes, "FULL_CODE", "MAIN_CODE", "DESCRIPTOR", ctx.lookups.LanguageCodeMap,
                  ctx.lookups.LanguageNames, ctx.lookups.LanguageComboItems);
    buildCodeRuns(ctx.dmLookup.taEthnicityCodes, "EXT_CODE", "MAIN_CODE", "MAIN_CATEG", ctx.lookups.EthnicityCodeMap,
                  ctx.lookups.EthnicityCategories, ctx.lookups.EthnicityComboItems);
    ctx.lookups.KeyStageNames = {"KS0=Key Stage 0", "KS1=Key Stage 1", "KS2=Key Stage 2",
                                 "KS3=Key Stage 3", "KS4=Key Stage 4", "KS5=Key Stage 5"};
    // Supplies AspectResultFields to LoadExternalSourceFields below, which would otherwise find no
    // fields to test.
    buildAspects(ctx.dmLookup, ctx.lookups, ctx.aspects);
    buildSubjects(ctx.dmLookup, ctx.lookups);
    LoadExternalSourceFields(listLoaderParts(ctx));
    buildCrossReferences(ctx.dmLookup, ctx.lookups);
    LoadBackupTypes(ctx.backupTypes, ctx.dmLookup, ctx.installation);
    // The two trees differ only in the text of their root.
    ctx.lookups.SubjectTree = CreateComboTreeNodes(false);
    ctx.lookups.EvidenceTree = CreateComboTreeNodes(true);
    FillEvidenceExtensions(ctx.lookups);
}

// Not part of BuildLookupLists, so a caller that needs these codes has to load them itself. "MFL"
// stands first, outside the alphabetical order of the rest.
void LoadMflLanguageCodes(LookupLists &lookups) {
    lookups.MflLanguageCodes = {"MFL", "ARA", "BEN", "BUL", "CHI", "CZE", "DAN", "DUT", "EST", "FIN", "FRE", "GAE",
                                "GER", "GRE", "GUJ", "HEB", "HGR", "HIN", "ITA", "JAP", "LIT", "LTV", "MLT", "PAN",
                                "POL", "POR", "RMN", "RUS", "SLO", "SLV", "SPA", "SWE", "TUR", "URD", "WEL"};
}

}  // namespace tarlo::core
