/*
 * Turns box selections into a choice the graph can be drawn from. Every selection updates its
 * index and the matching part of choice_, and settle() then decides whether to draw, stay silent
 * or warn. Choosing an NC year has the widest effect: it rebuilds the start and end points, looks
 * up the classes and refills choice_ from all the indexes. Start and end indexes refer to the
 * current yearItems_, so they are reset whenever that list is cleared, while the remembered years
 * survive to find the points again.
 */
#include "analysis/ValueAddedOptions.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tarlo::analysis {

namespace {

int positionOf(const std::vector<std::string> &list, const std::string &value) {
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

constexpr const char *kCurrentStartCaution =
    "When using the current result as the start point for a comparison of progress versus expectations, be aware "
    "that the target progress you are comparing from now until the end of your target year may be the progress the "
    "child is targeted to make over a period significantly longer than one academic year, whereas the expectation "
    "of progress you are measuring against will be the expected progress for a pupil of the current age, category "
    "of need and current attainment level from the end of the current academic year to the end of the selected "
    "target year.\r\rWhen using the current result as your start point, the earlier in the academic year it is, the "
    "more your pupils will appear to be over-achieving.";
constexpr const char *kCurrentEndCaution =
    "When using the current result as the end point for a comparison of progress versus expectations, be aware that "
    "the actual progress in the current year may be for a period significantly shorter than a whole academic year, "
    "whereas the expectation of progress you are measuring against will be the expected progress for a pupil of the "
    "current age, category of need and current attainment level from the start year to the end of the current "
    "academic year.\r\rWhen using the current result as your end point, the earlier in the academic year it is, the "
    "more your pupils will appear to be under-achieving.";

}  // namespace

// chooseNcYear() has to come last because it copies the basis need, subject and class into choice_
// from the indexes and lists set before it. Its returned step can be dropped: with no start or end
// point yet, settle() has nothing to report.
ValueAddedOptions::ValueAddedOptions(ValueAddedSources sources) : sources_(std::move(sources)) {
    subjectIndex_ = sources_.subjects.empty() ? -1 : 0;
    if (sources_.basisNeedSetting != 0 && !sources_.basisNeedChoices.empty()) {
        basisNeeds_ = sources_.basisNeedChoices;
        // With a single choice there is no second one to start on, so the index falls back to 0.
        basisNeedIndex_ = basisNeeds_.size() > 1 ? 1 : 0;
    } else {
        basisNeeds_ = {"Ignore"};
        basisNeedIndex_ = 0;
    }
    filters_ = {"No additional filter"};
    if (sources_.school) filters_.push_back("Class equals");
    chooseNcYear(sources_.schoolNcYears.empty() ? -1 : 0);
}

// An index outside the list, such as the -1 of an empty box, gives an empty string, which
// ValueAddedChoice::complete() reads as not chosen. This lets the choose methods store an index
// unchecked.
std::string ValueAddedOptions::itemOf(const std::vector<std::string> &items, int index) const {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)]
                                                                 : std::string();
}

// Items are added in time order: past results from the oldest, the current result, then the
// targets. yearRefusal() compares indexes and the offsets below are counted from positions, so
// both depend on this order.
void ValueAddedOptions::buildYearItems() {
    yearItems_.clear();
    const core::YearGlobals &y = sources_.years;
    const std::vector<std::string> &list = sources_.ncYearList;
    const std::vector<std::string> &school = sources_.schoolNcYears;
    const int a = positionOf(list, itemOf(school, ncYearIndex_));
    // The school's last NC year is its oldest, and sets how far ahead targets can be offered.
    const int b = school.empty() ? -1 : positionOf(list, school.back());
    auto nc = [&list](int i) {
        return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : std::string();
    };
    const int current = y.EffectiveYear;
    // An unknown effective year stays 0 instead of becoming year 1.
    const int next = current == 0 ? 0 : current + 1;
    for (int i = y.HistoryYearCount - 1; i >= 0; --i) {
        // Skips years before the cohort's first place in the NC list. With a = 2 only i = 1 and i
        // = 0 remain, labelled with list entries 0 and 1.
        if (i >= a) continue;
        const int year = y.hasSlot(i + 1) ? current - (i + 1) : 0;
        yearItems_.push_back({"Summer " + y.slotYearText(i + 1) + " (" + nc(a - i - 1) + ") - Result", year});
    }
    if (a >= 0) yearItems_.push_back({"Current " + y.yearText() + " (" + nc(a) + ") - Result", current});
    // A target needs an older NC year in the school to lead into, and the year-ahead target needs
    // two. If the school ends at Y06, a Y05 cohort is offered the current-year target only, and a
    // Y04 cohort can have both.
    if (sources_.currentTargetsOn && a < b)
        yearItems_.push_back({"Summer " + y.yearText() + " (" + nc(a) + ") - Target", current});
    if (sources_.yearAheadTargetsOn && a < b - 1)
        yearItems_.push_back({"Summer " + y.yearText(1) + " (" + nc(a + 1) + ") - Target", next});
    // The engine's offset of each item: its distance from the current result, a year-ahead target
    // counting 2 even when the current-year target is not offered.
    if (yearItems_.empty()) return;
    const int first = yearItems_.front().year;
    for (std::size_t i = 0; i < yearItems_.size(); ++i) {
        // With an effective year of 2010 and a first item of 2007, positions 0 to 3 give -3 to 0
        // and a current-year target at position 4 gives 1. If only the year-ahead target is
        // offered it takes position 4, and the next line raises its 1 to 2.
        int offset = static_cast<int>(i) - (y.EffectiveYear - first);
        if (offset > 0 && sources_.yearAheadTargetsOn && !sources_.currentTargetsOn) ++offset;
        yearItems_[i].offset = offset;
    }
}

// Selects the first class when the class filter is on, otherwise none. It leaves choice_ alone, so
// the caller must copy the class into choice_.cls afterwards.
void ValueAddedOptions::classesChanged() {
    classIndex_ = filterIndex_ > 0 && !classes_.empty() ? 0 : -1;
}

// An incomplete choice returns silently with draw false, so the graph is cleared without a warning
// while boxes are still being filled.
ValueAddedStep ValueAddedOptions::settle() const {
    ValueAddedStep step;
    if (!choice_.complete()) return step;
    const std::string refusal = yearRefusal();
    if (!refusal.empty()) {
        step.notices.push_back({ui::MessageKind::Warning, refusal, helpContext()});
        step.focus = "cbStartTestYear";
        return step;
    }
    step.draw = true;
    return step;
}

std::string ValueAddedOptions::yearRefusal() const {
    // This test must stay first: it keeps a -1 index from reaching the yearItems_ lookups below.
    if (startIndex_ < 0 || endIndex_ < 0) return {};
    if (startIndex_ == endIndex_) return "Start and end year for progress comparison cannot be the same";
    if (startIndex_ > endIndex_) return "Start year for progress comparison cannot be after end year";
    const int effective = sources_.years.EffectiveYear;
    // Different items can share a year: the current result and the current-year target both stand
    // for the effective year, so the index checks above let that pair through.
    if (yearItems_[std::size_t(startIndex_)].year == effective && yearItems_[std::size_t(endIndex_)].year == effective)
        return "Start and end points for comparison cannot be in the same academic year";
    return {};
}

ValueAddedStep ValueAddedOptions::chooseBasisNeed(int index) {
    basisNeedIndex_ = index;
    choice_.basisNeed = itemOf(basisNeeds_, index);
    return settle();
}

ValueAddedStep ValueAddedOptions::chooseNcYear(int index) {
    ncYearIndex_ = index;
    yearItems_.clear();
    // The old indexes point into the list just cleared and would select unrelated items in the new
    // one.
    startIndex_ = endIndex_ = -1;
    if (ncYearIndex_ >= 0) {
        buildYearItems();
        auto again = [this](int kept) {
            for (std::size_t i = 0; i < yearItems_.size(); ++i)
                if (kept != 0 && yearItems_[i].year == kept) return static_cast<int>(i);
            return -1;
        };
        startIndex_ = again(keptStart_);
        endIndex_ = again(keptEnd_);
        classes_ = sources_.classesOf ? sources_.classesOf(itemOf(sources_.schoolNcYears, index))
                                      : std::vector<std::string>();
        // The new NC year has its own classes, so an active class filter moves to the first of
        // them before choice_.cls is read below.
        if (filterIndex_ > 0) classesChanged();
    }
    choice_.basisNeed = itemOf(basisNeeds_, basisNeedIndex_);
    choice_.subject = itemOf(sources_.subjects, subjectIndex_);
    choice_.ncYear = itemOf(sources_.schoolNcYears, ncYearIndex_);
    choice_.start = startIndex_ >= 0 ? yearItems_[std::size_t(startIndex_)] : ValueAddedYearItem{};
    choice_.end = endIndex_ >= 0 ? yearItems_[std::size_t(endIndex_)] : ValueAddedYearItem{};
    choice_.byClass = filterIndex_ > 0;
    choice_.cls = itemOf(classes_, classIndex_);
    return settle();
}

ValueAddedStep ValueAddedOptions::chooseSubject(int index) {
    subjectIndex_ = index;
    choice_.subject = itemOf(sources_.subjects, index);
    return settle();
}

// An index outside the list clears the point but leaves the remembered year as it was. A year that
// one NC year does not offer can therefore be selected again when the user moves to an NC year
// that does.
void ValueAddedOptions::chooseYear(bool start, int index) {
    const bool in = index >= 0 && index < static_cast<int>(yearItems_.size());
    (start ? startIndex_ : endIndex_) = in ? index : -1;
    if (in) (start ? keptStart_ : keptEnd_) = yearItems_[std::size_t(index)].year;
    (start ? choice_.start : choice_.end) = in ? yearItems_[std::size_t(index)] : ValueAddedYearItem{};
}

ValueAddedStep ValueAddedOptions::chooseStart(int index) {
    chooseYear(true, index);
    ValueAddedStep step;
    // Checked before settle() so that a bad pair is reported even while other boxes are empty, and
    // only once, since returning here skips the same check in settle().
    if (const std::string refusal = yearRefusal(); !refusal.empty()) {
        step.notices.push_back({ui::MessageKind::Warning, refusal, 0});
        step.focus = "cbStartTestYear";
        return step;
    }
    const core::YearGlobals &y = sources_.years;
    // An unchosen point has year 0, which would equal an unknown effective year, so the text is
    // tested first. The caution applies only while the effective year is also the system year.
    if (!choice_.start.text.empty() && choice_.start.year == y.EffectiveYear && y.EffectiveYear == y.SystemYear)
        step.notices.push_back({ui::MessageKind::Warning, kCurrentStartCaution, 0});
    ValueAddedStep then = settle();
    // The caution goes ahead of whatever settle() reports, and does not stop the graph being
    // drawn.
    step.notices.insert(step.notices.end(), then.notices.begin(), then.notices.end());
    step.focus = then.focus;
    step.draw = then.draw;
    return step;
}

ValueAddedStep ValueAddedOptions::chooseEnd(int index) {
    chooseYear(false, index);
    ValueAddedStep step;
    if (const std::string refusal = yearRefusal(); !refusal.empty()) {
        step.notices.push_back({ui::MessageKind::Warning, refusal, 0});
        // Focus returns to the end box the user has just changed, whereas settle() sends it to the
        // start box.
        step.focus = "cbEndTestYear";
        return step;
    }
    const core::YearGlobals &y = sources_.years;
    if (!choice_.end.text.empty() && choice_.end.year == y.EffectiveYear && y.EffectiveYear == y.SystemYear)
        step.notices.push_back({ui::MessageKind::Warning, kCurrentEndCaution, 0});
    ValueAddedStep then = settle();
    step.notices.insert(step.notices.end(), then.notices.begin(), then.notices.end());
    step.focus = then.focus;
    step.draw = then.draw;
    return step;
}

ValueAddedStep ValueAddedOptions::chooseFilter(int index) {
    // The constructor puts at least one entry in filters_, so the upper bound is never below 0 and
    // an index of -1 becomes "No additional filter".
    filterIndex_ = std::clamp(index, 0, static_cast<int>(filters_.size()) - 1);
    classesChanged();
    choice_.byClass = filterIndex_ > 0;
    choice_.cls = itemOf(classes_, classIndex_);
    return settle();
}

ValueAddedStep ValueAddedOptions::chooseClass(int index) {
    classIndex_ = index;
    choice_.cls = itemOf(classes_, classIndex_);
    return settle();
}

}  // namespace tarlo::analysis
