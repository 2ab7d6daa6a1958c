/*
 * Works out the P scale and teacher assessment results that a pupil's level codes give at the end
 * of a key stage. readEoksSource copies three lookup tables into plain rows, and the EoksTables
 * constructor turns them into arrays indexed by level code, score lists for averages and lists of
 * aspects and components. ComputeEoksResults then reads one pupil's codes through a callback,
 * fills a result for each aspect, and derives the combined subject results from those. The aspect
 * lists and the component list share positions, so the row order of the lookup tables matters
 * throughout.
 */
#include "export/formats/EoksResults.h"

#include <algorithm>
#include <cmath>

#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/NumberText.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmLookup.h"

namespace tarlo::exports {

namespace {

namespace PA = fields::PAspects;
namespace PD = fields::PData;
namespace AC = fields::AComp;

// Score-list names are PSCORE as the score maps write it.
std::string scoreName(double score) { return core::FormatFixed(score, 5, 2); }

// Aspect positions whose KS1 teacher assessment reads the finer KS1 extra texts and scores
// (reading, writing and the three mathematics aspects that KS1 assesses).
bool usesKs1Extra(KeyStage stage, int position) {
    // The positions are indexes into the aspect list: 0 and 1, then 4 to 6. Moving rows in the
    // aspect table would change which aspects get the finer texts.
    return stage == KeyStage::KS1 &&
           (position == 0 || position == 1 || position == 4 || position == 5 || position == 6);
}

template <class T>
T at(const std::vector<T> &v, int i, const T &none) {
    // A code outside the array gives `none`, so a pupil record with an unknown level code yields
    // an empty text or a zero score instead of reading out of bounds.
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : none;
}

}  // namespace

// Each table is opened in a block of its own, so one OpenedTable is destroyed before the next is
// made.
EoksSource readEoksSource(core::TdmLookup &lookup) {
    using core::logicalField;
    using core::trimmedText;
    EoksSource source;
    {
        core::OpenedTable t(lookup.taPAspects);
        core::forEachRow(*t, [&] {
            source.aspects.push_back({trimmedText(*t, PA::RES_FNM.name), logicalField(*t, PA::CTF_KS12.name),
                                      logicalField(*t, PA::CTF_KS3.name)});
        });
    }
    {
        core::OpenedTable t(lookup.taPData);
        core::forEachRow(*t, [&] {
            // The values are matched to the row's members by position. Several neighbours have the
            // same type, so swapping two of them would still compile and would mix up the key
            // stages.
            source.levels.push_back({core::integerField(*t, PD::PKEY.name), t->field(PD::PSCORE.name).asNumber(),
                                     logicalField(*t, PD::KS.name), logicalField(*t, PD::KS_F.name),
                                     trimmedText(*t, PD::KS1_STD.name), trimmedText(*t, PD::KS1_EXTRA.name),
                                     trimmedText(*t, PD::KS2.name), trimmedText(*t, PD::KS3.name),
                                     t->field(PD::KS_SCORE.name).asNumber(), t->field(PD::KSF_SCORE.name).asNumber()});
        });
    }
    {
        core::OpenedTable t(lookup.taAComp);
        core::forEachRow(*t, [&] {
            EoksComponent c;
            c.aspect = trimmedText(*t, AC::ASPECT.name);
            c.sen = logicalField(*t, AC::SEN.name);
            c.senKs3 = logicalField(*t, AC::SEN_KS3.name);
            c.ks1 = logicalField(*t, AC::KS1.name);
            c.ks2 = logicalField(*t, AC::KS2.name);
            c.ks3 = logicalField(*t, AC::KS3.name);
            c.ctfSub = trimmedText(*t, AC::CTF_SUB.name);
            c.senComp = trimmedText(*t, AC::SEN_COMP.name);
            c.ksComp = trimmedText(*t, AC::KS_COMP.name);
            c.senAspId = trimmedText(*t, AC::SEN_ASPID.name);
            c.ks1AspId = trimmedText(*t, AC::KS1_ASPID.name);
            c.ks2AspId = trimmedText(*t, AC::KS2_ASPID.name);
            c.ks3AspId = trimmedText(*t, AC::KS3_ASPID.name);
            // A component's position in this list becomes its number everywhere else, including
            // its place in the result arrays.
            source.components.push_back(std::move(c));
        });
    }
    return source;
}

std::string keyStageText(KeyStage stage) {
    switch (stage) {
    case KeyStage::KS1: return "KS1";
    case KeyStage::KS2: return "KS2";
    case KeyStage::KS3: return "KS3";
    case KeyStage::None: break;
    }
    return {};
}

// Only the last year of each key stage maps to one; any other year group gives None, for which no
// results are computed.
KeyStage keyStageOfYearGroup(int yearGroup) {
    switch (yearGroup) {
    case 2: return KeyStage::KS1;
    case 6: return KeyStage::KS2;
    case 9: return KeyStage::KS3;
    default: return KeyStage::None;
    }
}

// Finds the text for an average: first an exact match, otherwise the nearest entry below. With
// entries at 15, 16 and 17, an average of 16.4 starts at 16, finds that 17 isn't below 16.4, and
// gives the text of 16. The walk stops at the first entry that isn't lower, so the list must be in
// ascending order.
std::string LevelTextForAverage(const ScoreList &list, double average) {
    // An average of 0 means that there is nothing to report, even if the list has an entry for 0.
    if (average == 0) return {};
    const std::string key = scoreName(average);
    // Compares the formatted names, not doubles, so an average matches an entry when both are
    // written alike. The first of any duplicates wins.
    for (const ScoreListEntry &e : list)
        if (e.name == key) return e.value;
    const auto scoreAt = [&list](std::size_t i) { return core::ParseDecimal(list[i].name).value_or(0.0); };
    // Start at the entry of the whole number below the average when the list has one, then walk
    // up while the next entry still scores below it.
    const std::string whole = scoreName(std::trunc(average));
    // -1 stands for a place before the first entry. With entries at 13 and 15 and an average of
    // 14.5 there is no 14 to start from, so the walk goes from -1 to 13 and stops there.
    long c = -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == whole) {
            c = static_cast<long>(i);
            break;
        }
    while (c + 1 < static_cast<long>(list.size()) && scoreAt(static_cast<std::size_t>(c + 1)) < average) ++c;
    // Still -1 when the average lies below the first entry or the list is empty; there is then no
    // lower text to give.
    return c < 0 ? std::string() : list[static_cast<std::size_t>(c)].value;
}

bool EoksResults::empty() const {
    for (const std::string &p : P)
        if (!p.empty()) return false;
    for (const std::string &t : TA)
        if (!t.empty()) return false;
    return true;
}

EoksTables::EoksTables(const EoksSource &source, int effectiveYear, const core::LevelTable &levels)
    : levels_(levels), components_(source.components) {
    constexpr double kKs2CapScore = 25.0;
    const std::string ks2CapText = "6";
    // The KS1 ceiling depends on the year: text "4" at score 19 from 2011, and "6" at 25 before
    // that, the same as the KS2 ceiling. KS3 has no ceiling.
    if (effectiveYear >= 2011) {
        ks1CapText_ = "4";
        ks1CapScore_ = 19.0;
    } else {
        ks1CapText_ = "6";
        ks1CapScore_ = 25.0;
    }
    // One more than the number of rows, so that codes 1 to N can be used directly as indexes. Code
    // 0 keeps a zero score and an empty text unless a row supplies it.
    const std::size_t size = source.levels.size() + 1;
    for (Arrays *a : {&ks1_, &ks1x_, &ks2_, &ks3_}) {
        a->score.assign(size, 0.0);
        a->text.assign(size, std::string());
    }
    for (const EoksLevelRow &row : source.levels) {
        // With 40 rows only codes 0 to 40 fit; a row with code 41 is dropped from the arrays,
        // though its score can still enter the lists below.
        if (row.code < 0 || static_cast<std::size_t>(row.code) >= size) continue;
        const auto k = static_cast<std::size_t>(row.code);
        // Above the ceiling both score and text are replaced. From 2011 a row with a key stage
        // score of 21 gives 19 and "4" for KS1, while one at exactly 19 keeps its own text.
        const bool overKs1 = row.ksScore > ks1CapScore_;
        const bool overKs2 = row.ksScore > kKs2CapScore;
        ks1_.score[k] = overKs1 ? ks1CapScore_ : row.ksScore;
        ks1_.text[k] = overKs1 ? ks1CapText_ : row.ks1Std.substr(0, 4);
        // The finer KS1 arrays are capped by the ordinary key stage score, not by ksfScore, so
        // both KS1 pairs switch to the ceiling on the same rows.
        ks1x_.score[k] = overKs1 ? ks1CapScore_ : row.ksfScore;
        ks1x_.text[k] = overKs1 ? ks1CapText_ : row.ks1Extra;
        ks2_.score[k] = overKs2 ? kKs2CapScore : row.ksScore;
        ks2_.text[k] = overKs2 ? ks2CapText : row.ks2;
        ks3_.score[k] = row.ksScore;
        ks3_.text[k] = row.ks3;
    }
    // The lists leave out rows above the ceiling, where the arrays replace them. They test and are
    // named by `score`, not `ksScore`, and keep the order of the source rows, which
    // LevelTextForAverage needs to be ascending.
    for (const EoksLevelRow &row : source.levels) {
        const std::string name = scoreName(row.score);
        if (row.ks && row.score <= ks1CapScore_) ks1Std_.push_back({name, row.ks1Std});
        if (row.ksF && row.score <= ks1CapScore_) ks1Extra_.push_back({name, row.ks1Extra});
        if (row.ks && row.score <= kKs2CapScore) ks2List_.push_back({name, row.ks2});
        if (row.ks) ks3List_.push_back({name, row.ks3});
    }
    for (const EoksAspectRow &a : source.aspects) {
        if (a.ks12) ks12Aspects_.push_back(a.field);
        if (a.ks3) ks3Aspects_.push_back(a.field);
    }
    // The lists hold component numbers, not copies, and one component can be in several of them.
    // They stay valid because the numbering follows components_.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        const EoksComponent &c = components_[i];
        const int index = static_cast<int>(i);
        if (c.sen) sen_.push_back(index);
        if (c.senKs3) senKs3_.push_back(index);
        if (c.ks1) ks1Comp_.push_back(index);
        if (c.ks2) ks2Comp_.push_back(index);
        if (c.ks3) ks3Comp_.push_back(index);
    }
}

const std::vector<std::string> &EoksTables::aspectList(KeyStage stage) const {
    // Static because a reference is returned; a local list would be gone by the time the caller
    // used it.
    static const std::vector<std::string> none;
    if (stage == KeyStage::None) return none;
    // KS1 and KS2 share one list of aspects, and likewise one list of P scale components; only KS3
    // has its own.
    return stage == KeyStage::KS3 ? ks3Aspects_ : ks12Aspects_;
}

const std::vector<int> &EoksTables::pScaleComponents(KeyStage stage) const {
    static const std::vector<int> none;
    if (stage == KeyStage::None) return none;
    return stage == KeyStage::KS3 ? senKs3_ : sen_;
}

const std::vector<int> &EoksTables::teacherAssessmentComponents(KeyStage stage) const {
    static const std::vector<int> none;
    switch (stage) {
    case KeyStage::KS1: return ks1Comp_;
    case KeyStage::KS2: return ks2Comp_;
    case KeyStage::KS3: return ks3Comp_;
    case KeyStage::None: break;
    }
    return none;
}

const std::string &EoksTables::teacherAssessmentAspectId(int component, KeyStage stage) const {
    static const std::string none;
    if (component < 0 || component >= static_cast<int>(components_.size())) return none;
    const EoksComponent &c = components_[static_cast<std::size_t>(component)];
    switch (stage) {
    case KeyStage::KS1: return c.ks1AspId;
    case KeyStage::KS2: return c.ks2AspId;
    case KeyStage::KS3: return c.ks3AspId;
    case KeyStage::None: break;
    }
    return none;
}

// Matches the name exactly, including case, and gives the first of any duplicates; -1 when there
// is none.
int EoksTables::componentIndex(std::string_view aspect) const {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i].aspect == aspect) return static_cast<int>(i);
    return -1;
}

int EoksTables::ks3AspectIndex(std::string_view field) const {
    for (std::size_t i = 0; i < ks3Aspects_.size(); ++i)
        if (ks3Aspects_[i] == field) return static_cast<int>(i);
    return -1;
}

// The finer KS1 arrays aren't reached from here; they have accessors of their own, and the caller
// decides when to use them.
const EoksTables::Arrays *EoksTables::arraysOf(KeyStage stage) const {
    switch (stage) {
    case KeyStage::KS1: return &ks1_;
    case KeyStage::KS2: return &ks2_;
    case KeyStage::KS3: return &ks3_;
    case KeyStage::None: break;
    }
    return nullptr;
}

std::string EoksTables::KeyStageLevelText(KeyStage stage, int code) const {
    const Arrays *a = arraysOf(stage);
    // No key stage and an unknown code both give an empty text, so a caller can't tell them apart.
    return a ? at(a->text, code, std::string()) : std::string();
}

double EoksTables::KeyStageScore(KeyStage stage, int code) const {
    const Arrays *a = arraysOf(stage);
    return a ? at(a->score, code, 0.0) : 0.0;
}

double EoksTables::ks1ExtraScore(int code) const { return at(ks1x_.score, code, 0.0); }
std::string EoksTables::ks1ExtraText(int code) const { return at(ks1x_.text, code, std::string()); }

const ScoreList &EoksTables::scoreList(KeyStage stage) const {
    static const ScoreList none;
    switch (stage) {
    case KeyStage::KS1: return ks1Std_;
    case KeyStage::KS2: return ks2List_;
    case KeyStage::KS3: return ks3List_;
    case KeyStage::None: break;
    }
    return none;
}

// Averages the aspects at positions `low` to `high` whose level score falls in the range, and
// turns the mean into a text from `list`. An `upper` of 0 means no upper limit, with `lower`
// itself included; otherwise both limits are excluded. So 0 and 4 pick scores between them but
// neither 0 nor 4, while 9 and 0 pick everything from 9 up.
std::string EoksTables::AverageComponentLevel(KeyStage stage, const std::vector<std::string> &aspects,
                                              const PupilCodes &codes, int low, int high, double lower,
                                              double upper, const ScoreList &list,
                                              std::vector<std::string> &warnings) const {
    int count = 0;
    double sum = 0;
    for (int j = low; j <= high && j < static_cast<int>(aspects.size()); ++j) {
        const int code = codes(aspects[static_cast<std::size_t>(j)]);
        // This score only decides whether the aspect counts. What is added up is the key stage
        // score, which may be capped, or the finer KS1 score.
        const double s = core::ScoreOfCode(levels_, code);
        const bool counts = upper == 0 ? s >= lower : (lower < s && s < upper);
        if (!counts) continue;
        ++count;
        sum += usesKs1Extra(stage, j) ? ks1ExtraScore(code) : KeyStageScore(stage, code);
    }
    // Avoids a division by zero. The warning tells which range was empty by its low index, and the
    // combined result stays blank.
    if (count == 0) {
        warnings.push_back("ScoreCount=0, LowIndex=" + std::to_string(low));
        return {};
    }
    return LevelTextForAverage(list, sum / count);
}

EoksResults EoksTables::ComputeEoksResults(int yearGroup, const PupilCodes &codes) const {
    EoksResults r;
    r.stage = keyStageOfYearGroup(yearGroup);
    // Both arrays get a place for each component, so they can be indexed by component number even
    // when no result is found.
    r.P.assign(components_.size(), std::string());
    r.TA.assign(components_.size(), std::string());
    if (r.stage == KeyStage::None) return r;
    const KeyStage stage = r.stage;
    const std::vector<std::string> &aspects = aspectList(stage);
    // Position i is used for the aspect and for the component that holds its result, so the loop
    // stops at the shorter of the two lists.
    const int n = static_cast<int>(std::min(aspects.size(), components_.size()));
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const int code = codes(aspects[ui]);
        // An aspect without a level leaves both results empty, which differs from "W": it doesn't
        // set off any combined result below.
        if (code <= 0) continue;
        const double s = core::ScoreOfCode(levels_, code);
        // From 9 up the pupil has a teacher assessment and no P scale result; below 9 it is the
        // other way round, with "W" as the teacher assessment. At position 0, a score of 3 gives
        // an empty P and "W", a score of 6 gives its P text and "W", and a score of 9 gives only a
        // teacher assessment.
        if (s >= 9) {
            r.P[ui].clear();
            // The teacher assessment reads the KS3 list's field at the same position; the two
            // lists agree where teacher assessments are made.
            const int code2 = i < static_cast<int>(ks3Aspects_.size()) ? codes(ks3Aspects_[ui]) : 0;
            r.TA[ui] = usesKs1Extra(stage, i) ? ks1ExtraText(code2) : KeyStageLevelText(stage, code2);
        } else {
            // P1 to P3 of the core aspects are reported only through the combined English,
            // mathematics and science results below.
            r.P[ui] = (i > 11 || s >= 4) ? KeyStageLevelText(stage, code) : std::string();
            r.TA[ui] = "W";
        }
    }

    // The combined results go into this row and the four after it: English, mathematics and
    // science P scales, then speaking and listening and KS1 mathematics teacher assessments. Only
    // the first is looked up by name, so these five rows must stay together and in that order.
    const int e = componentIndex("EnglishSEN");
    // The results for the single aspects are kept; only the combined ones are missing.
    if (e < 0) {
        r.warnings.emplace_back(kNoEnglishSenRow);
        return r;
    }
    const int rows = static_cast<int>(components_.size());
    const auto set = [&](std::vector<std::string> &v, int index, std::string value) {
        // Drops a result whose row lies past the end of the table, when fewer than four rows
        // follow EnglishSEN.
        if (index < rows) v[static_cast<std::size_t>(index)] = std::move(value);
    };
    const auto P = [&](int j) -> const std::string & { return r.P[static_cast<std::size_t>(j)]; };
    const auto TA = [&](int j) -> const std::string & { return r.TA[static_cast<std::size_t>(j)]; };
    const auto average = [&](int low, int high, double lower, double upper, const ScoreList &list) {
        return AverageComponentLevel(stage, aspects, codes, low, high, lower, upper, list, r.warnings);
    };
    const ScoreList &list = scoreList(stage);
    // True when an aspect was assessed below 9 but its own P result was held back; empty P alone
    // isn't enough, since an aspect without a level has that too.
    const auto anyWithoutP = [&](int low, int high) {
        for (int j = low; j <= high && j < rows; ++j)
            if (P(j).empty() && TA(j) == "W") return true;
        return false;
    };
    // With `w` set it looks for "W", otherwise for any teacher assessment at all, "W" included,
    // which is why the calls below test for "W" first.
    const auto anyTa = [&](int low, int high, bool w) {
        for (int j = low; j <= high && j < rows; ++j)
            if (w ? TA(j) == "W" : !TA(j).empty()) return true;
        return false;
    };

    // One held-back aspect is enough, and the average then takes only scores between 0 and 4. With
    // level scores of 2, 3 and 6 in English, the first two are averaged and the third is reported
    // only in its own row.
    if (anyWithoutP(0, 3)) set(r.P, e, average(0, 3, 0, 4, list));
    if (anyWithoutP(4, 6)) set(r.P, e + 1, average(4, 6, 0, 4, list));
    // Science is combined over the whole range below 9, so its average appears as soon as one of
    // its aspects has "W", even if that aspect also has a P result of its own.
    if (anyTa(8, 11, true)) set(r.P, e + 2, average(8, 11, 0, 9, list));
    // One "W" decides the combined result, even if the other aspect has a level. Only when neither
    // has "W" are the scores from 9 up averaged.
    if (anyTa(2, 3, true))
        set(r.TA, e + 3, "W");
    else if (anyTa(2, 3, false))
        set(r.TA, e + 3, average(2, 3, 9, 0, list));
    if (stage == KeyStage::KS1) {
        if (anyTa(4, 6, true))
            set(r.TA, e + 4, "W");
        else if (anyTa(4, 6, false))
            set(r.TA, e + 4, average(4, 6, 9, 0, ks1Extra_));
    }
    return r;
}

}  // namespace tarlo::exports
