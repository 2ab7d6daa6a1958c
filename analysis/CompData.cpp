#include "analysis/CompData.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableFileWriter.h"
#include "core/ui/UserInterface.h"

namespace tarlo::analysis {

namespace {

using core::AspectValueKind;
using core::FittedPercentiles;
using core::TableComponent;
namespace CompData = fields::CompData;

constexpr const char *kProgressCaption = "Comparison of progress vs expectations";
constexpr std::size_t kSubjectKeyWidth = 10;
constexpr std::size_t kGroupWidth = 20;
constexpr std::size_t kResultWidth = 4;
constexpr std::size_t kPlottedSubjects = 18;

// ---- Reference data, read once per build ------------------------------------------------------

// The progression-guidance cross-reference lists (PgXRef.dbf) as maps. Names are matched
// without regard to case, as the lists match them. A result missing from a list gives -1 and is
// reported once per build.
class CrossReferences {
public:
    CrossReferences(const core::LookupLists &lists, CompDataIssues &issues) : issues_(issues) {
        fill(levelIds_, lists.PgResultLevelMap);
        fill(ks1_, lists.PgKs1Index);
        fill(ks2_, lists.PgKs2Index);
        fill(ks3_, lists.PgKs3Index);
        fill(endP_, lists.PgPIndex);
        fill(endNc_, lists.PgNcIndex);
        fill(scores_, lists.PgScoreMap);
    }

    int levelId(const std::string &result) { return whole(levelIds_, "LEVEL_ID", result); }
    int startIndex(const std::string &keyStage, const std::string &result) {
        if (keyStage == "KS1") return whole(ks1_, "IDX1_KS1", result);
        if (keyStage == "KS2") return whole(ks2_, "IDX1_KS2", result);
        return whole(ks3_, "IDX1_KS3", result);
    }
    int endIndex(bool pLevelStart, const std::string &result) {
        return pLevelStart ? whole(endP_, "IDX2_P", result) : whole(endNc_, "IDX2_NC", result);
    }
    // The grade's TARLOSCORE; 0 when the list lacks it.
    double gcseScore(const std::string &grade) {
        const auto v = find(scores_, "TARLOSCORE", grade);
        return v ? *v : 0;
    }

private:
    using Map = std::unordered_map<std::string, double>;

    static void fill(Map &map, const core::StringList &list) {
        for (const std::string &entry : list) {
            const auto eq = entry.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = core::upperAscii(entry.substr(0, eq));
            if (map.count(name)) continue;  // the first entry of a name counts
            const auto value = core::ParseDecimal(entry.substr(eq + 1));
            map.emplace(name, value ? *value : 0);  // a blank index reads as 0
        }
    }

    std::optional<double> find(const Map &map, const char *field, const std::string &result) {
        // Results are nearly always in capitals already: looked up as they stand, without a copy.
        const bool upper = std::none_of(result.begin(), result.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        const auto it = upper ? map.find(result) : map.find(core::upperAscii(result));
        if (it != map.end()) return it->second;
        const std::string what = std::string("PgXRef.dbf ") + field + " of " + result;
        if (reported_.insert(what).second) issues_.missingCrossReferences.push_back(what);
        return std::nullopt;
    }
    int whole(const Map &map, const char *field, const std::string &result) {
        const auto v = find(map, field, result);
        return v ? static_cast<int>(*v) : -1;
    }

    CompDataIssues &issues_;
    Map levelIds_, ks1_, ks2_, ks3_, endP_, endNc_, scores_;
    std::set<std::string> reported_;
};

// Rows of PercentilesFITTED.DBF by NEEDSUBJYR key, each sought once per build. A row that would
// divide by zero (no deviation, or two equal percentile lines) is taken as missing.
class FittedRows {
public:
    FittedRows(TableComponent &table, CompDataIssues &issues) : table_(table), issues_(issues) {}

    const FittedPercentiles *find(const std::string &key) {
        auto it = rows_.find(key);
        if (it == rows_.end()) {
            std::optional<FittedPercentiles> row;
            if (table_.seek(key)) {
                row = core::fittedPercentilesOf(table_);
                if (!core::fittedRowUsable(*row)) {
                    issues_.unusableFittedRows.push_back(key);
                    row.reset();
                }
            }
            it = rows_.emplace(key, row).first;
        }
        return it->second ? &*it->second : nullptr;
    }

private:
    TableComponent &table_;
    CompDataIssues &issues_;
    std::unordered_map<std::string, std::optional<FittedPercentiles>> rows_;
};

struct Quartiles {
    std::string lower, median, upper;
};

// Rows of PGQUARTILES.DBF by KSSUBJRES key, each sought once per build.
class QuartileRows {
public:
    explicit QuartileRows(TableComponent &table) : table_(table) {}

    const Quartiles *find(const std::string &key) {
        auto it = rows_.find(key);
        if (it == rows_.end()) {
            std::optional<Quartiles> row;
            if (table_.seek(key))
                row = Quartiles{core::trimmedText(table_, "PG_LQ_RES"), core::trimmedText(table_, "PG_MED_RES"),
                                core::trimmedText(table_, "PG_UQ_RES")};
            it = rows_.emplace(key, row).first;
        }
        return it->second ? &*it->second : nullptr;
    }

private:
    TableComponent &table_;
    std::unordered_map<std::string, std::optional<Quartiles>> rows_;
};

// ---- What the build runs over ---------------------------------------------------------------------

struct SubjectSpec {
    std::string code;     // SUBJ_NAME or RES_FNM
    std::string key;      // the code padded to 10: the subject part of both lookup keys
    const core::SubjectGroupRow *group = nullptr;
    const core::AspectRow *aspect = nullptr;
    std::size_t aspectIndex = 0;
    std::string scale;    // "NC" or "PS" for a subject group's average
    core::LevelType type = core::LevelType::Full;
    std::string groupKey, groupValue;  // by subject or aspect
};

std::optional<SubjectSpec> subjectSpec(const core::SubjectTable &subjects, const std::string &code) {
    SubjectSpec s;
    s.code = code;
    s.key = core::padRight(code, kSubjectKeyWidth);
    if ((s.group = subjects.groupByCode(code))) {
        s.scale = code == "PS" ? "PS" : "NC";
        s.type = s.group->type;
        return s;
    }
    for (std::size_t i = 0; i < subjects.aspects.size(); ++i)
        if (core::equalsAsciiNoCase(subjects.aspects[i].resultField, code)) {
            s.aspect = &subjects.aspects[i];
            s.aspectIndex = i;
            s.type = s.aspect->type;
            return s;
        }
    return std::nullopt;
}

std::vector<SubjectSpec> subjectRange(const core::LookupLists &lists, const CompDataRequest &request) {
    std::vector<SubjectSpec> out;
    auto add = [&](const std::string &code, int index, const core::StringList &values) {
        std::optional<SubjectSpec> s = subjectSpec(lists.Subjects, code);
        if (!s) {
            // A subject the level fields cannot give: every pupil is compared without levels.
            s = SubjectSpec{};
            s->code = code;
            s->key = core::padRight(code, kSubjectKeyWidth);
        }
        if (index >= 0) {
            s->groupKey = core::padLeft(std::to_string(index), kGroupWidth);
            s->groupValue = static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : "";
        }
        out.push_back(std::move(*s));
    };
    if (request.bySubject) {
        // The subjects up to "Overall average"; the foundation groups after it are never plotted.
        const std::size_t count = std::min<std::size_t>(kPlottedSubjects, lists.SubjectNames.size());
        for (std::size_t i = 0; i < count; ++i)
            add(lists.SubjectNames[i], static_cast<int>(i), lists.SubjectAbbreviations);
    } else if (request.byAspect) {
        for (std::size_t i = 0; i < lists.Subjects.aspects.size(); ++i)
            add(lists.Subjects.aspects[i].resultField, static_cast<int>(i), lists.AspectCodes);
    } else {
        add(request.subject, -1, {});
    }
    return out;
}

// One point of the comparison for the pupil in hand.
struct PointState {
    const ComparisonPoint *point = nullptr;
    TableComponent *table = nullptr;
    AspectValueKind kind = AspectValueKind::Result;
    int yearGroup = 0;
    std::string yearGroupText;  // right-aligned in 3: the year part of the percentile key
    std::string keyStage;
    bool lastOfKeyStage = false;
    bool hasRecord = false;
    // The table's field of each aspect's value at this point, found on first use.
    std::vector<int> aspectFields;
};

struct Level {
    int code = 0;
    double score = 0;
    std::string name;
};

AspectValueKind kindOf(int offset) {
    return offset <= 0 ? AspectValueKind::Result
                       : offset == 1 ? AspectValueKind::CurrentTarget : AspectValueKind::YearAheadTarget;
}

template <class T>
const T *entry(const std::vector<T> &v, int code) {
    return code >= 0 && static_cast<std::size_t>(code) < v.size() ? &v[static_cast<std::size_t>(code)] : nullptr;
}
bool flagOf(const std::vector<bool> &v, int code) {
    return code >= 0 && static_cast<std::size_t>(code) < v.size() && v[static_cast<std::size_t>(code)];
}
std::string textOf(const std::vector<std::string> &v, int code) {
    const std::string *s = entry(v, code);
    return s ? core::trimmed(*s) : std::string();
}

// At most `width` bytes of s, never ending inside a UTF-8 character: a view of s, so s must outlive it.
std::string_view cut(std::string_view s, std::size_t width) { return s.substr(0, dbf::utf8CutLength(s, width)); }

bool percentileInRange(int percentile) { return percentile >= 3 && percentile <= 97; }

// An end score reaches the expected one when it is at least as high. The expected score comes out
// of interpolation, so a difference in the last bits of a double is equality, not a shortfall.
bool atLeast(double score, double expected) { return score >= expected - 1e-9; }

// ---- The tables' state, put back on every way out -------------------------------------------------

// A table the build positions itself: PUPIL_ID order and a scope (or seeks) per pupil. Its
// order and any master link are put back afterwards.
class PositionedTable {
public:
    explicit PositionedTable(TableComponent &t) : table_(t), order_(t.order()), master_(t.master()) {
        if (master_) table_.clearMaster();
        table_.setOrder("PUPIL_ID");
    }
    ~PositionedTable() {
        try {
            table_.clearScope();
            table_.setOrder(order_);
            if (master_) table_.setMaster(*master_, "PUPIL_ID", "PUPIL_ID");
        } catch (...) {
            // The first error counts; the table is closed by the caller in any case.
        }
    }
    PositionedTable(const PositionedTable &) = delete;
    PositionedTable &operator=(const PositionedTable &) = delete;
    TableComponent &table() const { return table_; }

private:
    TableComponent &table_;
    std::string order_;
    dbf::Cursor *master_;
};

// A lookup table sought in one tag for the build, its order put back afterwards.
class KeptOrder {
public:
    KeptOrder(TableComponent &t, std::string_view tag) : table_(t), order_(t.order()) { table_.setOrder(tag); }
    ~KeptOrder() {
        try {
            table_.setOrder(order_);
        } catch (...) {
        }
    }
    KeptOrder(const KeptOrder &) = delete;
    KeptOrder &operator=(const KeptOrder &) = delete;

private:
    TableComponent &table_;
    std::string order_;
};

// The fast direct-access mode of the tables the build reads, switched off again on every way out,
// with the current-year table back on its first record.
class FastMode {
public:
    FastMode(TableComponent &current, std::vector<TableComponent *> tables) : current_(current), tables_(std::move(tables)) {
        for (TableComponent *t : tables_) t->setSequential(true);
    }
    ~FastMode() {
        for (TableComponent *t : tables_) {
            try {
                t->setSequential(false);
            } catch (...) {
            }
        }
        try {
            current_.first();
        } catch (...) {
        }
    }
    FastMode(const FastMode &) = delete;
    FastMode &operator=(const FastMode &) = delete;

private:
    TableComponent &current_;
    std::vector<TableComponent *> tables_;
};

// ---- The build ----------------------------------------------------------------------------------

class Builder {
public:
    Builder(const CompDataParts &parts, const ComparisonPoints &points, const CompDataRequest &request,
            CompDataIssues &issues, core::TableWriter &out)
        : parts_(parts),
          out_(out),
          lists_(parts.lookups),
          request_(request),
          xref_(parts.lookups, issues),
          fitted_(parts.fittedPercentiles, issues),
          quartiles_(parts.lookupTables.taPgQuartiles),
          subjects_(subjectRange(parts.lookups, request)) {
        start_.point = &points.start;
        end_.point = &points.end;
        const std::string &g = request.groupField;
        premiumGroup_ = !lists_.PupilPremiumFilterText.empty() && g == lists_.PupilPremiumFilterText;
        if (premiumGroup_) premiumFilter_ = parts.pupilData.taMinus0.compile(lists_.PupilPremiumFilter);
    }

    bool readsRegister() const {
        const std::string &g = request_.groupField;
        return request_.byGroup && (g == "SEX" || g == "ETHNICITY" || g == "FIRST_LANG");
    }

    void pupil(TableComponent &current, TableComponent *pupils) {
        core::SetBasisNeed(parts_.analysis, request_.basisNeed, current);
        const int yearGroup = core::integerField(current, "YEAR_GRP");
        for (PointState *p : {&start_, &end_}) {
            p->table = &p->point->table(parts_.pupilData);
            p->kind = kindOf(p->point->offset);
            p->yearGroup = p->point->yearGroup(yearGroup);
            const YearGroupFacts &facts = factsOf(p->yearGroup);
            p->yearGroupText = facts.text;
            p->keyStage = facts.keyStage;
            p->lastOfKeyStage = facts.lastOfKeyStage;
            p->hasRecord = p->table == &current || (!p->table->isEmpty() && !p->table->eof());
        }
        // What every row of the pupil repeats, read once.
        pupil_.schoolNum = core::trimmedText(current, "SCHOOL_NUM");
        pupil_.fullName = core::cutCharacters(fullName(current), CompData::FULLNAME.characters);
        pupil_.className = core::trimmedText(current, "CLASS");
        pupil_.ncYear = factsOf(yearGroup).ncYear;
        pupil_.learnDiff = core::trimmedText(current, "LEARN_DIFF");
        pupil_.otherNeed1 = core::trimmedText(current, "OTHERNEED1");
        pupil_.otherNeed2 = core::trimmedText(current, "OTHERNEED2");
        // Pupils of one basis need and the same two year groups compare against the same rows.
        std::vector<SubjectRows> &rows =
            rowsByCohort_[parts_.analysis.BasisNeedKey + '\0' + start_.yearGroupText + end_.yearGroupText];
        if (rows.empty()) rows.resize(subjects_.size());
        for (std::size_t i = 0; i < subjects_.size(); ++i) row(current, pupils, subjects_[i], rows[i], yearGroup);
    }

private:
    // What the NC year list says of a year group, worked out the first time a pupil needs it.
    struct YearGroupFacts {
        std::string text;      // right-aligned in 3
        std::string keyStage;  // blank when the list lacks the year group
        bool lastOfKeyStage = false;
        std::string ncYear;
    };
    const YearGroupFacts &factsOf(int yearGroup) {
        auto it = yearGroups_.find(yearGroup);
        if (it == yearGroups_.end()) {
            YearGroupFacts f;
            const std::string yg = std::to_string(yearGroup);
            f.text = core::padLeft(yg, 3);
            f.keyStage = core::YearGroupToKeyStage(lists_.NcYears, yg);
            f.lastOfKeyStage =
                !f.keyStage.empty() && core::trimmed(core::KeyStageLastYearGroup(lists_.NcYears, f.keyStage)) == yg;
            f.ncYear = core::YearGroupToNcYear(lists_.NcYears, yg);
            it = yearGroups_.emplace(yearGroup, std::move(f)).first;
        }
        return it->second;
    }

    // A subject's fitted percentile rows at the two points, each sought once when a row first
    // needs it (FittedRows reports an unusable row the first time it is sought, as before).
    struct SubjectRows {
        const FittedPercentiles *start = nullptr, *end = nullptr;
        bool startSought = false, endSought = false;
    };

    const FittedPercentiles *fittedAt(const PointState &p, const SubjectSpec &s, SubjectRows &rows) {
        const bool atStart = &p == &start_;
        bool &sought = atStart ? rows.startSought : rows.endSought;
        const FittedPercentiles *&row = atStart ? rows.start : rows.end;
        if (!sought) {
            row = fitted_.find(parts_.analysis.BasisNeedKey + s.key + p.yearGroupText);
            sought = true;
        }
        return row;
    }

    Level levelAt(const SubjectSpec &s, PointState &p) {
        Level lv;
        if (!p.hasRecord) return lv;
        if (s.group) {
            lv.score = core::AverageAspectScore(lists_.Levels, lists_.Subjects, *p.table, p.kind, s.code).average;
            lv.name = core::ScoreToLevelText(lists_.Levels, s.scale, lv.score);
            lv.code = core::CodeForScore(lists_.Levels, s.scale, core::NearestTableScore(lists_.Levels, s.scale, lv.score));
        } else if (s.aspect) {
            lv.code = static_cast<int>(p.table->field(aspectField(p, s)).asNumber());
            lv.score = core::ScoreOfCode(lists_.Levels, lv.code);
            lv.name = core::LevelNameOfCode(lists_.Levels, lv.code);
        }
        return lv;
    }

    int aspectField(PointState &p, const SubjectSpec &s) {
        std::vector<int> &fields = p.aspectFields;
        if (fields.empty()) fields.assign(lists_.Subjects.aspects.size(), -1);
        int &f = fields[s.aspectIndex];
        if (f < 0) f = p.table->fieldIndex(core::aspectFieldName(*s.aspect, p.kind));
        return f;
    }

    // The progression-guidance result of a level at a point; blank outside 0.1 < score <= 31.
    std::string resultAt(const PointState &p, const Level &lv, bool pLevelStart) const {
        if (!(lv.score > 0.1 && lv.score <= 31)) return {};
        if (pLevelStart) {
            // A P-level start that ends in Key Stage 2 above level 4 is recorded as a level 5.
            if (&p == &end_ && p.keyStage == "KS2" && core::ScoreOfCode(lists_.Levels, lv.code) > 23) return "5";
            return textOf(lists_.ProgressionPResults, lv.code);
        }
        if (&p == &start_ && p.keyStage == "KS1") return textOf(lists_.ProgressionKs1Results, lv.code);
        if (p.keyStage == "KS2") return textOf(lists_.ProgressionKs2Results, lv.code);
        return textOf(lists_.ProgressionKs3Results, lv.code);
    }

    void row(TableComponent &current, TableComponent *pupils, const SubjectSpec &s, SubjectRows &rows, int yearGroup) {
        Level startLevel = levelAt(s, start_);
        Level endLevel = levelAt(s, end_);
        const bool pLevelStart = flagOf(lists_.ProgressionFlags, startLevel.code);

        std::string res1 = resultAt(start_, startLevel, pLevelStart);
        std::string res2 = resultAt(end_, endLevel, pLevelStart);
        const int lvl1 = res1.empty() ? -1 : xref_.levelId(res1);
        int lvl2 = res2.empty() ? -1 : xref_.levelId(res2);
        const int idx1 = res1.empty() ? -1 : xref_.startIndex(start_.keyStage, res1);
        int idx2 = idx1 > 0 && !res2.empty() ? xref_.endIndex(pLevelStart, res2) : -1;

        // Key Stage 4 English and mathematics may end on a GCSE grade.
        bool usesGcse = false;
        if (request_.useGcse && end_.keyStage == "KS4" && end_.lastOfKeyStage && (s.code == "LL" || s.code == "MA")) {
            TableComponent &gcse = parts_.pupilData.taGcse;
            const bool english = s.code == "LL";
            const char *field = end_.point->offset < 1 ? (english ? "ENG_RES" : "MATHS_RES")
                                                       : (english ? "ENG_PRED" : "MATHS_PRED");
            const bool hasRow = gcse.isOpen() && !gcse.isEmpty() && !gcse.eof();
            const std::string grade = hasRow ? core::trimmedText(gcse, field) : "";
            if (!grade.empty()) {
                usesGcse = true;
                res2 = grade;
                endLevel.name = grade;
                lvl2 = xref_.levelId(grade);
                endLevel.score = xref_.gcseScore(grade);
                if (idx1 > 0) idx2 = xref_.endIndex(pLevelStart, grade);
            }
        }

        // Percentiles and the expected score.
        double expected = 0;
        int startPctl = -1, endPctl = -1;
        if (startLevel.score > 0.1) {
            if (const FittedPercentiles *startRow = fittedAt(start_, s, rows)) {
                const core::PercentileBand band = core::LocatePercentileBand(*startRow, startLevel.score);
                startPctl = static_cast<int>(core::RoundHalfAway(core::PercentileOfScore(*startRow, startLevel.score)));
                if (const FittedPercentiles *endRow = fittedAt(end_, s, rows))
                    expected = core::ScoreAtPercentileBand(*endRow, band);
            }
        }
        if (endLevel.score > 0.1)
            if (const FittedPercentiles *endRow = fittedAt(end_, s, rows))
                endPctl = static_cast<int>(core::RoundHalfAway(core::PercentileOfScore(*endRow, endLevel.score)));

        // Progression Materials quartiles, between the last year groups of two key stages.
        Quartiles quartiles;
        int lqIdx = -1, medIdx = -1, uqIdx = -1;
        if (startLevel.score > 0.1 && start_.lastOfKeyStage && end_.lastOfKeyStage &&
            (pLevelStart || !request_.ofstedFilter)) {
            const std::string key = core::padRight(start_.keyStage, 3) + core::padRight(end_.keyStage, 3) + s.key +
                                    core::padRight(res1, kResultWidth);
            if (const Quartiles *q = quartiles_.find(key)) {
                quartiles = *q;
                auto index = [&](const std::string &r) { return r.empty() ? -1 : xref_.endIndex(pLevelStart, r); };
                lqIdx = index(quartiles.lower);
                medIdx = index(quartiles.median);
                uqIdx = index(quartiles.upper);
            }
        }

        // Statuses: missing results, then the Ofsted exclusions, then out of range, then the bands.
        const bool missing = res1.empty() || res2.empty();
        const bool outOfRange = !percentileInRange(startPctl) || !percentileInRange(endPctl);
        std::string pctlStatus, resStatus, progStatus, qtlStatus;
        if (missing) {
            pctlStatus = resStatus = progStatus = qtlStatus = "Z";
        } else {
            if (outOfRange) {
                pctlStatus = resStatus = "X";
            } else {
                const double change = endPctl - startPctl;
                pctlStatus = change >= parts_.settings.HighPercentile ? "A"
                             : change >= parts_.settings.LowPercentile ? "B"
                                                                      : "C";
                resStatus = atLeast(endLevel.score, expected) ? "A" : "B";
            }
            if (request_.ofstedFilter && pLevelStart) {
                progStatus = "Y";
            } else {
                const int levels = lvl2 - lvl1;
                progStatus = request_.ks2ToKs4 && levels > 3 ? "A"
                             : levels >= 3                   ? "B"
                             : levels == 2                   ? "C"
                             : levels == 1                   ? "D"
                                                             : "E";
            }
            if (request_.ofstedFilter && !pLevelStart)
                qtlStatus = "Y";
            else if (quartiles.lower.empty() || quartiles.median.empty() || quartiles.upper.empty())
                qtlStatus = "X";
            else
                qtlStatus = idx2 >= uqIdx ? "A" : idx2 >= medIdx ? "B" : idx2 >= lqIdx ? "C" : "D";
        }

        std::string groupKeyOf, groupValueOf;
        std::string_view groupKey, groupValue;
        if (request_.bySubject || request_.byAspect) {
            groupKey = s.groupKey;
            groupValue = s.groupValue;
        } else if (!request_.groupField.empty()) {
            groupOf(current, pupils, yearGroup, startLevel.code, res1, idx1, groupKeyOf, groupValueOf);
            groupKey = groupKeyOf;
            groupValue = groupValueOf;
        }

        core::TableWriter &r = out_;
        r.set(CompData::GROUP_VAL, cut(groupValue, kGroupWidth));
        r.set(CompData::GROUP_KEY, cut(groupKey, kGroupWidth));
        r.set(CompData::RECNO, current.recno());
        r.set(CompData::SCHOOL_NUM, pupil_.schoolNum);
        r.set(CompData::FULLNAME, pupil_.fullName);
        r.set(CompData::CLASS, pupil_.className);
        r.set(CompData::NC_YEAR, pupil_.ncYear);
        r.set(CompData::LEARN_DIFF, pupil_.learnDiff);
        r.set(CompData::OTHERNEED1, pupil_.otherNeed1);
        r.set(CompData::OTHERNEED2, pupil_.otherNeed2);
        r.set(CompData::START_LVL, cut(startLevel.name, 10));
        r.set(CompData::END_LVL, cut(endLevel.name, 10));
        r.set(CompData::START, startLevel.score);
        r.set(CompData::END, endLevel.score);
        r.set(CompData::EXPECTED, expected);
        r.set(CompData::START_PCTL, startPctl);
        r.set(CompData::END_PCTL, endPctl);
        r.set(CompData::PCTLSTATUS, pctlStatus);
        r.set(CompData::RESSTATUS, resStatus);
        r.set(CompData::PG_RES_1, cut(res1, kResultWidth));
        r.set(CompData::PG_LVL_1, lvl1);
        r.set(CompData::PG_IDX_1, idx1);
        r.set(CompData::PG_RES_2, cut(res2, kResultWidth));
        r.set(CompData::PG_LVL_2, lvl2);
        r.set(CompData::PG_IDX_2, idx2);
        r.set(CompData::PG_LQ_RES, cut(quartiles.lower, kResultWidth));
        r.set(CompData::PG_LQ_IDX, lqIdx);
        r.set(CompData::PG_MED_RES, cut(quartiles.median, kResultWidth));
        r.set(CompData::PG_MED_IDX, medIdx);
        r.set(CompData::PG_UQ_RES, cut(quartiles.upper, kResultWidth));
        r.set(CompData::PG_UQ_IDX, uqIdx);
        r.set(CompData::PROGSTATUS, progStatus);
        r.set(CompData::QTLSTATUS, qtlStatus);
        r.set(CompData::USES_GCSE, usesGcse ? "A" : "B");
        if (request_.beforeRow) request_.beforeRow(r.rows() + 1);
        r.append();
    }

    // Surname alone on a Vorn module, else "Surname, Forename".
    std::string fullName(const TableComponent &current) const {
        const std::string surname = core::trimmedText(current, "SURNAME");
        if (parts_.installation.VornModule) return surname;
        return surname + ", " + core::trimmedText(current, "FORENAME");
    }

    void groupOf(TableComponent &current, TableComponent *pupils, int yearGroup, int startCode,
                 const std::string &res1, int idx1, std::string &key, std::string &value) {
        const std::string &g = request_.groupField;
        const std::string yg = std::to_string(yearGroup);
        auto registerText = [&](const char *field) {
            return pupils && !pupils->isEmpty() && !pupils->eof() ? core::trimmedText(*pupils, field) : std::string();
        };
        if (g == "PRIOR_ATTAINMENT_FINE") {
            value = res1;
            key = core::padLeft(std::to_string(idx1), 2);
            return;
        }
        if (g == "PRIOR_ATTAINMENT_WHOLE") {
            value = textOf(lists_.ProgressionKs3Results, startCode);
            const int index = value.empty() ? -1 : xref_.endIndex(false, value);
            key = core::padLeft(std::to_string(index), 2);
            return;
        }
        if (g == "LEARN_DIFF") {
            value = core::trimmedText(current, "LEARN_DIFF");
            key = std::to_string(core::listIndexOf(lists_.LearningDifficultyCodes, value));
            return;
        }
        if (g == "KEY_STAGE")
            value = core::YearGroupToKeyStage(lists_.NcYears, yg);
        else if (g == "NC_YEAR")
            value = core::YearGroupToNcYear(lists_.NcYears, yg);
        else if (g == "FSM" || g == "IN_CARE")
            value = core::logicalField(current, g) ? "Yes" : "No";
        else if (g == "SEN_STATUS")
            value = core::listValue(lists_.SenStatusNames, core::trimmedText(current, "SEN_STATUS"));
        else if (g == "SEX") {
            const std::string sex = registerText("SEX");
            value = sex == "F" ? "Girls" : sex == "M" ? "Boys" : "";
        } else if (g == "ETHNICITY" || g == "FIRST_LANG")
            value = registerText(g.c_str());
        else if (premiumGroup_)
            value = current.evaluate(*premiumFilter_).asLogical() ? "Yes" : "No";
        else
            value = core::trimmedText(current, g);
        key = value;
    }

    const CompDataParts &parts_;
    core::TableWriter &out_;
    const core::LookupLists &lists_;
    const CompDataRequest &request_;
    CrossReferences xref_;
    FittedRows fitted_;
    std::unordered_map<std::string, std::vector<SubjectRows>> rowsByCohort_;
    std::unordered_map<int, YearGroupFacts> yearGroups_;
    QuartileRows quartiles_;
    std::vector<SubjectSpec> subjects_;
    PointState start_, end_;
    struct PupilTexts {
        std::string schoolNum, fullName, className, ncYear, learnDiff, otherNeed1, otherNeed2;
    } pupil_;
    bool premiumGroup_ = false;
    std::optional<dbf::expr::Expression> premiumFilter_;
};

// ---- CompData.dbf, written anew ------------------------------------------------------------------

// The build writes CompData.dbf as a new file: its rows in blocks, then the tag its next reader uses
// built from them at once (the others when something first reads them), instead of a post and
// seven tags' upkeep per row. The component is closed meanwhile and opened again as the caller
// had it (exclusively, in its order) on every way out, holding the rows written until then.
class CompDataFile {
    static constexpr std::string_view kBuiltWithTheRows = "GRPGCSENAM";

public:
    explicit CompDataFile(TableComponent &table) : table_(table) {
        if (!table.isOpen() || !table.isExclusive())
            throw dbf::DbfError(dbf::ErrorCode::State,
                                "Table " + table.name() + " cannot be written anew: it is not open for exclusive use");
        // The component opens again in the order it is closed in: that order is built with the
        // rows too, rather than from the file as soon as it opens.
        const std::string reopenedIn = table.order();
        table.close();
        try {
            writer_ = core::newTableFile(table);
            // The comparison results read the rows in record order and leave the table in this
            // order; the reports and lists build the orders they use when they first set them.
            std::vector<std::string_view> now{kBuiltWithTheRows};
            if (!reopenedIn.empty() && !core::equalsAsciiNoCase(reopenedIn, kBuiltWithTheRows)) now.push_back(reopenedIn);
            writer_->buildOnly(now);
        } catch (...) {
            reopen();
            throw;
        }
    }
    ~CompDataFile() {
        try {
            finish();
        } catch (...) {
            // The first error is the one in flight; the component is open again where it can be.
        }
    }
    CompDataFile(const CompDataFile &) = delete;
    CompDataFile &operator=(const CompDataFile &) = delete;

    core::TableWriter &writer() { return *writer_; }

    // Builds the tags and opens the component again; the first error counts.
    void finish() {
        if (!writer_) return;
        std::exception_ptr error;
        try {
            writer_->finish();
        } catch (...) {
            error = std::current_exception();
        }
        writer_.reset();
        try {
            reopen();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        if (error) std::rethrow_exception(error);
    }

private:
    void reopen() {
        if (!table_.isOpen()) table_.open();
    }

    TableComponent &table_;
    std::unique_ptr<core::TableWriter> writer_;
};

}  // namespace

CompDataIssues BuildCompData(const CompDataParts &parts, ui::UserInterface &ui, const ComparisonPoints &points,
                             const CompDataRequest &request) {
    CompDataIssues issues;
    TableComponent &current = parts.pupilData.taMinus0;
    CompDataFile out(parts.temporary.taCompData);
    {
        // The tables the build moves itself: the earlier year tables of both points and the GCSE
        // table, scoped to each pupil; the register, sought per pupil when the grouping needs it.
        std::vector<std::unique_ptr<PositionedTable>> scoped;
        std::vector<TableComponent *> fast{&current};
        for (const ComparisonPoint *p : {&points.start, &points.end}) {
            TableComponent &t = p->table(parts.pupilData);
            if (&t == &current) continue;
            if (std::none_of(scoped.begin(), scoped.end(), [&](const auto &s) { return &s->table() == &t; })) {
                scoped.push_back(std::make_unique<PositionedTable>(t));
                fast.push_back(&t);
            }
        }
        TableComponent &gcse = parts.pupilData.taGcse;
        if (gcse.isOpen()) {
            scoped.push_back(std::make_unique<PositionedTable>(gcse));
            fast.push_back(&gcse);
        }
        Builder builder(parts, points, request, issues, out.writer());
        TableComponent &pupils = parts.pupilData.taPupils;
        std::optional<PositionedTable> register_;
        if (builder.readsRegister()) {
            register_.emplace(pupils);
            fast.push_back(&pupils);
        }
        KeptOrder fittedOrder(parts.fittedPercentiles, "NEEDSUBJYR");
        KeptOrder quartileOrder(parts.lookupTables.taPgQuartiles, "KSSUBJRES");

        // Unwinds in reverse: the progress form closes first, then the tables leave the fast mode
        // and the current-year table goes back to its first record.
        FastMode fastMode(current, fast);
        ui::ProgressScope shown(ui.progress(), {.caption = kProgressCaption, .status = "Analyzing data", .barVisible = true});
        ui.progress().SetProgressPosition(0);

        const std::uint32_t total = current.count();
        std::uint32_t n = 0;
        for (bool on = current.first(); on && !current.eof(); on = current.next()) {
            ++n;
            ui.progress().SetProgressPosition(total ? static_cast<int>(std::uint64_t(n) * 100 / total) : 0);
            const std::string key = core::pupilKey(current.field("PUPIL_ID").asNumber());
            for (const auto &s : scoped) s->table().setScope(key, key);
            if (register_) pupils.seek(key);
            builder.pupil(current, register_ ? &pupils : nullptr);
        }
    }
    out.finish();
    if (!issues.empty()) ui.inform(ui::MessageKind::Warning, compDataIssuesText(issues));
    return issues;
}

std::string compDataIssuesText(const CompDataIssues &issues) {
    std::string text;
    auto list = [](const std::vector<std::string> &items) {
        std::string s;
        for (std::size_t i = 0; i < items.size() && i < 5; ++i) s += "\r    " + items[i];
        if (items.size() > 5) s += "\r    ... and " + std::to_string(items.size() - 5) + " more";
        return s;
    };
    if (!issues.unusableFittedRows.empty())
        text += "These rows of the national percentile data cannot be used (no spread, or two percentile lines "
                "equal); pupils compared against them are shown as out of range:" +
                list(issues.unusableFittedRows);
    if (!issues.missingCrossReferences.empty()) {
        if (!text.empty()) text += "\r\r";
        text += "These progression guidance results are missing from the cross-reference table; they are shown "
                "without a level or index:" +
                list(issues.missingCrossReferences);
    }
    return text;
}

}  // namespace tarlo::analysis
