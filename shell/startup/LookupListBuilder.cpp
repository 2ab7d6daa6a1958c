#include "shell/startup/LookupListBuilder.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/AppContext.h"
#include "core/conversions/ContextBinding.h"
#include "core/conversions/NumberText.h"
#include "shell/startup/MainFormServices.h"
#include "shell/startup/StartupSettings.h"
#include "shell/startup/TableAccess.h"

namespace tarlo::shell {

namespace {

using core::kTab;
using core::StringList;

// ---- NC years -----------------------------------------------------------------------------------

void buildNcYears(core::AppContext &ctx)
{
    for (StringList *l : {&ctx.NcYearList, &ctx.NcYearComboItems, &ctx.YearGroupNcYearMap, &ctx.KeyStageYearGroupMap,
                          &ctx.YearGroupKeyStageMap})
        l->clear();
    ctx.NcYears.clear();
    OpenedTable t(ctx.dmLookup.taNcYears);
    forEachRow(*t, [&] {
        const std::string ncYear = fieldText(*t, "NC_YEAR");
        const std::string year = fieldText(*t, "YEAR");
        const std::string keyStage = fieldText(*t, "KEY_STAGE");
        ctx.NcYearList.push_back(ncYear);
        ctx.NcYearComboItems.push_back(ncYear + kTab + year);
        ctx.YearGroupNcYearMap.push_back(year + kTab + ncYear);
        ctx.KeyStageYearGroupMap.push_back(keyStage + kTab + year);
        ctx.YearGroupKeyStageMap.push_back(year + kTab + keyStage);
        ctx.NcYears.push_back({ncYear, integerField(*t, "YEAR"), keyStage});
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
std::vector<LevelRowRead> readLevels(core::TableComponent &table, bool progressionFields)
{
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

core::LevelTable levelTableOf(const std::vector<LevelRowRead> &rows)
{
    std::vector<core::LevelRow> out;
    for (const LevelRowRead &r : rows)
        out.push_back({r.code, r.name, r.score, r.full, r.ncOnly, r.psd});
    return core::LevelTable(out);
}

void buildLevels(core::AppContext &ctx)
{
    const std::vector<LevelRowRead> rows = readLevels(ctx.dmLookup.taPData, true);
    const std::size_t size = rows.size() + 1;
    ctx.LevelCount = static_cast<int>(rows.size());
    ctx.LevelNames.assign(size, {});
    ctx.LevelScores.assign(size, 0.0);
    ctx.ProgressionFlags.assign(size, false);
    for (auto *v :
         {&ctx.ProgressionPResults, &ctx.ProgressionKs1Results, &ctx.ProgressionKs2Results, &ctx.ProgressionKs3Results})
        v->assign(size, {});
    for (const LevelRowRead &r : rows) {
        const auto k = static_cast<std::size_t>(r.code);
        ctx.LevelNames[k] = r.name;
        ctx.LevelScores[k] = r.score;
    }

    struct Scale {
        bool LevelRowRead::*member;
        StringList &combo, &keys, &scoreCodes, &scoreLevels;
    };
    const Scale scales[] = {
        {&LevelRowRead::full, ctx.FullLevelComboItems, ctx.FullLevelKeys, ctx.FullScoreCodeMap, ctx.FullScoreLevelMap},
        {&LevelRowRead::psd, ctx.PsdLevelComboItems, ctx.PsdLevelKeys, ctx.PsdScoreCodeMap, ctx.PsdScoreLevelMap},
        {&LevelRowRead::ncOnly, ctx.NcOnlyLevelComboItems, ctx.NcOnlyLevelKeys, ctx.NcOnlyScoreCodeMap,
         ctx.NcOnlyScoreLevelMap},
    };
    for (const Scale &s : scales) {
        s.combo.clear();
        s.keys = {"", "0"};
        s.scoreCodes.clear();
        s.scoreLevels.clear();
        for (const LevelRowRead &r : rows) {
            if (!(r.*s.member))
                continue;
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
        if (std::trunc(r.score) > 31)
            continue;
        const auto k = static_cast<std::size_t>(r.code);
        ctx.ProgressionFlags[k] = r.progression;
        ctx.ProgressionPResults[k] = r.pResult;
        ctx.ProgressionKs1Results[k] = r.ks1Result;
        ctx.ProgressionKs2Results[k] = r.ks2Result;
        ctx.ProgressionKs3Results[k] = r.ks3Result;
    }
    ctx.Levels = levelTableOf(rows);

    const std::vector<LevelRowRead> old = readLevels(ctx.dmLookup.taPDataOld, false);
    ctx.OldLevelNames.assign(old.size() + 1, {});
    ctx.OldLevelScores.assign(old.size() + 1, 0.0);
    for (const LevelRowRead &r : old) {
        ctx.OldLevelNames[static_cast<std::size_t>(r.code)] = r.name;
        ctx.OldLevelScores[static_cast<std::size_t>(r.code)] = r.score;
    }
    ctx.OldLevels = levelTableOf(old);
}

// ---- Progression guidance -----------------------------------------------------------------------

void buildProgressionGuidance(core::AppContext &ctx)
{
    for (StringList *l : {&ctx.PgResultLevelMap, &ctx.PgKs1Index, &ctx.PgKs2Index, &ctx.PgKs3Index, &ctx.PgPIndex,
                          &ctx.PgNcIndex, &ctx.TransitionPResults, &ctx.TransitionNcResults,
                          &ctx.TransitionPGcseResults, &ctx.TransitionNcGcseResults, &ctx.PgScoreMap})
        l->clear();
    OpenedTable t(ctx.dmLookup.taPgXRef);
    forEachRow(*t, [&] {
        const std::string result = fieldText(*t, "RESULT");
        auto pair = [&](const char *field) { return result + "=" + fieldText(*t, field); };
        ctx.PgResultLevelMap.push_back(pair("LEVEL_ID"));
        if (integerField(*t, "IDX1_KS1") > 0)
            ctx.PgKs1Index.push_back(pair("IDX1_KS1"));
        if (integerField(*t, "IDX1_KS2") > 0)
            ctx.PgKs2Index.push_back(pair("IDX1_KS2"));
        if (integerField(*t, "IDX1_KS3") > 0)
            ctx.PgKs3Index.push_back(pair("IDX1_KS3"));
        if (integerField(*t, "IDX2_P") >= 1 || result == "U")
            ctx.PgPIndex.push_back(pair("IDX2_P"));
        if (integerField(*t, "IDX2_NC") >= 1 || result == "U")
            ctx.PgNcIndex.push_back(pair("IDX2_NC"));
        if (integerField(*t, "TM_COL_P") > 0) {
            ctx.TransitionPResults.push_back(result);
            ctx.TransitionPGcseResults.push_back(fieldText(*t, "RESULTGCSE"));
        }
        if (integerField(*t, "TM_COL_NC") > 0) {
            ctx.TransitionNcResults.push_back(result);
            ctx.TransitionNcGcseResults.push_back(fieldText(*t, "RESULTGCSE"));
        }
        if (integerField(*t, "TARLOSCORE") > 0)
            ctx.PgScoreMap.push_back(pair("TARLOSCORE"));
    });
}

void buildQualifications(core::AppContext &ctx)
{
    ctx.ClassCodeList.clear();
    LoadQualificationTypes(ctx);
    ctx.NqfLevels.clear();
    OpenedTable t(ctx.dmLookup.taNQFLevels);
    forEachRow(*t, [&] { ctx.NqfLevels.push_back(fieldText(*t, "NQF_LEVEL")); });
}

// ---- Fixed vocabularies ---------------------------------------------------------------------------

void buildFixedVocabularies(core::AppContext &ctx)
{
    const std::string eligibility = "Pupils eligible in " + ctx.PreviousYear + "/" + ctx.CurrentYear + " for";
    ctx.PupilFilterCaptions = {"All pupils",
                               "Custom filter...",
                               "Key Stage in the range",
                               "Key Stage equals",
                               "NC Year in the range",
                               "NC Year equals",
                               "Class equals",
                               "Degree of learning difficulty is",
                               "Other categories of need include",
                               eligibility};
    ctx.PupilFilterCaptionsShort = {"All pupils",
                                    "Custom filter...",
                                    "Class equals",
                                    "Degree of learning difficulty is",
                                    "Other categories of need include",
                                    eligibility};
    ctx.BasisNeedChoices = {"Ignore", "PMLD", "SLD", "MLD", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    ctx.LearningDifficultyCodes = {"PMLD", "SLD", "MLD", "None"};
    ctx.OtherNeedCodes = {"None", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    ctx.LegacyNeedCodeMap = {"EBD=SEMH",  "BESD=SEMH", "DYSL=SPLD", "DYSC=SPLD", "DYSP=SPLD",
                             "ADHD=SPLD", "GLD=OTH",   "SLCD=SLCN", "PMED=PD",   "DNA=OTH"};
    ctx.SenStatusNames = {"N=No SEN",      "A=School Action", "P=School Action Plus",
                          "K=SEN Support", "S=Statement",     "E=EHCP"};
    ctx.SenStatusLongNames = {
        "N=No Special Educational Need",   "A=School Action", "P=School Action Plus", "K=SEN Support", "S=Statement",
        "E=Education Health and Care Plan"};
    ctx.SenStatusAbbreviations = {"N=", "A=SA", "P=SA+", "K=SSup", "S=Stat", "E=EHCP"};
    ctx.GcseGrades = {"G", "F", "E", "D", "C", "B", "A", "A*"};
}

// ---- Languages and ethnicities --------------------------------------------------------------------

// Both tables are stored grouped by main code: the first row of each run names the code.
void buildCodeRuns(core::TableComponent &table, const char *codeField, const char *mainField, const char *nameField,
                   StringList &codeMap, StringList &names, StringList &combo)
{
    codeMap.clear();
    names.clear();
    combo.clear();
    OpenedTable t(table);
    std::string previous;
    bool first = true;
    forEachRow(*t, [&] {
        const std::string main = fieldText(*t, mainField);
        codeMap.push_back(fieldText(*t, codeField) + "=" + main);
        if (!first && main == previous)
            return;
        first = false;
        previous = main;
        const std::string name = fieldText(*t, nameField);
        names.push_back(main + "=" + name);
        combo.push_back(name + kTab + main);
    });
}

// ---- Aspects and subjects ---------------------------------------------------------------------------

std::uint8_t levelTypeCode(const std::string &type) { return type == "PSD" ? 1 : type == "NC_ONLY" ? 2 : 0; }

void buildAspects(core::AppContext &ctx)
{
    StringList *lists[] = {&ctx.AspectCodes,
                           &ctx.AspectNames,
                           &ctx.AspectResultFields,
                           &ctx.CtfImportFields,
                           &ctx.XlsImportFields,
                           &ctx.Am7ImportFields,
                           &ctx.BSquaredImportFields,
                           &ctx.Pivats4ImportFields,
                           &ctx.Pivats5ImportFields,
                           &ctx.BareOnlineImportFields,
                           &ctx.AspectExportFields,
                           &ctx.AspectTargetPrefixes,
                           &ctx.AspectTargetExportFields,
                           &ctx.AspectHelpContexts,
                           &ctx.AspectExemplarHelpContexts};
    for (StringList *l : lists)
        l->clear();
    ctx.AspectLevelTypes.fill(0);
    ctx.AspectBarColours.fill(0);
    ctx.Subjects.aspects.clear();

    OpenedTable t(ctx.dmLookup.taPAspects);
    std::size_t index = 0;
    forEachRow(*t, [&] {
        const std::string field = fieldText(*t, "RES_FNM");
        ctx.AspectCodes.push_back(fieldText(*t, "ASPECT"));
        ctx.AspectNames.push_back(fieldText(*t, "FULL_NAME"));
        ctx.AspectResultFields.push_back(field);
        const struct {
            const char *flag;
            StringList &list;
        } imports[] = {{"CTF_IMP", ctx.CtfImportFields},          {"XLS_IMP", ctx.XlsImportFields},
                       {"AM7_IMP", ctx.Am7ImportFields},          {"BSQUARED", ctx.BSquaredImportFields},
                       {"PIVATS4", ctx.Pivats4ImportFields},      {"PIVATS5", ctx.Pivats5ImportFields},
                       {"BAREONLINE", ctx.BareOnlineImportFields}};
        for (const auto &i : imports)
            if (logicalField(*t, i.flag))
                i.list.push_back(field);
        ctx.AspectExportFields.push_back(fieldText(*t, "RESEXP_FNM"));
        ctx.AspectTargetPrefixes.push_back(fieldText(*t, "TGT_FNM"));
        ctx.AspectTargetExportFields.push_back(fieldText(*t, "TGTEXP_FNM"));
        ctx.AspectHelpContexts.push_back(fieldText(*t, "ASPECTHC"));
        ctx.AspectExemplarHelpContexts.push_back(fieldText(*t, "EXEMPLARHC"));
        const std::string type = fieldText(*t, "TYPE");
        if (index < ctx.AspectLevelTypes.size()) {
            ctx.AspectLevelTypes[index] = levelTypeCode(type);
            ctx.AspectBarColours[index] = colourOf(fieldText(*t, "BARCOLOR"));
        }
        ctx.Subjects.aspects.push_back({ctx.AspectCodes.back(), ctx.AspectNames.back(), field,
                                        ctx.AspectTargetPrefixes.back(), core::levelTypeFromText(type)});
        ++index;
    });
    // Every per-aspect array of the program has 26 entries in this order.
    if (index != core::kAspectCount)
        throw std::runtime_error("The aspect table " + std::string(ctx.dmLookup.taPAspects.table().fileName) +
                                 " holds " + std::to_string(index) + " aspects instead of " +
                                 std::to_string(core::kAspectCount) + ".");
}

void buildSubjects(core::AppContext &ctx)
{
    StringList *lists[] = {&ctx.SubjectNames,
                           &ctx.SubjectCodes,
                           &ctx.SubjectAbbreviations,
                           &ctx.SubjectGroupNames,
                           &ctx.SubjectGroupCodes,
                           &ctx.SubjectGroupAbbreviations,
                           &ctx.SubjectGroupByLowIndex,
                           &ctx.SubjectGroupLowIndex,
                           &ctx.SubjectGroupHighIndex,
                           &ctx.SubjectGroupHelpContexts,
                           &ctx.SubjectGroupExemplarHelpContexts};
    for (StringList *l : lists)
        l->clear();
    ctx.SubjectGroupLevelTypes.clear();
    ctx.Subjects.groups.clear();

    OpenedTable t(ctx.dmLookup.taPSubjects);
    forEachRow(*t, [&] {
        const std::string name = fieldText(*t, "SUBJ_NAME");
        const std::string code = fieldText(*t, "SUBJECT");
        const std::string abbreviation = fieldText(*t, "SUBJABBREV");
        ctx.SubjectNames.push_back(name);
        ctx.SubjectCodes.push_back(code);
        ctx.SubjectAbbreviations.push_back(abbreviation);
        if (!logicalField(*t, "SUBJ_GROUP"))
            return;
        const std::string low = fieldText(*t, "LOW_INDEX");
        const std::string high = fieldText(*t, "HIGH_INDEX");
        const std::string type = fieldText(*t, "TYPE");
        ctx.SubjectGroupNames.push_back(name);
        ctx.SubjectGroupCodes.push_back(code);
        ctx.SubjectGroupAbbreviations.push_back(abbreviation);
        ctx.SubjectGroupByLowIndex.push_back(low + "=" + name);
        ctx.SubjectGroupLowIndex.push_back(name + "=" + low);
        ctx.SubjectGroupHighIndex.push_back(name + "=" + high);
        ctx.SubjectGroupHelpContexts.push_back(fieldText(*t, "SUBJECTHC"));
        ctx.SubjectGroupExemplarHelpContexts.push_back(fieldText(*t, "EXEMPLARHC"));
        ctx.SubjectGroupLevelTypes.push_back(levelTypeCode(type));
        ctx.Subjects.groups.push_back({code, abbreviation, name, integerField(*t, "LOW_INDEX"),
                                       integerField(*t, "HIGH_INDEX"), core::levelTypeFromText(type)});
    });
}

// ---- External sources and cross-references --------------------------------------------------------

void buildExternalSources(core::AppContext &ctx)
{
    for (StringList *l :
         {&ctx.Pivats4SourceFields, &ctx.Pivats5SourceFields, &ctx.BSquaredSourceFields, &ctx.BareOnlineSourceFields})
        l->clear();
    OpenedTable t(ctx.dmSettings.taExternalData);
    forEachRow(*t, [&] {
        const std::string source = fieldText(*t, "SOURCE");
        StringList *list = source == "PIVATS4"      ? &ctx.Pivats4SourceFields
                           : source == "PIVATS5"    ? &ctx.Pivats5SourceFields
                           : source == "BSQUARED"   ? &ctx.BSquaredSourceFields
                           : source == "BAREONLINE" ? &ctx.BareOnlineSourceFields
                                                    : nullptr;
        if (!list)
            return;
        for (const std::string &field : ctx.AspectResultFields)
            if (t->fieldIndex(field) >= 0 && logicalField(*t, field))
                list->push_back(field);
    });
    LoadExternalSourceAspectFlags(ctx);
}

void buildCrossReferences(core::AppContext &ctx)
{
    {
        OpenedTable t(ctx.dmLookup.taPivatsXRef);
        for (const auto &[filter, list] : {std::pair<const char *, StringList *>{"NC", &ctx.PivatsNcLevelMap},
                                           std::pair<const char *, StringList *>{"PSD", &ctx.PivatsPsdLevelMap}}) {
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
    pairs(ctx.dmLookup.taPivats5SubjectXRef, "PIV5_SUBJ", "TARLO_ASP", ctx.Pivats5SubjectMap, {});
    pairs(ctx.dmLookup.taPivats5OutcomeXRef, "PIVATS5", "PKEY", ctx.Pivats5OutcomeMap, {"=0"});
    pairs(ctx.dmLookup.taBSquaredXRef, "BSQUARED", "PSCORE", ctx.BSquaredScoreMap, {});
}

void buildEvidenceKinds(core::AppContext &ctx)
{
    ctx.ImageExtensions = {".jpg=JPEG Image", ".jpe=JPEG Image", ".jpeg=JPEG Image", ".bmp=BMP Image", ".rle=RLE Image",
                           ".dib=DIB Image",  ".tif=TIFF Image", ".tiff=TIFF Image", ".pcx=PCX Image", ".pcc=PCC Image",
                           ".scr=SCR Image",  ".tga=TGA Image",  ".pcd=PCD Image",   ".ppm=PPM Image", ".pgm=PGM Image",
                           ".pbm=PBM Image",  ".gif=GIF Image",  ".psd=PSD Image",   ".pdd=PDD Image", ".psp=PSP Image",
                           ".png=PNG Image",  ".rla=RLA Image",  ".rpf=RPF Image"};
    ctx.VideoExtensions = {".mpg=MPEG Video", ".mpeg=MPEG Video",       ".mpe=MPEG Video",      ".mpa=MPEG Video",
                           ".m1v=MPEG Video", ".m2v=MPEG Video",        ".avi=AVI Video",       ".wmv=WMV Video",
                           ".ivf=IVF Video",  ".asf=ASF Windows Media", ".wm=WM Windows Media", ".vob=DVD Video"};
    ctx.AudioExtensions = {".wma=WMA Audio",   ".cda=CD Audio",    ".wav=WAV Audio",  ".mp3=MP3 Audio",
                           ".mid=MIDI Audio",  ".midi=MIDI Audio", ".rmi=MIDI Audio", ".aif=AIFF Audio",
                           ".aifc=AIFF Audio", ".aiff=AIFF Audio", ".au=AU Audio",    ".snd=AU Audio"};
}

} // namespace

core::Rgb colourOf(std::string_view text)
{
    static const struct {
        std::string_view name;
        core::Rgb rgb;
    } kNamed[] = {{"clBlack", 0x000000},      {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
                  {"clNavy", 0x000080},       {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
                  {"clSilver", 0xC0C0C0},     {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
                  {"clBlue", 0x0000FF},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
                  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA0A0A4}};
    for (const auto &n : kNamed)
        if (core::sameListName(n.name, text))
            return n.rgb;
    // A number is a colour in the stored order 0x00BBGGRR.
    unsigned long bgr = 0;
    const bool hex = text.starts_with('$');
    const std::string_view digits = hex ? text.substr(1) : text;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), bgr, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || digits.empty())
        return 0;
    return static_cast<core::Rgb>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

void BuildLookupLists(core::AppContext &ctx, core::YearView *view)
{
    buildNcYears(ctx);
    for (StringList *l :
         {&ctx.SchoolKeyStages, &ctx.SchoolNcYears, &ctx.SchoolClasses, &ctx.ClassCodeList, &ctx.QualificationTypes})
        l->clear();
    ctx.PupilFilterCaptions.clear();
    ctx.PupilFilterCaptionsShort.clear();

    core::SetEffectiveYear(ctx, ctx, ctx.LowHistoryYear, view);
    ReadAnonymisedReturnState(ctx);
    SetAnalysisNoteTexts(ctx);

    buildLevels(ctx);
    buildProgressionGuidance(ctx);
    buildQualifications(ctx);
    buildFixedVocabularies(ctx);
    buildCodeRuns(ctx.dmLookup.taLanguageCodes, "FULL_CODE", "MAIN_CODE", "DESCRIPTOR", ctx.LanguageCodeMap,
                  ctx.LanguageNames, ctx.LanguageComboItems);
    buildCodeRuns(ctx.dmLookup.taEthnicityCodes, "EXT_CODE", "MAIN_CODE", "MAIN_CATEG", ctx.EthnicityCodeMap,
                  ctx.EthnicityCategories, ctx.EthnicityComboItems);
    ctx.KeyStageNames = {"KS0=Key Stage 0", "KS1=Key Stage 1", "KS2=Key Stage 2",
                         "KS3=Key Stage 3", "KS4=Key Stage 4", "KS5=Key Stage 5"};
    buildAspects(ctx);
    buildSubjects(ctx);
    buildExternalSources(ctx);
    buildCrossReferences(ctx);
    LoadBackupTypes(ctx);
    ctx.SubjectTree = CreateComboTreeNodes(false);
    ctx.EvidenceTree = CreateComboTreeNodes(true);
    buildEvidenceKinds(ctx);
}

void LoadMflLanguageCodes(core::AppContext &ctx)
{
    ctx.MflLanguageCodes = {"MFL", "ARA", "BEN", "BUL", "CHI", "CZE", "DAN", "DUT", "EST", "FIN", "FRE", "GAE",
                            "GER", "GRE", "GUJ", "HEB", "HGR", "HIN", "ITA", "JAP", "LIT", "LTV", "MLT", "PAN",
                            "POL", "POR", "RMN", "RUS", "SLO", "SLV", "SPA", "SWE", "TUR", "URD", "WEL"};
}

} // namespace tarlo::shell
