#include "reports/defs/BasicRepTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/base/Year.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

bool nameIn(std::string_view v, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (v == n) return true;
    return false;
}

bool schoolLines(const BasicRepRequest &r) { return r.context == "ExportHq" || r.context == "ExportAnon"; }

// The levels in use, outermost first.
struct Levels {
    bool pages = false, inline_ = false, selection = false;
};
Levels levelsOf(const BasicRepRequest &r) {
    return {basicRepPagesPerGroup(r), !r.groupField.empty() && !r.pageBreakPerGroup, r.includesUnselected};
}

}  // namespace

bool basicRepPagesPerGroup(const BasicRepRequest &r) {
    return r.groupBySex || (r.pageBreakPerGroup && !r.groupField.empty());
}

std::string basicRepPageKey(const BasicRepRequest &r, const BasicRepPupil &p) {
    std::string key = r.groupBySex ? p.sex : std::string();
    if (r.pageBreakPerGroup && !r.groupField.empty()) key += "\x1f" + p.groupKey;
    return key;
}

void addGroupedPupils(ReportTable &t, const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils,
                      const std::function<void(ReportTable &, const BasicRepPupil &)> &rowsOf,
                      const std::function<void(ReportTable &, const BasicRepPupil &last)> &unitEnded) {
    const Levels use = levelsOf(r);
    t.levels.clear();
    if (use.pages)
        t.levels.push_back({.name = r.groupBySex ? "Sex" : "Group", .newPage = true, .restartPageNumbers = true,
                            .footer = false});
    if (use.inline_) t.levels.push_back({.name = "Group", .footer = false});
    if (use.selection) t.levels.push_back({.name = "Selected", .footer = false});

    // The keys of the open groups, by level; a change closes that group and those inside it.
    std::vector<std::optional<std::string>> open(t.levels.size());
    std::optional<std::string> school;
    const BasicRepPupil *last = nullptr;
    auto unitOf = [&r](const BasicRepPupil &p) { return (r.groupBySex ? p.sex : std::string()) + "\x1f" + p.groupKey; };
    for (const BasicRepPupil &p : pupils) {
        if (unitEnded && last && unitOf(*last) != unitOf(p)) unitEnded(t, *last);
        std::vector<std::pair<std::string, std::string>> keys;  // key, caption
        if (use.pages) {
            const std::string heading = r.pageBreakPerGroup ? p.groupHeading : std::string();
            keys.push_back({basicRepPageKey(r, p), basicRepGroupName(r, p.sex, heading)});
        }
        if (use.inline_) keys.push_back({p.groupKey, p.groupHeading});
        if (use.selection)
            keys.push_back({p.selected ? "T" : "F", p.selected ? "Pupils selected for TARLO assessment"
                                                               : "Pupils not selected for TARLO assessment"});
        std::size_t from = 0;
        while (from < keys.size() && open[from] == keys[from].first) ++from;
        for (std::size_t level = keys.size(); level > from; --level)
            if (open[level - 1]) {
                t.endGroup();
                open[level - 1].reset();
            }
        for (std::size_t level = from; level < keys.size(); ++level) {
            // A caption left empty still heads its group (the table shows the key otherwise).
            t.beginGroup(keys[level].first, keys[level].second.empty() ? " " : keys[level].second);
            open[level] = keys[level].first;
        }
        // The LA's exports name the school over its pupils.
        if (schoolLines(r) && p.schoolNumber != school) {
            school = p.schoolNumber;
            TableRow line;
            line.kind = RowKind::Summary;
            line.cells = {Cell::text("DfE " + p.schoolNumber).bold().spanning(int(std::max<std::size_t>(1, t.columns.size())))};
            t.addRow(std::move(line));
        }
        rowsOf(t, p);
        last = &p;
    }
    if (unitEnded && last) unitEnded(t, *last);
    t.finish();
}

ReportTable basicDataTable(const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils,
                           const BasicDataLayout &layout, std::vector<BasicDataColumn> *columnsOf) {
    ReportTable t;
    std::vector<BasicDataColumn> meaning;
    auto add = [&](BasicDataColumn c, Column col) {
        meaning.push_back(c);
        t.columns.push_back(std::move(col));
    };
    auto narrow = [](std::string heading, double width) { return Column::text(std::move(heading), width); };
    const bool premium = layout.premiumTypes > 0;
    if (!premium) {
        add(bdName, narrow("Name", 130));
        add(bdNcYear, narrow("NC Year", 30));
        add(bdClass, narrow("Class", 42));
        add(bdAdno, narrow("AdNo", 40));
        add(bdSex, narrow("Sex", 22));
        add(bdDob, Column::date("Date of birth", 52));
        add(bdSen, narrow("SEN Status", 30));
        add(bdPlascNeed1, narrow("PLASC Need 1", 34));
        add(bdPlascNeed2, narrow("PLASC Need 2", 34));
        add(bdPlascNeed3, narrow("PLASC Need 3", 34));
        add(bdFirstLang, narrow("First Lang", 34));
        add(bdFsm, narrow("FSM?", 28));
        add(bdInCare, narrow("In LA Care?", 34));
        add(bdEthnicity, narrow("Ethnicity", 44));
        if (layout.needs) {
            add(bdLearnDiff, narrow("TARLO Degree of Learning Difficulty", 66));
            add(bdOtherNeed1, narrow("TARLO Other Need 1", 50));
            add(bdOtherNeed2, narrow("TARLO Other Need 2", 50));
        }
        add(bdDoa, Column::date("Date of arrival", 54));
        add(bdDol, Column::date("Date of leaving", 54));
    } else {
        add(bdName, narrow("Name", 140));
        add(bdNcYear, narrow("NC Year", 30));
        add(bdClass, narrow("Class", 42));
        add(bdAdno, narrow("AdNo", 40));
        add(bdSex, narrow("Sex", 22));
        add(bdDob, Column::date("Date of birth", 54));
        add(bdDoa, Column::date("Date of arrival", 54));
        add(bdDol, Column::date("Date of leaving", 54));
        add(bdSen, narrow("SEN Status", 30));
        const char *ticks[] = {"Deprivation", "Service child", "Looked after", "Adopted from care"};
        add(bdFsm, narrow("Free School Meals?", 30));
        add(bdInCare, narrow("In LA Care", 30));
        const BasicDataColumn kinds[] = {bdPremium1, bdPremium2, bdPremium3, bdPremium4};
        for (int i = 0; i < std::min(layout.premiumTypes, 4); ++i) add(kinds[i], narrow(ticks[i], 30));
        add(bdEthnicity, narrow("Ethnicity", 34));
        add(bdFirstLang, narrow("First language", 30));
        add(bdPlascNeed1, narrow("PLASC Need 1", 30));
        add(bdPlascNeed2, narrow("PLASC Need 2", 30));
        add(bdPlascNeed3, narrow("PLASC Need 3", 30));
        add(bdLearnDiff, narrow("TARLO Degree of\nLearning Difficulty", 34));
        add(bdOtherNeed1, narrow("TARLO Other\nNeed1", 34));
        add(bdOtherNeed2, narrow("TARLO Other\nNeed2", 34));
    }
    for (Column &c : t.columns)
        if (c.type == CellType::Text) c.wrap = false;
    t.columns[0].wrap = true;  // a long name wraps between words and its row grows

    auto valueOf = [&](BasicDataColumn c, const BasicRepPupil &p) -> Cell {
        auto text = [](const std::string &s) { return s.empty() ? Cell() : Cell::text(s); };
        auto tick = [&](bool on) { return on ? Cell::text(premium ? kBasicRepTick : "Yes") : Cell(); };
        switch (c) {
        case bdName: return text(p.fullname);
        case bdNcYear: return text(p.ncYear);
        case bdClass: return text(p.cls);
        case bdAdno: return text(p.adno);
        case bdSex: return text(p.sexCode);
        case bdDob: return Cell::date(p.dob);
        case bdSen: return text(p.sen);
        case bdPlascNeed1: return text(p.plascNeeds[0]);
        case bdPlascNeed2: return text(p.plascNeeds[1]);
        case bdPlascNeed3: return text(p.plascNeeds[2]);
        case bdFirstLang: return text(p.firstLanguage);
        case bdFsm: return tick(p.freeSchoolMeals);
        case bdInCare: return tick(p.inCare);
        case bdEthnicity: return text(p.ethnicity);
        case bdLearnDiff: return text(p.learnDiff);
        case bdOtherNeed1: return text(p.otherNeed1);
        case bdOtherNeed2: return text(p.otherNeed2);
        case bdDoa: return p.arrivalUnknown ? Cell::text("Unknown") : Cell::date(p.doa);
        case bdDol: return Cell::date(p.dol);
        case bdPremium1: return tick(p.premium[0]);
        case bdPremium2: return tick(p.premium[1]);
        case bdPremium3: return tick(p.premium[2]);
        case bdPremium4: return tick(p.premium[3]);
        }
        return {};
    };
    addGroupedPupils(t, r, pupils, [&](ReportTable &table, const BasicRepPupil &p) {
        std::vector<Cell> cells;
        for (BasicDataColumn c : meaning) {
            Cell cell = valueOf(c, p);
            cell.style.italic = layout.italics && (c != bdClass || layout.classInItalics);
            cells.push_back(std::move(cell));
        }
        table.addRow(std::move(cells));
    });
    if (columnsOf) *columnsOf = std::move(meaning);
    return t;
}

// ---- the P-level layouts

namespace {

// Whether the target row of a kind (1 current-year, 2 year-ahead) prints under the pupil.
bool targetRowPrints(const BasicRepRequest &r, const PLevelLayout &layout, const BasicRepPupil &p, int kind) {
    const std::string &n = r.name;
    const bool own = kind == 1 ? r.currentTargetsOn : r.yearAheadTargetsOn;
    const bool ownStamp = kind == 1 ? layout.autoTargets1 : layout.autoTargets2;
    const bool otherStamp = kind == 1 ? layout.autoTargets2 : layout.autoTargets1;
    const auto manual = [](const core::PerAspect<bool> &flags) {
        return std::none_of(flags.begin(), flags.end(), [](bool f) { return f; });
    };
    const bool ownManual = manual(kind == 1 ? p.aspects.autoTarget1 : p.aspects.autoTarget2);
    const bool otherManual = manual(kind == 1 ? p.aspects.autoTarget2 : p.aspects.autoTarget1);
    return (own && nameIn(n, {"ClassList", "DataReport"})) ||
           (n == "UnverifiedTargets" &&
            ((own && ownStamp && !ownManual) || (r.currentTargetsOn && r.yearAheadTargetsOn && otherStamp && !otherManual))) ||
           (own && r.exportTargets && nameIn(n, {"ExportReport", "RestoreReport"}));
}

}  // namespace

bool pLevelRowPrints(const BasicRepRequest &r, const PLevelLayout &layout, const BasicRepPupil &p) {
    const std::string &n = r.name;
    const BasicRepAspects &a = p.aspects;
    if (n == "UnverifiedTargets") {
        const auto any = [](const core::PerAspect<bool> &flags) {
            return std::any_of(flags.begin(), flags.end(), [](bool f) { return f; });
        };
        return (r.currentTargetsOn && layout.autoTargets1 && any(a.autoTarget1)) ||
               (r.yearAheadTargetsOn && layout.autoTargets2 && any(a.autoTarget2));
    }
    if (!isErrorListName(n)) return true;
    // The checks read the year table's record of the pupil.
    if (!a.inYearTable) return false;
    const std::size_t kind = std::size_t(errorListKind(n));
    return n.rfind("Invalid", 0) == 0 ? !a.yearValid[kind] : !a.yearComplete[kind];
}

ReportTable pLevelTable(const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils, const PLevelLayout &layout,
                        std::vector<std::size_t> *keptTogether) {
    ReportTable t;
    t.columns = {Column::text("Name", 150), Column::text("Class", 44, false), Column::text("NC Year", 26, false),
                 Column::text("SEN Status", 16, false), Column::text("Learn diff", 26, false),
                 Column::text("Other need 1", 26, false), Column::text("Other need 2", 26, false)};
    for (const std::string &h : layout.aspectHeadings) {
        Column c = Column::text(h, 27.5, false);
        c.alignment = Align::Center;
        t.columns.push_back(std::move(c));
    }
    const std::size_t aspects = std::min<std::size_t>(layout.aspectHeadings.size(), core::kAspectCount);
    const std::string &n = r.name;

    auto level = [&](int code) -> Cell {
        if (code == 0) return {};
        const std::string name = layout.levelName(code);
        return name.empty() ? Cell() : Cell::level(code, name);
    };
    // The change from one code to another in points, signed; empty unless both are there.
    auto progress = [&](int from, int to) -> Cell {
        if (from <= 0 || to <= 0) return {};
        return Cell::decimal(layout.score(to) - layout.score(from), 2).withSign();
    };
    auto aspectCell = [&](const BasicRepPupil &p, std::size_t k) -> Cell {
        const BasicRepAspects &a = p.aspects;
        const int res = a.result[k], t1 = a.target1[k], t2 = a.target2[k], last = a.lastResult[k];
        if (nameIn(n, {"ClassList", "UnverifiedTargets", "ExportReport", "RestoreReport", "BaselineResults",
                        "CurrentRankingReport"}))
            return level(res);
        if (n == "DataReport") return a.inYearTable ? level(a.yearCode[0][k]) : Cell();
        if (n == "TargetProgressReport") {
            const std::optional<TargetProgressKind> &kind = r.targetKind;
            if (kind == TargetProgressKind::LastYearResultToThisYearTarget) return progress(last, t1);
            if (kind == TargetProgressKind::CurrentResultToThisYearTarget) return progress(res, t1);
            if (kind == TargetProgressKind::ThisYearTargetToNextYearTarget) return progress(t1, t2);
            if (kind == TargetProgressKind::CurrentResultToNextYearTarget) return progress(res, t2);
            return {};
        }
        auto score = [&](int c) { return layout.score(c); };
        if (n == "NegativeMovement") return res < last ? progress(last, res) : Cell();
        if (n == "PositiveMovement") return score(res) >= score(last) + 3.0 ? progress(last, res) : Cell();
        if (n == "NegativeTargetThisYear") return t1 < last ? progress(last, t1) : Cell();
        if (n == "PositiveTargetThisYear") return score(t1) >= score(last) + 3.0 ? progress(last, t1) : Cell();
        if (n == "NegativeTargetYearPlus2") return t2 < t1 ? progress(t1, t2) : Cell();
        if (n == "PositiveTargetYearPlus2") return score(t2) >= score(t1) + 3.0 ? progress(t1, t2) : Cell();
        if (isErrorListName(n)) {
            if (!a.inYearTable) return {};
            const std::size_t kind = std::size_t(errorListKind(n));
            if (n.rfind("Incomplete", 0) == 0) return a.yearCode[kind][k] == 0 ? Cell::text("***") : Cell();
            const std::string &stored = a.yearStored[kind][k];
            return !a.yearCodeValid[kind][k] && !stored.empty() ? Cell::text(stored) : Cell();
        }
        if (n == "95thPercentileReport" || n == "5thPercentileReport") {
            const auto &row = a.percentiles[k];
            if (!row) return {};
            const double s = score(res);
            if (n == "95thPercentileReport") return s > row->second ? level(res) : Cell();
            return s < row->first ? level(res) : Cell();
        }
        return {};
    };

    std::vector<BasicRepPupil> printed;
    for (const BasicRepPupil &p : pupils)
        if (pLevelRowPrints(r, layout, p)) printed.push_back(p);
    std::vector<std::size_t> kept;
    const core::Year baseYear = n == "DataReport" ? r.dataYear : r.effectiveYear;
    const std::string targetYears[2] = {baseYear.text(), (baseYear + 1).text()};
    addGroupedPupils(t, r, printed, [&](ReportTable &table, const BasicRepPupil &p) {
        kept.resize(table.rows().size(), 1);
        const std::size_t first = table.rows().size();
        auto styled = [](Cell c, bool italic) {
            c.style.italic = italic;
            return c;
        };
        auto text = [](const std::string &s) { return s.empty() ? Cell() : Cell::text(s); };
        std::vector<Cell> cells = {styled(text(p.listName), layout.italics),
                                   styled(text(p.cls), layout.classInItalics),
                                   styled(text(p.ncYear), layout.italics),
                                   styled(text(p.provision), layout.italics),
                                   text(p.learnDiff),
                                   text(p.otherNeed1),
                                   text(p.otherNeed2)};
        for (std::size_t k = 0; k < aspects; ++k) cells.push_back(aspectCell(p, k));
        table.addRow(std::move(cells));
        for (int kind = 1; kind <= 2; ++kind) {
            if (!targetRowPrints(r, layout, p, kind)) continue;
            const BasicRepAspects &a = p.aspects;
            // DataReport reads its year's table; the flags are those of the current year's pupils.
            const bool fromYear = n == "DataReport";
            const bool flagsApply = !fromYear || a.autoTargetsLooked;
            const core::PerAspect<bool> &flags = kind == 1 ? a.autoTarget1 : a.autoTarget2;
            // The caption stands across the pupil's own columns, clear of the names.
            std::vector<Cell> row(plFirstAspect);
            row[plClass] = Cell::text("Targets for Summer " + targetYears[kind - 1]).spanning(plFirstAspect - plClass);
            for (std::size_t k = 0; k < aspects; ++k) {
                const int code = fromYear ? (a.inYearTable ? a.yearCode[std::size_t(kind)][k] : 0)
                                          : (kind == 1 ? a.target1[k] : a.target2[k]);
                Cell c = level(code).coloured(kind == 1 ? kTargetMaroon : kYearAheadNavy);
                if (flags[k] && flagsApply && !c.isEmpty()) {
                    if (n == "ExportReport") {
                        c = Cell();  // unverified targets are not exported
                    } else {
                        c = c.coloured(kRed).bold();
                        c.style.underline = true;
                    }
                }
                row.push_back(std::move(c));
            }
            table.addRow(std::move(row));
        }
        kept.resize(table.rows().size(), 1);
        kept[first] = table.rows().size() - first;
    });
    kept.resize(t.rows().size(), 1);
    if (keptTogether) *keptTogether = std::move(kept);
    return t;
}

// ---- the target analyses

namespace {

// The aspects and headings of a subject group of the analysis of one group's aspects.
struct TargetColumns {
    int first = 0;
    std::vector<const char *> headings;
};
TargetColumns targetColumnsOf(std::string_view code) {
    if (code == "LL") return {0, {"Reading", "Writing", "Speaking", "Listening"}};
    if (code == "MA") return {4, {"Number", "Using", "Shape", "Data"}};
    if (code == "SCI") return {8, {"Sci enqry", "Life procs", "Materials", "Phys procs"}};
    if (code == "FOUND1") return {12, {"Art & design", "Citizenship", "Design & technology", "Geography", "History"}};
    if (code == "FOUND2") return {17, {"Computing", "Modern foreign lang", "Music", "Physical education"}};
    if (code == "OTHER") return {21, {"PSHE", "Religious education"}};
    if (code == "PS") return {23, {"Interacting", "Independent", "Attention"}};
    return {};
}

const char *const kSubjectHeadings[7] = {"Language and Literacy", "Mathematics", "Science", "Core subjects",
                                         "Foundation subjects", "Personal and Social Development", "Overall"};

// How a pupil's result compares with its target in one column.
enum class Outcome { None, Achieving, Exceeding, NotMeeting };

}  // namespace

ReportTable targetTable(const BasicRepRequest &r, const std::vector<BasicRepPupil> &pupils, const TargetLayout &layout,
                        std::vector<std::string> *subjectsOf) {
    const bool groups = r.name == "SubjectTargetReport";
    const TargetColumns aspects = targetColumnsOf(r.parameter);
    const std::size_t subjects = groups ? 7 : aspects.headings.size();
    ReportTable t;
    // The needs' columns are as wide as the widest code ("SEMH", "PMLD") needs; the name wraps.
    t.columns = {Column::text("Name", 126), Column::text("Class", 38, false), Column::text("NC Year", 26, false),
                 Column::text("Learn diff", 26, false), Column::text("Other need 1", 26, false),
                 Column::text("Other need 2", 26, false)};
    const std::size_t pupilColumns = t.columns.size();
    const std::string last = (r.effectiveYear - 1).text(), now = r.effectiveYear.text();
    std::vector<std::string> captions;
    for (std::size_t k = 0; k < subjects; ++k) {
        captions.push_back(groups ? kSubjectHeadings[k] : aspects.headings[k]);
        for (const std::string &h : {"Actual " + last, "Target " + now, "Actual " + now, std::string("Tgt met?")}) {
            Column c = Column::text(h, 0, false);
            c.alignment = Align::Center;
            t.columns.push_back(std::move(c));
        }
    }
    // The subject columns share the width the pupil's columns leave on a landscape page.
    double fixed = 0;
    for (std::size_t c = 0; c < pupilColumns; ++c) fixed += t.columns[c].width;
    // Five columns' room for one group's aspects (two to five of them), seven for the groups.
    const double sub = std::max(0.0, layout.width - fixed) / double(groups ? 7 : 5) / kTargetSubColumns;
    for (std::size_t c = tgFirstSubject; c < t.columns.size(); ++c) t.columns[c].width = sub;

    // The counts of the unit of pupils being listed, by subject column.
    std::vector<std::array<int, 3>> counts(subjects, std::array<int, 3>{});
    auto outcomeCells = [&](Outcome o, Cell progress) -> Cell {
        switch (o) {
        case Outcome::None: return {};
        case Outcome::Achieving: return Cell::text(kBasicRepTick);
        case Outcome::Exceeding: return progress.coloured(kGreen);
        case Outcome::NotMeeting: return progress.coloured(kRed);
        }
        return {};
    };
    auto level = [&](int code) -> Cell {
        if (code == 0) return {};
        const std::string name = layout.levelName(code);
        return name.empty() ? Cell() : Cell::level(code, name);
    };
    auto text = [](const std::string &s) { return s.empty() ? Cell() : Cell::text(s); };
    auto styled = [](Cell c, bool italic) {
        c.style.italic = italic;
        return c;
    };
    addGroupedPupils(
        t, r, pupils,
        [&](ReportTable &table, const BasicRepPupil &p) {
            std::vector<Cell> cells = {styled(text(p.fullname), layout.italics), styled(text(p.cls), layout.classInItalics),
                                       styled(text(p.ncYear), layout.italics), text(p.learnDiff), text(p.otherNeed1),
                                       text(p.otherNeed2)};
            for (std::size_t k = 0; k < subjects; ++k) {
                Outcome o = Outcome::None;
                Cell progress;
                if (groups) {
                    const std::string scale = k == 5 ? "PS" : "NC";
                    const BasicRepAverage a0 = p.subjects.lastResult[k], tg = p.subjects.target[k], a = p.subjects.result[k];
                    cells.push_back(text(layout.levelOfScore(scale, a0.average)));
                    cells.push_back(text(layout.levelOfScore(scale, tg.average)));
                    cells.push_back(text(layout.levelOfScore(scale, a.average)));
                    if (a.count > 0 && tg.average != 0) {
                        if (std::abs(a.average - tg.average) < 0.01) {
                            o = Outcome::Achieving;
                        } else {
                            o = a.average > tg.average ? Outcome::Exceeding : Outcome::NotMeeting;
                            // Averages of scores above 0; an average of -1 (out of range) says so.
                            progress = a.average > 0 && tg.average > 0 ? Cell::decimal(a.average - tg.average, 2).withSign()
                                       : a.average == -1 || tg.average == -1 ? Cell::text("OOR")
                                                                             : Cell();
                        }
                    }
                } else {
                    const std::size_t aspect = std::size_t(aspects.first) + k;
                    const int res = p.aspects.result[aspect], t1 = p.aspects.target1[aspect];
                    cells.push_back(level(p.aspects.lastResult[aspect]));
                    cells.push_back(level(t1));
                    cells.push_back(level(res));
                    if (res != 0 && t1 != 0) {
                        const double rs = layout.score(res), ts = layout.score(t1);
                        // A result scoring the same as its target achieves it, whichever code it has.
                        if (res == t1 || std::abs(rs - ts) < 0.005) {
                            o = Outcome::Achieving;
                        } else {
                            o = ts > rs ? Outcome::NotMeeting : Outcome::Exceeding;
                            progress = Cell::decimal(rs - ts, 2).withSign();
                        }
                    }
                }
                if (o != Outcome::None) ++counts[k][o == Outcome::Achieving ? 0 : o == Outcome::Exceeding ? 1 : 2];
                cells.push_back(outcomeCells(o, progress));
            }
            table.addRow(std::move(cells));
        },
        [&](ReportTable &table, const BasicRepPupil &lastPupil) {
            TableRow caption;
            caption.kind = RowKind::Summary;
            caption.cells = {Cell::text(r.groupField.empty() ? std::string("Summary:")
                                                             : "Summary for " + lastPupil.groupHeading + ":")
                                 .bold()
                                 .spanning(tgFirstSubject)};
            table.addRow(std::move(caption));
            const char *words[3] = {"Achieving target:", "Exceeding target:", "Not meeting target:"};
            for (std::size_t line = 0; line < 3; ++line) {
                TableRow row;
                row.kind = RowKind::Summary;
                row.cells.resize(t.columns.size());
                for (std::size_t k = 0; k < subjects; ++k) {
                    const std::size_t first = tgFirstSubject + k * kTargetSubColumns;
                    const int total = counts[k][0] + counts[k][1] + counts[k][2];
                    row.cells[first] = Cell::text(words[line]).spanning(kTargetSubColumns - 1);
                    // Nothing where nobody counts.
                    if (total > 0 && counts[k][line] > 0)
                        row.cells[first + kTargetSubColumns - 1] = Cell::percentage(counts[k][line] * 100.0 / total, 0);
                }
                table.addRow(std::move(row));
            }
            counts.assign(subjects, std::array<int, 3>{});
        });
    if (subjectsOf) *subjectsOf = std::move(captions);
    return t;
}

}  // namespace tarlo::reports
