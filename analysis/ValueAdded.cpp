/*
 * Produces the data of a start-against-end score chart in two independent steps: pairs of fitted
 * percentiles for the two years, then the pupils' own scores gathered into points. The second step
 * walks the current pupil table and seeks each pupil in an earlier year's table where an offset is
 * negative. Along the way it refills the working table with a row per pupil, including those with
 * no usable score, while only pupils scored on both sides reach the points. The pupil table is
 * left on its first row.
 */
#include "analysis/ValueAdded.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/Subjects.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"

namespace tarlo::analysis {

namespace {

// STR(value,5,2): the key the pupils' points are grouped and ordered by.
std::string str52(double v) {
    char text[32];
    // Padding to width 5 makes text order match number order for scores below 100: 9.5 becomes "
    // 9.50" and sorts before "27.00".
    std::snprintf(text, sizeof text, "%5.2f", v);
    return text;
}

void loadPercentiles(const ValueAddedParts &parts, const ValueAddedRequest &r, ValueAdded &out) {
    core::TableComponent &fitted = parts.fittedPercentiles;
    if (!fitted.isOpen()) return;
    fitted.setOrder("NEEDSUBJYR");
    const std::string base = core::padRight(r.basisNeedKey, 5) + core::padRight(r.subjectCode, 10);
    if (!fitted.seek(base + r.startYearKey)) return;
    // The start year's figures are taken before the second seek moves the cursor. The result is
    // touched only once both years are found, so one year alone yields no pairs.
    const core::FittedPercentiles from = core::fittedPercentilesOf(fitted);
    if (!fitted.seek(base + r.endYearKey)) return;
    const core::FittedPercentiles to = core::fittedPercentilesOf(fitted);
    out.percentilesFound = true;
    out.medianPairs = {{from.pct5, to.pct5},
                       {from.pct25, to.pct25},
                       {from.pct50, to.pct50},
                       {from.pct75, to.pct75},
                       {from.pct95, to.pct95}};
}

void loadPupilResults(const ValueAddedParts &parts, const ValueAddedRequest &r, ValueAdded &out) {
    core::TableComponent &m = parts.pupilData.taMinus0;
    core::TableComponent &data = parts.valueAddedData;
    const core::LevelTable &levels = parts.lookups.Levels;
    const core::SubjectTable &subjects = parts.lookups.Subjects;
    const core::SubjectGroupRow *group = subjects.groupByCode(r.subjectCode);
    const core::AspectRow *aspect = nullptr;
    // The loop does not stop at a match, so the last of several matching aspects is used. The
    // aspect matters only when the subject code has no group.
    for (const core::AspectRow &a : subjects.aspects)
        if (core::equalsAsciiNoCase(a.resultField, r.subjectCode)) aspect = &a;
    const std::string scale = group && group->type == core::LevelType::Psd ? "PS" : "NC";

    // The earlier year tables of both sides, sought by pupil.
    struct Side {
        int offset;
        core::TableComponent *table;
        std::string order;
    };
    Side sides[2] = {{r.startOffset, nullptr, {}}, {r.endOffset, nullptr, {}}};
    for (Side &s : sides) {
        // An offset of -2 reads taMinus(2), while 0, 1 and 2 all read the current row, as result,
        // first target and second target. Earlier tables are switched to PUPIL_ID order because
        // the walk seeks them by pupil key.
        s.table = s.offset < 0 ? &parts.pupilData.taMinus(-s.offset) : &m;
        if (s.offset < 0 && s.table->isOpen()) {
            s.order = s.table->order();
            s.table->setOrder("PUPIL_ID");
        }
    }
    struct Point {
        double x, y;
        std::vector<std::pair<std::string, std::string>> pupils;  // key, line
    };
    std::map<std::string, Point> points;
    if (data.isOpen()) data.zap();
    for (bool on = m.first(); on && !m.eof(); on = m.next()) {
        double value[2] = {0, 0};
        std::string text[2];
        const std::string key = core::pupilKey(m.field("PUPIL_ID").asNumber());
        for (int k = 0; k < 2; ++k) {
            const Side &s = sides[k];
            const dbf::Cursor *row = &m;
            if (s.offset < 0) {
                // A pupil absent from the earlier table keeps 0 and an empty text for this side,
                // which still goes into the working table but rules out a point.
                if (!s.table->isOpen() || !s.table->seek(key)) continue;
                row = s.table;
            }
            if (group) {
                const core::AspectValueKind kind = s.offset == 1   ? core::AspectValueKind::CurrentTarget
                                                   : s.offset == 2 ? core::AspectValueKind::YearAheadTarget
                                                                   : core::AspectValueKind::Result;
                const double a = core::AverageAspectScore(levels, subjects, *row, kind, r.subjectCode).average;
                value[k] = core::NearestTableScore(levels, scale, a);
                text[k] = core::ScoreToLevelText(levels, scale, a);
            } else if (aspect) {
                const std::string field = s.offset == 1   ? aspect->targetPrefix + "_T1"
                                          : s.offset == 2 ? aspect->targetPrefix + "_T2"
                                                          : aspect->resultField;
                if (row->fieldIndex(field) < 0) continue;
                const int code = static_cast<int>(row->field(field).asNumber());
                // A code of 0 or less means no score, and the 0 stored here is what the check
                // after the post filters on.
                value[k] = code > 0 ? core::ScoreOfCode(levels, code) : 0;
                text[k] = code > 0 ? core::LevelNameOfCode(levels, code) : std::string();
            }
        }
        const std::string school = core::trimmed(m.field("SCHOOL_NUM").asText());
        const std::string name =
            core::trimmed(m.field("SURNAME").asText()) + ", " + core::trimmed(m.field("FORENAME").asText());
        if (data.isOpen()) {
            data.append();
            namespace V = fields::ValueAddedData;
            core::CursorRecord row(data);
            row.set(V::SCHOOL_NUM, school);
            // The working table's width in characters: a name in any script fits, a long one is cut.
            row.set(V::FULLNAME, core::cutCharacters(name, 50));
            for (const char *f : {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"}) data.setField(f, m.field(f));
            row.set(V::START_VAL, value[0]);
            row.set(V::START_TXT, text[0]);
            row.set(V::END_VAL, value[1]);
            row.set(V::END_TXT, text[1]);
            data.post();
        }
        // The working row is already posted by now, so dataCount can be smaller than the number of
        // rows in that table.
        if (value[0] <= 0 || value[1] <= 0) continue;
        ++out.dataCount;
        // One point per distinct pair, its pupils in school and name order.
        Point &p = points[str52(value[0]) + str52(value[1])];
        p.x = value[0];
        p.y = value[1];
        std::string line = r.schoolNumbers ? school + ", " : std::string();
        line += name + " " + core::DescribePupilNeeds(m) + ": " + text[0] + " to " + text[1];
        // Padding the school to 7 characters keeps the names aligned in the sort key, so pupils
        // sort by school first and by name within it.
        p.pupils.emplace_back(core::padRight(school, 7) + name, std::move(line));
    }
    for (Side &s : sides)
        if (s.offset < 0 && s.table->isOpen()) s.table->setOrder(s.order);
    m.first();
    // The map yields its keys in ascending order, so the points come out by start score and then
    // by end score.
    for (auto &[key, p] : points) {
        // The stable sort leaves pupils with the same school and name in the order of the table
        // walk.
        std::stable_sort(p.pupils.begin(), p.pupils.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        ValueAddedPoint row;
        row.x = p.x;
        row.y = p.y;
        row.count = static_cast<int>(p.pupils.size());
        for (auto &[order, line] : p.pupils) row.pupils.push_back(std::move(line));
        out.points.push_back(std::move(row));
    }
}

}  // namespace

ValueAdded BuildValueAdded(const ValueAddedParts &parts, const ValueAddedRequest &request) {
    ValueAdded out;
    // Missing percentiles do not stop the pupil step, so a result can hold points without median
    // pairs.
    loadPercentiles(parts, request, out);
    loadPupilResults(parts, request, out);
    return out;
}

}  // namespace tarlo::analysis
