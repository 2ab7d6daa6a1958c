/*
 * Counts year-ahead targets of the pupils in Years 5 and 8 and turns the counts into a report
 * table. The counting walks the year cursor under a narrowed filter and adds each pupil to the
 * tally of one key stage. The introduction and the table need no database, only the effective year
 * and, for the table, the finished counts.
 */
#include "progress/EoksTargetSummary.h"

#include <cmath>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::progress {

namespace {

constexpr const char *kYearCondition = "(YEAR_GRP=5.OR.YEAR_GRP=8)";

// Puts the cursor's filter back as it was.
class FilterRestore {
public:
    // The filter is remembered on construction, so the object must be made before the filter is
    // changed. The cursor is held by reference and must outlive it.
    explicit FilterRestore(dbf::Cursor &c) : c_(c), previous_(c.filter()) {}
    ~FilterRestore() {
        // An exception leaving a destructor would end the program, so a failure to put the filter
        // back is swallowed.
        try {
            if (previous_.empty())
                c_.clearFilter();
            else
                c_.setFilter(previous_);
        } catch (...) {}
    }
    const std::string &previous() const { return previous_; }

private:
    dbf::Cursor &c_;
    std::string previous_;
};

// Adds one pupil to a key stage. The pupil joins the cohort with or without targets; an average of
// 0 means no target and counts neither as a target nor as a hit.
void count(KeyStageCounts &k, double english, double maths, double threshold) {
    ++k.cohort;
    // A score within rounding of the threshold reaches it.
    const double reach = threshold - 1e-9;
    if (english != 0) {
        ++k.englishTargets;
        if (english >= reach) ++k.englishHits;
    }
    if (maths != 0) {
        ++k.mathsTargets;
        if (maths >= reach) ++k.mathsHits;
    }
}

}  // namespace

EoksCounts countEndOfKeyStageTargets(dbf::Cursor &year, const core::LevelTable &levels,
                                     const core::SubjectTable &subjects) {
    EoksCounts out;
    FilterRestore restore(year);
    // The brackets keep an .OR. in the earlier filter from mixing with the added condition. A
    // filter A.OR.B becomes (A.OR.B).AND.(YEAR_GRP=5.OR.YEAR_GRP=8).
    year.setFilter(restore.previous().empty() ? std::string(kYearCondition)
                                              : "(" + restore.previous() + ").AND." + kYearCondition);
    for (bool on = year.first(); on && !year.eof(); on = year.next()) {
        const dbf::Value g = year.field("YEAR_GRP");
        // A blank group becomes -99, which matches neither key stage.
        const int yearGroup = g.isBlank() ? -99 : static_cast<int>(std::lround(g.asNumber()));
        const auto average = [&](const char *group) {
            return core::AverageAspectScore(levels, subjects, year, core::AspectValueKind::YearAheadTarget, group)
                .average;
        };
        if (yearGroup == 5)
            count(out.ks2, average("LL"), average("MA"), kKeyStage2Threshold);
        else if (yearGroup == 8)
            count(out.ks3, average("LL"), average("MA"), kKeyStage3Threshold);
    }
    return out;
}

std::vector<std::string> eoksIntroduction(core::Year effectiveYear) {
    // The targets look one year ahead: in effective year 2005 the text speaks of Summer 2006.
    const std::string nextYear = (effectiveYear + 1).text();
    return {"This report summarises the targets for Summer " + nextYear +
                " that have been set for pupils who will be at the end of Key Stages 2 and 3 in Summer " + nextYear +
                ", as follows:",
            "  - the cohort for End of Key Stage 2 is pupils currently in Year 5",
            "  - the cohort for End of Key Stage 3 is pupils currently in Year 8", "",
            "Please note that it is not possible to provide summary information for End of Key Stage targets for "
            "Key Stage 4, as these targets are based on target results for individual GCSE examinations, and this "
            "data is not recorded in TARLO."};
}

table::ReportTable eoksTable(const EoksCounts &counts, core::Year effectiveYear) {
    // For effective year 2005 the headings name Summer 2006 for the targets and Autumn 2004 for
    // the cohort.
    const std::string nextYear = (effectiveYear + 1).text(), previousYear = (effectiveYear - 1).text();
    using table::Cell;
    table::ReportTable t;
    t.title = "TARLO End of Key Stage target summary";
    t.columns = {table::Column::text("", 80), table::Column::integer("", 18)};
    t.levels = {table::GroupLevel{.name = "Key stage", .footer = false}};
    for (int keyStage : {2, 3}) {
        const KeyStageCounts &c = keyStage == 2 ? counts.ks2 : counts.ks3;
        const std::string ncYear = keyStage == 2 ? "5" : "8";
        // The level is caption text only. The hits were counted against kKeyStage2Threshold and
        // kKeyStage3Threshold, so a change there needs the same change here.
        const std::string level = keyStage == 2 ? "4" : "5";
        const std::string cohort = "(NC Year " + ncYear + ", Autumn " + previousYear + ")";
        // A share of nobody is "N/A".
        const auto share = [](int hits, int count) {
            // The share is taken of the pupils who have a target, not of the cohort: 2 hits among
            // 3 targets give 200 / 3 = 66. The test for 0 also keeps the division from failing.
            return count == 0 ? Cell::text("N/A") : Cell::integer(hits * 100 / count);
        };
        // A blank line sets each block apart.
        t.addRow(table::TableRow{.kind = table::RowKind::Summary});
        // Each key stage opens its own group, and the endGroup at the foot of the loop must close
        // it before the next begins.
        t.beginGroup("KS" + std::to_string(keyStage),
                     "Targets for Summer " + nextYear + " for End of Key Stage " + std::to_string(keyStage) + ": " +
                         cohort);
        t.addRow({Cell::text("Number of pupils in cohort " + cohort), Cell::integer(c.cohort)});
        t.addRow({Cell::text("Number of pupils in cohort with a target for English"), Cell::integer(c.englishTargets)});
        t.addRow({Cell::text("Number of pupils in cohort with a target for Mathematics"), Cell::integer(c.mathsTargets)});
        t.addRow({Cell::text("Percentage of pupils with a target for English targeted to attain NC Level " + level +
                             " or above"),
                  share(c.englishHits, c.englishTargets)});
        t.addRow({Cell::text("Percentage of pupils with a target for Mathematics targeted to attain NC Level " +
                             level + " or above"),
                  share(c.mathsHits, c.mathsTargets)});
        t.endGroup();
    }
    return t;
}

}  // namespace tarlo::progress
