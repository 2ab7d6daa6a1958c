#pragma once
// The roll forward's leavers step as the pupil browser in mode "Leavers": last year's pupils
// listed with those who have a date of leaving ticked; Next writes the leaving dates of the
// pupils ticked, Cancel writes nothing.

#include <functional>

#include "core/maintenance/RollForward.h"
#include "pupils/browser/Browse.h"

namespace tarlo::pupils {

class BrowseLeavers : public core::LeaverSelection {
public:
    // `show` runs the browser (the dialog, or a test's script) and returns true when it closed
    // through Next.
    BrowseLeavers(const BrowserParts &parts, ui::UserInterface &ui, std::function<bool(Browse &)> show);

    bool selectLeavers() override;

private:
    BrowserParts parts_;
    ui::UserInterface &ui_;
    std::function<bool(Browse &)> show_;
};

}  // namespace tarlo::pupils
