/*
 * Passes each year-change call to the main window when there is one; the group lists in the shared
 * lookups are refilled before the window is told, so they already match the records when it
 * reacts.
 */
#include "core/lookups/ContextYearView.h"

#include "core/lookups/ListLoaders.h"

namespace tarlo::core {

void ContextYearView::setYearBanners(bool visible, const std::string &text) {
    if (window_) window_->setYearBanners(visible, text);
}

void ContextYearView::LoadSchoolGroupLists(bool keyStages, bool ncYears, bool classes) {
    core::LoadSchoolGroupLists(lists_, keyStages, ncYears, classes);
    if (window_) window_->LoadSchoolGroupLists(keyStages, ncYears, classes);
}

void ContextYearView::UpdateApplicationTitle() {
    if (window_) window_->UpdateApplicationTitle();
}

void ContextYearView::recreateProgressGraphOptions() {
    if (window_) window_->recreateProgressGraphOptions();
}

}  // namespace tarlo::core
