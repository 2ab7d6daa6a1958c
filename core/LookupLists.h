#pragma once
// The lookup lists: the reference and settings tables turned, once per start, into the string
// lists and arrays that every part of the program reads instead of querying the tables again.
// Built by the main program's start-up; nothing else writes them except the owners named below.
//
// A list is an ordered string list; entries keep the order they were added in (table order).
// Entries "name=value" are read with listValue; the combo-box lists and the four NC-year maps
// hold "display<TAB>stored value" and are read with the tab as separator.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/base/Text.h"
#include "core/conversions/EffectiveYear.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"

namespace tarlo::core {

using StringList = std::vector<std::string>;

inline constexpr char kTab = '\t';

// Names compare as the original lists compared them: ignoring the case of ASCII letters.
inline bool sameListName(std::string_view a, std::string_view b) { return equalsAsciiNoCase(a, b); }

// The part before the separator; the whole entry when it has none.
inline std::string_view listName(std::string_view entry, char separator = '=') {
    return entry.substr(0, entry.find(separator));
}

// The position of the first entry whose name is `name`; -1 when none.
inline int listIndexOfName(const StringList &list, std::string_view name, char separator = '=') {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view entry = list[i];
        if (entry.find(separator) != std::string_view::npos && sameListName(listName(entry, separator), name))
            return static_cast<int>(i);
    }
    return -1;
}

// The value of the first entry named `name`; empty when none.
inline std::string listValue(const StringList &list, std::string_view name, char separator = '=') {
    const int i = listIndexOfName(list, name, separator);
    if (i < 0) return {};
    const std::string &entry = list[static_cast<std::size_t>(i)];
    return entry.substr(entry.find(separator) + 1);
}

// The position of the first entry equal to `text` (ignoring the case of ASCII letters); -1 when none.
inline int listIndexOf(const StringList &list, std::string_view text) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (sameListName(list[i], text)) return static_cast<int>(i);
    return -1;
}

// Colours as 0xRRGGBB.
using Rgb = std::uint32_t;

// A node of the subject and aspect tree that several windows show.
struct SubjectTreeNode {
    std::string text;
    std::vector<SubjectTreeNode> children;
};

// The year-dependent lists (PupilPremiumTypes, NeedCodes, the pupil-filter captions) come from
// YearLookupLists, which the effective-year binding fills.
struct LookupLists : YearLookupLists {
    // NC years and key stages (NC_YEARS.dbf); the four maps are tab-separated.
    StringList NcYearList;
    StringList NcYearComboItems;      // NC_YEAR <TAB> YEAR
    StringList YearGroupNcYearMap;    // YEAR <TAB> NC_YEAR
    StringList KeyStageYearGroupMap;  // KEY_STAGE <TAB> YEAR
    StringList YearGroupKeyStageMap;  // YEAR <TAB> KEY_STAGE

    // Filled by their owners: the school group loader, the basic-data dialog, the
    // qualification-type loader.
    StringList SchoolKeyStages;
    StringList SchoolNcYears;
    StringList SchoolClasses;
    StringList ClassCodeList;
    StringList QualificationTypes;

    // The level table of the scoring scheme (PData.dbf), indexed by level code (PKEY); row count
    // + 1 entries.
    std::vector<std::string> LevelNames;
    std::vector<double> LevelScores;
    int LevelCount = 0;
    StringList FullLevelComboItems;  // PLEVEL <TAB> PKEY
    StringList FullLevelKeys;        // "", "0", then PKEY
    StringList PsdLevelComboItems;
    StringList PsdLevelKeys;
    StringList NcOnlyLevelComboItems;
    StringList NcOnlyLevelKeys;
    StringList FullScoreCodeMap;  // "12.50=17"
    StringList PsdScoreCodeMap;
    StringList NcOnlyScoreCodeMap;
    StringList FullScoreLevelMap;  // "12.50=P8"
    StringList PsdScoreLevelMap;
    StringList NcOnlyScoreLevelMap;
    // Progression materials, by level code; only levels scoring below 32 have entries.
    std::vector<bool> ProgressionFlags;
    std::vector<std::string> ProgressionPResults;
    std::vector<std::string> ProgressionKs1Results;
    std::vector<std::string> ProgressionKs2Results;
    std::vector<std::string> ProgressionKs3Results;
    // The previous scheme (PDataOld.dbf).
    std::vector<std::string> OldLevelNames;
    std::vector<double> OldLevelScores;

    // The same tables as the conversions read them.
    LevelTable Levels;
    LevelTable OldLevels;
    NcYearTable NcYears;
    SubjectTable Subjects;

    // Progression guidance (PgXRef.dbf)
    StringList PgResultLevelMap;
    StringList PgKs1Index;
    StringList PgKs2Index;
    StringList PgKs3Index;
    StringList PgPIndex;
    StringList PgNcIndex;
    StringList TransitionPResults;
    StringList TransitionNcResults;
    StringList TransitionPGcseResults;
    StringList TransitionNcGcseResults;
    StringList PgScoreMap;
    StringList NqfLevels;

    // Pupil filters and needs (fixed)
    StringList BasisNeedChoices;
    StringList LearningDifficultyCodes;
    StringList LegacyNeedCodeMap;  // "DYSL=SPLD"
    StringList SenStatusNames;
    StringList SenStatusLongNames;
    StringList SenStatusAbbreviations;
    StringList GcseGrades;  // lowest first

    // Language and ethnicity
    StringList LanguageCodeMap;
    StringList LanguageNames;
    StringList LanguageComboItems;
    StringList EthnicityCodeMap;
    StringList EthnicityCategories;
    StringList EthnicityComboItems;

    StringList KeyStageNames;

    // Aspects (PAspects.dbf), in aspect order; AspectResultFields and AspectTargetPrefixes are
    // the context's aspect vocabulary.
    StringList AspectCodes;
    StringList AspectNames;
    StringList CtfImportFields;
    StringList XlsImportFields;
    StringList Am7ImportFields;
    StringList BSquaredImportFields;
    StringList Pivats4ImportFields;
    StringList Pivats5ImportFields;
    StringList BareOnlineImportFields;
    StringList AspectExportFields;
    StringList AspectTargetExportFields;
    StringList AspectHelpContexts;
    StringList AspectExemplarHelpContexts;
    PerAspect<std::uint8_t> AspectLevelTypes{};  // 0 FULL, 1 PSD, 2 NC_ONLY
    PerAspect<Rgb> AspectBarColours{};

    // Subjects (PSubjects.dbf): every row, then the subject groups (rows with SUBJ_GROUP).
    StringList SubjectNames;
    StringList SubjectCodes;
    StringList SubjectAbbreviations;
    StringList SubjectGroupNames;
    StringList SubjectGroupCodes;
    StringList SubjectGroupAbbreviations;
    StringList SubjectGroupByLowIndex;  // LOW_INDEX=SUBJ_NAME
    StringList SubjectGroupLowIndex;    // SUBJ_NAME=LOW_INDEX
    StringList SubjectGroupHighIndex;   // SUBJ_NAME=HIGH_INDEX
    StringList SubjectGroupHelpContexts;
    StringList SubjectGroupExemplarHelpContexts;
    std::vector<std::uint8_t> SubjectGroupLevelTypes;

    // External sources (ExternalData.dbf): the result fields each source feeds.
    StringList Pivats4SourceFields;
    StringList Pivats5SourceFields;
    StringList BSquaredSourceFields;
    StringList BareOnlineSourceFields;

    // Cross-references of the external assessment systems
    StringList PivatsNcLevelMap;
    StringList PivatsPsdLevelMap;
    StringList Pivats5SubjectMap;
    StringList Pivats5OutcomeMap;
    StringList BSquaredScoreMap;

    // Evidence file kinds: ".jpg=JPEG Image"
    StringList ImageExtensions;
    StringList VideoExtensions;
    StringList AudioExtensions;

    StringList MflLanguageCodes;

    // The trees of cbSubjectTreeCombo and cbEvidenceTreeCombo; other windows copy them.
    SubjectTreeNode SubjectTree;
    SubjectTreeNode EvidenceTree;
};

}  // namespace tarlo::core
