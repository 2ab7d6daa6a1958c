/*
 * Keeps the state of one progress form and passes it to the view when it changes while the form is
 * up. The first ShowProgress opens the form and gets a numbered handle; a nested one only updates
 * the form and gets an empty handle, which HideProgress ignores. Setters called while the form is
 * hidden still change the state but do not reach the view.
 */
#include "core/ui/Progress.h"

#include <algorithm>
#include <cmath>

namespace tarlo::ui {

ProgressLayout progressLayout(bool hasHeading) {
    if (hasHeading) return {true, 56, 88, 121};
    return {false, 20, 52, 85};
}

ProgressHandle Progress::ShowProgress(const ProgressShow &show) {
    state_.status = show.status;
    state_.barVisible = show.barVisible;
    if (shown_) {
        if (state_.hasHeading) state_.heading = show.heading;
        view_.progressRefresh(state_);
        return {};
    }
    state_.caption = show.caption;
    ProgressStepDivisor = show.stepDivisor;
    state_.hasHeading = !show.heading.empty();
    state_.heading = show.heading;
    state_.position = 0;
    shown_ = true;
    // Counting up before use makes the first id 1, so 0 stays free for the empty handle, and a
    // handle from an earlier show no longer matches.
    ++showId_;
    view_.progressOpen(state_);
    return ProgressHandle(showId_);
}

void Progress::UpdateProgress(std::string_view heading, std::string_view status) {
    if (!heading.empty()) state_.heading = heading;
    if (!status.empty()) state_.status = status;
    refresh();
}

void Progress::SetProgressCaption(std::string_view caption) {
    state_.caption = caption;
    refresh();
}

void Progress::HideProgress(ProgressHandle handle) {
    if (!handle || !shown_ || handle.id_ != showId_) return;
    shown_ = false;
    state_.caption.clear();
    view_.progressClose();
}

void Progress::setStatus(std::string_view status) {
    state_.status = status;
    refresh();
}

void Progress::setBarVisible(bool visible) {
    state_.barVisible = visible;
    refresh();
}

void Progress::SetProgressPosition(int position) {
    position = std::clamp(position, 0, 100);
    if (position == state_.position) return;  // the engine reports far more often than the bar can move
    state_.position = position;
    refresh();
}

int Progress::stageBarPosition(double percentWithinStage, std::uint16_t divisor, std::uint16_t stageIndex) {
    const double pct = std::clamp(percentWithinStage, 0.0, 100.0);
    if (divisor <= 1) return static_cast<int>(std::lround(pct));
    // Halfway through stage index 1 of 4 gives (50 + 100) / 4 = 37.5, cut to 37. Cutting keeps the
    // bar below 100 until the last stage is complete.
    const double bar = std::trunc((pct + 100.0 * stageIndex) / divisor);
    return static_cast<int>(std::clamp(bar, 0.0, 100.0));
}

void Progress::setStagePercent(double percentWithinStage) {
    SetProgressPosition(stageBarPosition(percentWithinStage, ProgressStepDivisor, ProgressStageIndex));
}

std::function<void(std::uint32_t, std::uint32_t)> Progress::engineProgress() {
    // The callback holds this, so the Progress must outlive it. 100.0 makes the product a double,
    // which keeps large counts from overflowing 32 bits; a total of 0 counts as finished.
    return
        [this](std::uint32_t done, std::uint32_t total) { setStagePercent(total == 0 ? 100.0 : 100.0 * done / total); };
}

void Progress::refresh() {
    if (shown_) view_.progressRefresh(state_);
}

}  // namespace tarlo::ui
