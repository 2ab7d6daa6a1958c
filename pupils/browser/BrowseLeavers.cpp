/*
 * Runs the browser in mode Leavers and tells the roll forward whether leaving dates were written.
 */
#include "pupils/browser/BrowseLeavers.h"

namespace tarlo::pupils {

BrowseLeavers::BrowseLeavers(const BrowserParts &parts, ui::UserInterface &ui, std::function<bool(Browse &)> show)
    : parts_(parts), ui_(ui), show_(std::move(show)) {}

bool BrowseLeavers::selectLeavers() {
    BrowseServices services;
    bool written = false;
    // `written` is captured by reference, which works because the browser holding this callback
    // lives only inside this call.
    services.writeLeavingDates = [this, &written](const std::set<double> &ticked) {
        core::WriteLeavingDates(parts_.pupilData, parts_.years, ticked);
        written = true;
    };
    Browse browser(parts_, ui_, BrowseMode::Leavers, std::move(services));
    // Only a Next that wrote the dates goes on.
    return show_ && show_(browser) && written;
}

}  // namespace tarlo::pupils
