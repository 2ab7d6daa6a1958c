#pragma once
// What happens whenever the effective year is bound: the context's school group lists are
// refilled, and the main window, once there is one, shows the year.

#include "core/conversions/EffectiveYear.h"
#include "core/lookups/ListLoaders.h"

namespace tarlo::core {

class ContextYearView : public YearView {
public:
    // `window` may be null (no main window yet, or a program without one).
    ContextYearView(ListLoaderParts lists, YearView *window) : lists_(lists), window_(window) {}

    void setYearBanners(bool visible, const std::string &text) override;
    void LoadSchoolGroupLists(bool keyStages, bool ncYears, bool classes) override;
    void UpdateApplicationTitle() override;
    void recreateProgressGraphOptions() override;

private:
    ListLoaderParts lists_;
    YearView *window_;
};

}  // namespace tarlo::core
