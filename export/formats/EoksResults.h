#pragma once
// End of Key Stage results: how a pupil's current-year level codes in year groups 2, 6 and 9
// become the P scale result and the teacher assessment of each assessment component, as the
// AM7 and CTF exports write them and their preview report shows them.
//
// Everything comes from three lookup tables that ship with the program: PAspects.dbf (which
// result fields make up the KS1/KS2 and the KS3 aspect lists), PData.dbf (each level code's
// key-stage texts and scores) and AComp.dbf (the components, one a row; a row's position is its
// component index). The code fixes only how they combine:
//
// - Components 0..n-1 follow the aspect list. A National Curriculum level (score 9 and over)
//   gives a teacher assessment; a P level gives "W" as the teacher assessment and, for the
//   foundation aspects (position 12 on) or from P4 up, a P scale result.
// - The rows from "EnglishSEN" on combine aspects: e English, e+1 mathematics, e+2 science P
//   scale results, e+3 the English (speaking and listening) and, for KS1, e+4 the mathematics
//   teacher assessment, each the level of an average score.
// - KS1 texts and scores are capped at "4" (score 19) from 2011, at "6" (25) before; KS2 at "6".
//
// No table is read per pupil: EoksTables is built once per export from EoksSource, and each
// pupil is computed from its year group and codes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversions/LevelTable.h"

namespace tarlo::core {
class TdmLookup;
}

namespace tarlo::exports {

// ---- the lookup rows the derivation reads

struct EoksAspectRow {
    std::string field;  // RES_FNM
    bool ks12 = false;  // CTF_KS12
    bool ks3 = false;   // CTF_KS3
};

struct EoksLevelRow {
    int code = 0;       // PKEY
    double score = 0;   // PSCORE
    bool ks = false;    // KS
    bool ksF = false;   // KS_F
    std::string ks1Std, ks1Extra, ks2, ks3;
    double ksScore = 0;   // KS_SCORE
    double ksfScore = 0;  // KSF_SCORE
};

struct EoksComponent {
    std::string aspect;  // ASPECT
    bool sen = false, senKs3 = false, ks1 = false, ks2 = false, ks3 = false;
    std::string ctfSub, senComp, ksComp;                 // CTF_SUB, SEN_COMP, KS_COMP
    std::string senAspId, ks1AspId, ks2AspId, ks3AspId;  // SEN_ASPID, KS1_ASPID ...
};

struct EoksSource {
    std::vector<EoksAspectRow> aspects;      // PAspects.dbf in table order
    std::vector<EoksLevelRow> levels;        // PData.dbf in table order
    std::vector<EoksComponent> components;   // AComp.dbf in table order
};

// Reads the three tables of the lookup module; a table that was closed is closed again.
EoksSource readEoksSource(core::TdmLookup &lookup);

// ---- the derivation

enum class KeyStage { None, KS1, KS2, KS3 };

// "KS1", "KS2", "KS3"; empty for None.
std::string keyStageText(KeyStage stage);
// 2 gives KS1, 6 KS2, 9 KS3; other year groups None.
KeyStage keyStageOfYearGroup(int yearGroup);

// One entry of a score list: PSCORE with two decimals, and a level text.
struct ScoreListEntry {
    std::string name;
    std::string value;
};
using ScoreList = std::vector<ScoreListEntry>;

// The level of an average score: the entry named by the score at two decimals; otherwise the
// last entry whose score lies below it (empty below the first entry, the last entry's text above
// the last). 0 gives empty text.
std::string LevelTextForAverage(const ScoreList &list, double average);

// A pupil's level code in a result field; 0 when none.
using PupilCodes = std::function<int(const std::string &field)>;

struct EoksResults {
    KeyStage stage = KeyStage::None;
    // One entry per component row: P scale result and teacher assessment; empty when none.
    std::vector<std::string> P;
    std::vector<std::string> TA;
    // What the derivation could not do for this pupil, in the texts the user is shown.
    std::vector<std::string> warnings;

    bool empty() const;
};

class EoksTables {
public:
    // PrepareEoksTables. `effectiveYear` sets the KS1 cap; `levels` is the installed scheme that
    // ScoreOfCode reads.
    EoksTables(const EoksSource &source, int effectiveYear, const core::LevelTable &levels);

    // ComputeEoksResults for a pupil in `yearGroup` with these codes. Other year groups give
    // no key stage and empty results.
    EoksResults ComputeEoksResults(int yearGroup, const PupilCodes &codes) const;

    const std::vector<EoksComponent> &components() const { return components_; }
    const std::vector<std::string> &ks12Aspects() const { return ks12Aspects_; }
    const std::vector<std::string> &ks3Aspects() const { return ks3Aspects_; }
    // The aspect list of a key stage: KS1/KS2 list, or the KS3 list.
    const std::vector<std::string> &aspectList(KeyStage stage) const;
    // The components a key stage writes, in table order: its P scale list (SEN, or SEN_KS3 for
    // KS3) and its teacher assessment list (KS1, KS2 or KS3).
    const std::vector<int> &pScaleComponents(KeyStage stage) const;
    const std::vector<int> &teacherAssessmentComponents(KeyStage stage) const;
    // The component's AM7 aspect id for its teacher assessment in a key stage.
    const std::string &teacherAssessmentAspectId(int component, KeyStage stage) const;
    // The position of a name in the ASPECT list or in the KS3 aspect list; -1 when absent.
    int componentIndex(std::string_view aspect) const;
    int ks3AspectIndex(std::string_view field) const;

    // KeyStageLevelText and KeyStageScore of a key stage's arrays; empty and 0 for None or a
    // code outside the table.
    std::string KeyStageLevelText(KeyStage stage, int code) const;
    double KeyStageScore(KeyStage stage, int code) const;
    const ScoreList &scoreList(KeyStage stage) const;
    const ScoreList &ks1ExtraList() const { return ks1Extra_; }

    std::string ks1CapText() const { return ks1CapText_; }
    double ks1CapScore() const { return ks1CapScore_; }

private:
    struct Arrays {
        std::vector<double> score;
        std::vector<std::string> text;
    };
    // AverageComponentLevel over aspect positions low..high of the pupil's aspect list.
    std::string AverageComponentLevel(KeyStage stage, const std::vector<std::string> &aspects,
                                      const PupilCodes &codes, int low, int high, double lower, double upper,
                                      const ScoreList &list, std::vector<std::string> &warnings) const;
    const Arrays *arraysOf(KeyStage stage) const;
    double ks1ExtraScore(int code) const;
    std::string ks1ExtraText(int code) const;

    const core::LevelTable &levels_;
    std::string ks1CapText_;
    double ks1CapScore_ = 0;
    Arrays ks1_, ks1x_, ks2_, ks3_;
    ScoreList ks1Std_, ks1Extra_, ks2List_, ks3List_;
    std::vector<std::string> ks12Aspects_, ks3Aspects_;
    std::vector<EoksComponent> components_;
    std::vector<int> sen_, senKs3_, ks1Comp_, ks2Comp_, ks3Comp_;
};

inline constexpr const char *kNoEnglishSenRow = "Invalid index value for EnglishSEN - process aborted";

}  // namespace tarlo::exports
