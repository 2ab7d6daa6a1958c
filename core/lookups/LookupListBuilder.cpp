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

void buildNcYears(core::AppContext &ctx) {
    for (StringList *l : {&ctx.lookups.NcYearList, &ctx.lookups.NcYearComboItems, &ctx.lookups.YearGroupNcYearMap,
                          &ctx.lookups.KeyStageYearGroupMap, &ctx.lookups.YearGroupKeyStageMap})
        l->clear();
    ctx.lookups.NcYears.clear();
    OpenedTable t(ctx.dmLookup.taNcYears);
    forEachRow(*t, [&] {
        const std::string ncYear = fieldText(*t, "NC_YEAR");
        const std::string year = fieldText(*t, "YEAR");
        const std::string keyStage = fieldText(*t, "KEY_STAGE");
        ctx.lookups.NcYearList.push_back(ncYear);
        ctx.lookups.NcYearComboItems.push_back(ncYear + kTab + year);
        ctx.lookups.YearGroupNcYearMap.push_back(year + kTab + ncYear);
        ctx.lookups.KeyStageYearGroupMap.push_back(keyStage + kTab + year);
        ctx.lookups.YearGroupKeyStageMap.push_back(year + kTab + keyStage);
        ctx.lookups.NcYears.push_back({ncYear, integerField(*t, "YEAR"), keyStage});
    });
}

// ---- Levels and scores ------------------------------------------------------------------------

struct LevelRowRead {
    int code = 0;
    std::string name;
    double score = 0;
    bool full = false, psd = false, ncOnly = false, progression = false;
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
        if (progressionFields) {
            r.progression = logicalField(*t, "PG_P");
            r.pResult = fieldText(*t, "PG_P_RES");
            r.ks1Result = fieldText(*t, "PG_KS1_RES");
            r.ks2Result = fieldText(*t, "PG_KS2_RES");
            r.ks3Result = fieldText(*t, "PG_KS3_RES");
        }
        rows.push_back(std::move(r));
    });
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
    for (const LevelRowRead &r : rows) out.push_back({r.code, r.name, r.score, r.full, r.ncOnly, r.psd});
    return core::LevelTable(out);
}

void buildLevels(core::AppContext &ctx) {
    const std::vector<LevelRowRead> rows = readLevels(ctx.dmLookup.taPData, true);
    const std::size_t size = rows.size() + 1;
    ctx.lookups.LevelCount = static_cast<int>(rows.size());
    ctx.lookups.LevelNames.assign(size, {});
    ctx.lookups.LevelScores.assign(size, 0.0);
    ctx.lookups.ProgressionFlags.assign(size, false);
    for (auto *v : {&ctx.lookups.ProgressionPResults, &ctx.lookups.ProgressionKs1Results,
                    &ctx.lookups.ProgressionKs2Results, &ctx.lookups.ProgressionKs3Results})
        v->assign(size, {});
    for (const LevelRowRead &r : rows) {
        const auto k = static_cast<std::size_t>(r.code);
        ctx.lookups.LevelNames[k] = r.name;
        ctx.lookups.LevelScores[k] = r.score;
    }

    struct Scale {
        bool LevelRowRead::*member;
        StringList &combo, &keys, &scoreCodes, &scoreLevels;
    };
    const Scale scales[] = {
        {&LevelRowRead::full, ctx.lookups.FullLevelComboItems, ctx.lookups.FullLevelKeys, ctx.lookups.FullScoreCodeMap,
         ctx.lookups.FullScoreLevelMap},
        {&LevelRowRead::psd, ctx.lookups.PsdLevelComboItems, ctx.lookups.PsdLevelKeys, ctx.lookups.PsdScoreCodeMap,
         ctx.lookups.PsdScoreLevelMap},
        {&LevelRowRead::ncOnly, ctx.lookups.NcOnlyLevelComboItems, ctx.lookups.NcOnlyLevelKeys,
         ctx.lookups.NcOnlyScoreCodeMap, ctx.lookups.NcOnlyScoreLevelMap},
    };
    for (const Scale &s : scales) {
        s.combo.clear();
        s.keys = {"", "0"};
        s.scoreCodes.clear();
        s.scoreLevels.clear();
        for (const LevelRowRead &r : rows) {
            if (!(r.*s.member)) continue;
            const std::string code = std::to_string(r.code);
            const std::string score = core::FormatFixed(r.score, 5, 2);
            s.combo.push_back(r.name + kTab + code);
            s.keys.push_back(code);
            s.scoreCodes.push_back(score + "=" + code);
            s.scoreLevels.push_back(score + "=" + r.name);
        }
    }

    // The Progression Materials stop at level 8 (score 31).
    for (const LevelRowRead &r : rows) {
        if (std::trunc(r.score) > 31) continue;
        const auto k = static_cast<std::size_t>(r.code);
        ctx.lookups.ProgressionFlags[k] = r.progression;
        ctx.lookups.ProgressionPResults[k] = r.pResult;
        ctx.lookups.ProgressionKs1Results[k] = r.ks1Result;
        ctx.lookups.ProgressionKs2Results[k] = r.ks2Result;
        ctx.lookups.ProgressionKs3Results[k] = r.ks3Result;
    }
    ctx.lookups.Levels = levelTableOf(rows);

    const std::vector<LevelRowRead> old = readLevels(ctx.dmLookup.taPDataOld, false);
    ctx.lookups.OldLevelNames.assign(old.size() + 1, {});
    ctx.lookups.OldLevelScores.assign(old.size() + 1, 0.0);
    for (const LevelRowRead &r : old) {
        ctx.lookups.OldLevelNames[static_cast<std::size_t>(r.code)] = r.name;
        ctx.lookups.OldLevelScores[static_cast<std::size_t>(r.code)] = r.score;
    }
    ctx.lookups.OldLevels = levelTableOf(old);
}

// ---- Progression guidance -----------------------------------------------------------------------

void buildProgressionGuidance(core::AppContext &ctx) {
    for (StringList *l :
         {&ctx.lookups.PgResultLevelMap, &ctx.lookups.PgKs1Index, &ctx.lookups.PgKs2Index, &ctx.lookups.PgKs3Index,
          &ctx.lookups.PgPIndex, &ctx.lookups.PgNcIndex, &ctx.lookups.TransitionPResults,
          &ctx.lookups.TransitionNcResults, &ctx.lookups.TransitionPGcseResults, &ctx.lookups.TransitionNcGcseResults,
          &ctx.lookups.PgScoreMap})
        l->clear();
    OpenedTable t(ctx.dmLookup.taPgXRef);
    forEachRow(*t, [&] {
        const std::string result = fieldText(*t, "RESULT");
        auto pair = [&](const char *field) { return result + "=" + fieldText(*t, field); };
        ctx.lookups.PgResultLevelMap.push_back(pair("LEVEL_ID"));
        if (integerField(*t, "IDX1_KS1") > 0) ctx.lookups.PgKs1Index.push_back(pair("IDX1_KS1"));
        if (integerField(*t, "IDX1_KS2") > 0) ctx.lookups.PgKs2Index.push_back(pair("IDX1_KS2"));
        if (integerField(*t, "IDX1_KS3") > 0) ctx.lookups.PgKs3Index.push_back(pair("IDX1_KS3"));
        if (integerField(*t, "IDX2_P") >= 1 || result == "U") ctx.lookups.PgPIndex.push_back(pair("IDX2_P"));
        if (integerField(*t, "IDX2_NC") >= 1 || result == "U") ctx.lookups.PgNcIndex.push_back(pair("IDX2_NC"));
        if (integerField(*t, "TM_COL_P") > 0) {
            ctx.lookups.TransitionPResults.push_back(result);
            ctx.lookups.TransitionPGcseResults.push_back(fieldText(*t, "RESULTGCSE"));
        }
        if (integerField(*t, "TM_COL_NC") > 0) {
            ctx.lookups.TransitionNcResults.push_back(result);
            ctx.lookups.TransitionNcGcseResults.push_back(fieldText(*t, "RESULTGCSE"));
        }
        if (integerField(*t, "TARLOSCORE") > 0) ctx.lookups.PgScoreMap.push_back(pair("TARLOSCORE"));
    });
}

void buildQualifications(core::AppContext &ctx) {
    ctx.lookups.ClassCodeList.clear();
    LoadQualificationTypes(ctx);
    ctx.lookups.NqfLevels.clear();
    OpenedTable t(ctx.dmLookup.taNQFLevels);
    forEachRow(*t, [&] { ctx.lookups.NqfLevels.push_back(fieldText(*t, "NQF_LEVEL")); });
}

// ---- Fixed vocabularies ---------------------------------------------------------------------------

void buildFixedVocabularies(core::AppContext &ctx) {
    ctx.lookups.PupilFilterCaptions = pupilFilterCaptions(ctx.years.yearText(-1), ctx.years.yearText());
    const std::string &eligibility = ctx.lookups.PupilFilterCaptions.back();
    ctx.lookups.PupilFilterCaptionsShort = {"All pupils",
                                            "Custom filter...",
                                            "Class equals",
                                            "Degree of learning difficulty is",
                                            "Other categories of need include",
                                            eligibility};
    ctx.lookups.BasisNeedChoices = {"Ignore", "PMLD", "SLD",  "MLD",  "ASD",  "HI",
                                    "MSI",    "PD",   "SEMH", "SLCN", "SPLD", "VI"};
    ctx.lookups.LearningDifficultyCodes = {"PMLD", "SLD", "MLD", "None"};
    ctx.aspects.OtherNeedCodes = {"None", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    ctx.lookups.LegacyNeedCodeMap = {"EBD=SEMH",  "BESD=SEMH", "DYSL=SPLD", "DYSC=SPLD", "DYSP=SPLD",
                                     "ADHD=SPLD", "GLD=OTH",   "SLCD=SLCN", "PMED=PD",   "DNA=OTH"};
    ctx.lookups.SenStatusNames = {"N=No SEN",      "A=School Action", "P=School Action Plus",
                                  "K=SEN Support", "S=Statement",     "E=EHCP"};
    ctx.lookups.SenStatusLongNames = {
        "N=No Special Educational Need",   "A=School Action", "P=School Action Plus", "K=SEN Support", "S=Statement",
        "E=Education Health and Care Plan"};
    ctx.lookups.SenStatusAbbreviations = {"N=", "A=SA", "P=SA+", "K=SSup", "S=Stat", "E=EHCP"};
    ctx.lookups.GcseGrades = {"G", "F", "E", "D", "C", "B", "A", "A*"};
}

// ---- Languages and ethnicities --------------------------------------------------------------------

// Both tables are stored grouped by main code: the first row of each run names the code.
void buildCodeRuns(core::TableComponent &table, const char *codeField, const char *mainField, const char *nameField,
                   StringList &codeMap, StringList &names, StringList &combo) {
    codeMap.clear();
    names.clear();
    combo.clear();
    OpenedTable t(table);
    std::string previous;
    bool first = true;
    forEachRow(*t, [&] {
        const std::string main = fieldText(*t, mainField);
        codeMap.push_back(fieldText(*t, codeField) + "=" + main);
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

void buildAspects(core::AppContext &ctx) {
    StringList *lists[] = {&ctx.lookups.AspectCodes,
                           &ctx.lookups.AspectNames,
                           &ctx.aspects.AspectResultFields,
                           &ctx.lookups.CtfImportFields,
                           &ctx.lookups.XlsImportFields,
                           &ctx.lookups.Am7ImportFields,
                           &ctx.lookups.BSquaredImportFields,
                           &ctx.lookups.Pivats4ImportFields,
                           &ctx.lookups.Pivats5ImportFields,
                           &ctx.lookups.BareOnlineImportFields,
                           &ctx.lookups.AspectExportFields,
                           &ctx.aspects.AspectTargetPrefixes,
                           &ctx.lookups.AspectTargetExportFields,
                           &ctx.lookups.AspectHelpContexts,
                           &ctx.lookups.AspectExemplarHelpContexts};
    for (StringList *l : lists) l->clear();
    ctx.lookups.AspectLevelTypes.fill(0);
    ctx.lookups.AspectBarColours.fill(0);
    ctx.lookups.Subjects.aspects.clear();

    OpenedTable t(ctx.dmLookup.taPAspects);
    std::size_t index = 0;
    forEachRow(*t, [&] {
        const std::string field = fieldText(*t, "RES_FNM");
        ctx.lookups.AspectCodes.push_back(fieldText(*t, "ASPECT"));
        ctx.lookups.AspectNames.push_back(fieldText(*t, "FULL_NAME"));
        ctx.aspects.AspectResultFields.push_back(field);
        const struct {
            const char *flag;
            StringList &list;
        } imports[] = {
            {"CTF_IMP", ctx.lookups.CtfImportFields},          {"XLS_IMP", ctx.lookups.XlsImportFields},
            {"AM7_IMP", ctx.lookups.Am7ImportFields},          {"BSQUARED", ctx.lookups.BSquaredImportFields},
            {"PIVATS4", ctx.lookups.Pivats4ImportFields},      {"PIVATS5", ctx.lookups.Pivats5ImportFields},
            {"BAREONLINE", ctx.lookups.BareOnlineImportFields}};
        for (const auto &i : imports)
            if (logicalField(*t, i.flag)) i.list.push_back(field);
        ctx.lookups.AspectExportFields.push_back(fieldText(*t, "RESEXP_FNM"));
        ctx.aspects.AspectTargetPrefixes.push_back(fieldText(*t, "TGT_FNM"));
        ctx.lookups.AspectTargetExportFields.push_back(fieldText(*t, "TGTEXP_FNM"));
        ctx.lookups.AspectHelpContexts.push_back(fieldText(*t, "ASPECTHC"));
        ctx.lookups.AspectExemplarHelpContexts.push_back(fieldText(*t, "EXEMPLARHC"));
        const std::string type = fieldText(*t, "TYPE");
        if (index < ctx.lookups.AspectLevelTypes.size()) {
            ctx.lookups.AspectLevelTypes[index] = levelTypeCode(type);
            ctx.lookups.AspectBarColours[index] = colourOf(fieldText(*t, "BARCOLOR"));
        }
        ctx.lookups.Subjects.aspects.push_back({ctx.lookups.AspectCodes.back(), ctx.lookups.AspectNames.back(), field,
                                                ctx.aspects.AspectTargetPrefixes.back(),
                                                core::levelTypeFromText(type)});
        ++index;
    });
    // Every per-aspect array of the program has 26 entries in this order.
    if (index != core::kAspectCount)
        throw std::runtime_error("The aspect table " + std::string(ctx.dmLookup.taPAspects.table().fileName) +
                                 " holds " + std::to_string(index) + " aspects instead of " +
                                 std::to_string(core::kAspectCount) + ".");
}

void buildSubjects(core::AppContext &ctx) {
    StringList *lists[] = {&ctx.lookups.SubjectNames,
                           &ctx.lookups.SubjectCodes,
                           &ctx.lookups.SubjectAbbreviations,
                           &ctx.lookups.SubjectGroupNames,
                           &ctx.lookups.SubjectGroupCodes,
                           &ctx.lookups.SubjectGroupAbbreviations,
                           &ctx.lookups.SubjectGroupByLowIndex,
                           &ctx.lookups.SubjectGroupLowIndex,
                           &ctx.lookups.SubjectGroupHighIndex,
                           &ctx.lookups.SubjectGroupHelpContexts,
                           &ctx.lookups.SubjectGroupExemplarHelpContexts};
    for (StringList *l : lists) l->clear();
    ctx.lookups.SubjectGroupLevelTypes.clear();
    ctx.lookups.Subjects.groups.clear();

    OpenedTable t(ctx.dmLookup.taPSubjects);
    forEachRow(*t, [&] {
        const std::string name = fieldText(*t, "SUBJ_NAME");
        const std::string code = fieldText(*t, "SUBJECT");
        const std::string abbreviation = fieldText(*t, "SUBJABBREV");
        ctx.lookups.SubjectNames.push_back(name);
        ctx.lookups.SubjectCodes.push_back(code);
        ctx.lookups.SubjectAbbreviations.push_back(abbreviation);
        if (!logicalField(*t, "SUBJ_GROUP")) return;
        const std::string low = fieldText(*t, "LOW_INDEX");
        const std::string high = fieldText(*t, "HIGH_INDEX");
        const std::string type = fieldText(*t, "TYPE");
        ctx.lookups.SubjectGroupNames.push_back(name);
        ctx.lookups.SubjectGroupCodes.push_back(code);
        ctx.lookups.SubjectGroupAbbreviations.push_back(abbreviation);
        ctx.lookups.SubjectGroupByLowIndex.push_back(low + "=" + name);
        ctx.lookups.SubjectGroupLowIndex.push_back(name + "=" + low);
        ctx.lookups.SubjectGroupHighIndex.push_back(name + "=" + high);
        ctx.lookups.SubjectGroupHelpContexts.push_back(fieldText(*t, "SUBJECTHC"));
        ctx.lookups.SubjectGroupExemplarHelpContexts.push_back(fieldText(*t, "EXEMPLARHC"));
        ctx.lookups.SubjectGroupLevelTypes.push_back(levelTypeCode(type));
        ctx.lookups.Subjects.groups.push_back({code, abbreviation, name, integerField(*t, "LOW_INDEX"),
                                               integerField(*t, "HIGH_INDEX"), core::levelTypeFromText(type)});
    });
}

// ---- External sources and cross-references --------------------------------------------------------

}  // namespace

void LoadExternalSourceFields(core::AppContext &ctx) {
    for (StringList *l : {&ctx.lookups.Pivats4SourceFields, &ctx.lookups.Pivats5SourceFields,
                          &ctx.lookups.BSquaredSourceFields, &ctx.lookups.BareOnlineSourceFields})
        l->clear();
    OpenedTable t(ctx.dmSettings.taExternalData);
    forEachRow(*t, [&] {
        const std::string source = fieldText(*t, "SOURCE");
        StringList *list = source == "PIVATS4"      ? &ctx.lookups.Pivats4SourceFields
                           : source == "PIVATS5"    ? &ctx.lookups.Pivats5SourceFields
                           : source == "BSQUARED"   ? &ctx.lookups.BSquaredSourceFields
                           : source == "BAREONLINE" ? &ctx.lookups.BareOnlineSourceFields
                                                    : nullptr;
        if (!list) return;
        for (const std::string &field : ctx.aspects.AspectResultFields)
            if (t->fieldIndex(field) >= 0 && logicalField(*t, field)) list->push_back(field);
    });
    LoadExternalSourceAspectFlags(ctx);
}

namespace {

void buildCrossReferences(core::AppContext &ctx) {
    {
        OpenedTable t(ctx.dmLookup.taPivatsXRef);
        for (const auto &[filter, list] :
             {std::pair<const char *, StringList *>{"NC", &ctx.lookups.PivatsNcLevelMap},
              std::pair<const char *, StringList *>{"PSD", &ctx.lookups.PivatsPsdLevelMap}}) {
            *list = {"=", "0=0"};
            t->setOrder("");
            t->setFilter(filter);
            for (t->first(); !t->eof(); t->next())
                list->push_back(fieldText(*t, "PIVATS") + "=" + fieldText(*t, "PKEY"));
            t->clearFilter();
        }
    }
    auto pairs = [&](core::TableComponent &table, const char *name, const char *value, StringList &list,
                     StringList start) {
        list = std::move(start);
        OpenedTable t(table);
        forEachRow(*t, [&] { list.push_back(fieldText(*t, name) + "=" + fieldText(*t, value)); });
    };
    pairs(ctx.dmLookup.taPivats5SubjectXRef, "PIV5_SUBJ", "TARLO_ASP", ctx.lookups.Pivats5SubjectMap, {});
    pairs(ctx.dmLookup.taPivats5OutcomeXRef, "PIVATS5", "PKEY", ctx.lookups.Pivats5OutcomeMap, {"=0"});
    pairs(ctx.dmLookup.taBSquaredXRef, "BSQUARED", "PSCORE", ctx.lookups.BSquaredScoreMap, {});
}

}  // namespace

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

core::Rgb colourOf(std::string_view text) {
    static const struct {
        std::string_view name;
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
    const std::string_view digits = hex ? text.substr(1) : text;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), bgr, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || digits.empty()) return 0;
    return static_cast<core::Rgb>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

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

void BuildLookupLists(core::AppContext &ctx, core::YearView *view) {
    buildNcYears(ctx);
    for (StringList *l : {&ctx.lookups.SchoolKeyStages, &ctx.lookups.SchoolNcYears, &ctx.lookups.SchoolClasses,
                          &ctx.lookups.ClassCodeList, &ctx.lookups.QualificationTypes})
        l->clear();
    ctx.lookups.PupilFilterCaptions.clear();
    ctx.lookups.PupilFilterCaptionsShort.clear();

    core::SetEffectiveYear(ctx, ctx.lookups, ctx.settings.LowHistoryYear, view);
    ReadAnonymisedReturnState(ctx);
    SetAnalysisNoteTexts(ctx.analysis);

    buildLevels(ctx);
    buildProgressionGuidance(ctx);
    buildQualifications(ctx);
    buildFixedVocabularies(ctx);
    buildCodeRuns(ctx.dmLookup.taLanguageCodes, "FULL_CODE", "MAIN_CODE", "DESCRIPTOR", ctx.lookups.LanguageCodeMap,
                  ctx.lookups.LanguageNames, ctx.lookups.LanguageComboItems);
    buildCodeRuns(ctx.dmLookup.taEthnicityCodes, "EXT_CODE", "MAIN_CODE", "MAIN_CATEG", ctx.lookups.EthnicityCodeMap,
                  ctx.lookups.EthnicityCategories, ctx.lookups.EthnicityComboItems);
    ctx.lookups.KeyStageNames = {"KS0=Key Stage 0", "KS1=Key Stage 1", "KS2=Key Stage 2",
                                 "KS3=Key Stage 3", "KS4=Key Stage 4", "KS5=Key Stage 5"};
    buildAspects(ctx);
    buildSubjects(ctx);
    LoadExternalSourceFields(ctx);
    buildCrossReferences(ctx);
    LoadBackupTypes(ctx);
    ctx.lookups.SubjectTree = CreateComboTreeNodes(false);
    ctx.lookups.EvidenceTree = CreateComboTreeNodes(true);
    FillEvidenceExtensions(ctx.lookups);
}

void LoadMflLanguageCodes(core::AppContext &ctx) {
    ctx.lookups.MflLanguageCodes = {"MFL", "ARA", "BEN", "BUL", "CHI", "CZE", "DAN", "DUT", "EST", "FIN", "FRE", "GAE",
                                    "GER", "GRE", "GUJ", "HEB", "HGR", "HIN", "ITA", "JAP", "LIT", "LTV", "MLT", "PAN",
                                    "POL", "POR", "RMN", "RUS", "SLO", "SLV", "SPA", "SWE", "TUR", "URD", "WEL"};
}

}  // namespace tarlo::core
