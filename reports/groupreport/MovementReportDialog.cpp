/*
 * Keeps the chosen start and end of the comparison as indexes into the year list and decides
 * whether they can be reported on. Each change of a list is checked at once and may bring a
 * warning, but the choice is stored all the same. The report button therefore runs the checks
 * again before it lets the dialog close.
 */
#include "reports/groupreport/MovementReportDialog.h"

#include "core/ui/UserInterface.h"

namespace tarlo::reports::groupreport {

const char *const kCurrentResultAsStart =
    "When using the current result as the start point for a comparison of progress versus expectations, be aware "
    "that the target progress you are comparing from now until the end of your target year may be the progress the "
    "child is targeted to make over a period significantly longer than one academic year, whereas the expectation "
    "of progress you are measuring against will be the expected progress for a pupil of the current age, category "
    "of need and current attainment level from the end of the current academic year to the end of the selected "
    "target year.\r\rWhen using the current result as your start point, the earlier in the academic year it is, "
    "the more your pupils will appear to be over-achieving.";
const char *const kCurrentResultAsEnd =
    "When using the current result as the end point for a comparison of progress versus expectations, be aware that "
    "the actual progress in the current year may be for a period significantly shorter than a whole academic year, "
    "whereas the expectation of progress you are measuring against will be the expected progress for a pupil of "
    "the current age, category of need and current attainment level from the start year to the end of the current "
    "academic year.\r\rWhen using the current result as your end point, the earlier in the academic year it is, "
    "the more your pupils will appear to be under-achieving.";

MovementReportDialog::MovementReportDialog(ui::UserInterface &ui, std::vector<analysis::YearChoice> years)
    : ui_(ui), years_(std::move(years)) {
    reset();
}

void MovementReportDialog::reset() {
    start_ = end_ = -1;
    plot_ = MovementPlot::ByGroup;
    groupByBand_ = true;
    bandByPercentile_ = true;
    focus_.clear();
}

// The current result is the entry with both offset and slot 0; an index of -1 or past the list is
// simply not it.
bool MovementReportDialog::isCurrentResult(int index) const {
    if (index < 0 || index >= static_cast<int>(years_.size())) return false;
    const analysis::YearChoice &c = years_[static_cast<std::size_t>(index)];
    return c.offset == 0 && c.slot == 0;
}

// Both years must be chosen before this is called: with both at -1 it would answer that the years
// are the same. The order test compares list positions, so it relies on the list running from
// earlier to later points.
const char *MovementReportDialog::refusal() const {
    if (start_ == end_) return kMovementSameYears;
    if (start_ > end_) return kMovementStartAfterEnd;
    const analysis::ComparisonPoints p = points();
    // Different entries in the right order can still be refused here, when the start has offset 0
    // and the end offset 1.
    if (p.start.offset == 0 && p.end.offset == 1) return kMovementSameAcademicYear;
    return nullptr;
}

void MovementReportDialog::warn(const std::string &text) {
    ui_.inform(ui::MessageKind::Warning, text, kMovementReportHelpContext);
}

void MovementReportDialog::YearComboChange(bool startList, int index) {
    // An index past the list counts as no choice, which keeps the later lookups in years_ within
    // range.
    if (index >= static_cast<int>(years_.size())) index = -1;
    (startList ? start_ : end_) = index;
    focus_.clear();
    // The pair can be judged only when both ends are chosen. A refusal returns early, so the
    // caution about the current result does not follow it.
    if (start_ >= 0 && end_ >= 0) {
        if (const char *r = refusal()) {
            warn(r);
            focus_ = startList ? "cbStartYear" : "cbEndYear";
            return;
        }
    }
    if (isCurrentResult(index)) {
        warn(startList ? kCurrentResultAsStart : kCurrentResultAsEnd);
        focus_ = startList ? "cbStartYear" : "cbEndYear";
    }
}

// A missing year is tested before refusal(), which needs both. The focus goes to the start list
// except when the end year is the missing one. The cautions about the current result are not
// repeated here, as they do not block the report.
bool MovementReportDialog::bbReportClick() {
    focus_.clear();
    const char *r = nullptr;
    std::string focus = "cbStartYear";
    if (start_ < 0)
        r = kMovementNoStartYear;
    else if (end_ < 0) {
        r = kMovementNoEndYear;
        focus = "cbEndYear";
    } else
        r = refusal();
    if (!r) return true;
    warn(r);
    focus_ = focus;
    return false;
}

std::string MovementReportDialog::startText() const {
    return start_ >= 0 ? years_[static_cast<std::size_t>(start_)].text : std::string();
}
std::string MovementReportDialog::endText() const {
    return end_ >= 0 ? years_[static_cast<std::size_t>(end_)].text : std::string();
}

// An end without a choice keeps the default value of its comparison point.
analysis::ComparisonPoints MovementReportDialog::points() const {
    analysis::ComparisonPoints p;
    if (start_ >= 0) p.start = analysis::comparisonPointOf(years_[static_cast<std::size_t>(start_)]);
    if (end_ >= 0) p.end = analysis::comparisonPointOf(years_[static_cast<std::size_t>(end_)]);
    return p;
}

}  // namespace tarlo::reports::groupreport
