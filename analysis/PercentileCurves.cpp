/*
 * Reads the rows a percentile chart plots into plain structs, moving through a percentile table or
 * looking up one pupil across the year tables. The pupil's history starts from the slot 0 record,
 * which fixes the pupil's ID and year group; every other slot is matched against that ID. Results
 * are gathered first and targets after them, because the closing comparison needs both this year's
 * result and the target read last.
 */
#include "analysis/PercentileCurves.h"

#include <algorithm>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::analysis {

// Moves the cursor from its first row to its end and does not put it back, so a caller that needs
// its position must restore it.
std::vector<PercentileYear> readPercentileYears(dbf::Cursor &table, PercentileKind kind) {
    static constexpr const char *raw[5] = {"PCT_5D", "PCT_25D", "PCT_50D", "PCT_75D", "PCT_95D"};
    static constexpr const char *fitted[5] = {"PCT_5", "PCT_25", "PCT_50", "PCT_75", "PCT_95"};
    // Both name arrays run from the lowest percentile to the highest, so index i fills the same
    // place in `score` whichever kind is read.
    const char *const *fields = kind == PercentileKind::Raw ? raw : fitted;
    std::vector<PercentileYear> out;
    for (bool more = table.first(); more && !table.eof(); more = table.next()) {
        PercentileYear y;
        y.year = core::numberField(table, "YEAR");
        for (std::size_t i = 0; i < 5; ++i) y.score[i] = core::numberField(table, fields[i]);
        out.push_back(y);
    }
    return out;
}

PupilPercentileHistory readPupilPercentileHistory(const PupilHistorySources &src, std::string_view subjectCode) {
    PupilPercentileHistory out;
    const core::YearGlobals &years = src.years;
    dbf::Cursor *current0 = src.yearTable ? src.yearTable(0) : nullptr;
    if (!core::onRecord(current0)) return out;
    const dbf::Cursor &t0 = *current0;
    const int g = core::codeField(t0, "YEAR_GRP");
    const std::string nowLabel = years.SystemYear == years.EffectiveYear ? "Now" : years.yearText();

    const core::SubjectGroupRow *group = src.subjects.groupByCode(subjectCode);
    const core::AspectRow *aspect = nullptr;
    // An aspect is sought only when no group has the code. The loop does not stop at a match, so
    // the last aspect with that result field is taken. With neither found, no points are made.
    if (!group)
        for (const core::AspectRow &a : src.subjects.aspects)
            if (a.resultField == subjectCode) aspect = &a;
    const double pupilId = core::numberField(t0, "PUPIL_ID");

    double currentValue = 0;
    int currentCode = 0;
    // Slot 0 is this year and slot i lies i years back; the bound keeps i below the slot count
    // however long the history is.
    for (int i = 0; i <= std::min(years.HistoryYearCount, core::kSlotCount - 1); ++i) {
        dbf::Cursor *t = src.yearTable(i);
        if (!core::onRecord(t) || core::numberField(*t, "PUPIL_ID") != pupilId) continue;
        const std::string label = years.slotYearText(i);
        if (group) {
            const core::AspectScoreSum s =
                core::AverageAspectScore(src.levels, src.subjects, *t, core::AspectValueKind::Result, subjectCode);
            if (i == 0 && s.count > 0) {
                out.current = PupilChartPoint{double(g), s.average, nowLabel};
                currentValue = s.average;
            } else if (s.average > 0) {
                // The x value assumes one year group per year: for a pupil now in year 6, the
                // result from slot 2 is plotted at 4.
                out.earlier.push_back({double(g - i), s.average, label});
            }
        } else if (aspect) {
            const int code = core::codeField(*t, aspect->resultField);
            if (code <= 0) continue;
            const double score = core::ScoreOfCode(src.levels, code);
            if (i == 0) {
                out.current = PupilChartPoint{double(g), score, nowLabel};
                currentCode = code;
                currentValue = score;
            } else {
                out.earlier.push_back({double(g - i), score, label});
            }
        }
    }

    // A subject group compares this year's average with the last target average read (this
    // year's when its targets are on); an aspect compares the codes of the result and the target.
    double lastTarget = 0;
    // Targets are read from the current record alone. For a group the call also overwrites
    // `lastTarget`, even when it returns no point, so the order of the two calls below matters.
    auto target = [&](core::AspectValueKind kind, double x, const std::string &year) -> std::optional<PupilChartPoint> {
        std::optional<PupilChartPoint> p;
        if (group) {
            const core::AspectScoreSum s = core::AverageAspectScore(src.levels, src.subjects, t0, kind, subjectCode);
            if (s.count > 0) p = PupilChartPoint{x, s.average, "Tgt\r" + year};
            lastTarget = s.average;
        } else if (aspect) {
            const int code = core::codeField(t0, core::aspectFieldName(*aspect, kind));
            if (code > 0) p = PupilChartPoint{x, core::ScoreOfCode(src.levels, code), "Tgt\r" + year};
        }
        return p;
    };
    // Must run before the current-year target, whose average then replaces this one in
    // `lastTarget`. The offset puts a year 6 pupil's mark at 7.1.
    if (src.targets.YearAheadTargetsOn)
        out.yearAheadTarget = target(core::AspectValueKind::YearAheadTarget, g + 1.1, years.yearText(1));
    if (src.targets.CurrentTargetsOn)
        out.currentTarget = target(core::AspectValueKind::CurrentTarget, g, years.yearText());
    const int t1Code =
        aspect ? core::codeField(t0, core::aspectFieldName(*aspect, core::AspectValueKind::CurrentTarget)) : 0;
    out.targetAbove = group ? lastTarget > currentValue : t1Code > currentCode;
    return out;
}

}  // namespace tarlo::analysis
