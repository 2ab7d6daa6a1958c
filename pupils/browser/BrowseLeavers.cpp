#include "pupils/browser/BrowseLeavers.h"

namespace tarlo::pupils {

BrowseLeavers::BrowseLeavers(core::AppContext &ctx, ui::UserInterface &ui, std::function<bool(Browse &)> show)
    : ctx_(ctx), ui_(ui), show_(std::move(show)) {}

bool BrowseLeavers::selectLeavers() {
    BrowseServices services;
    bool written = false;
    services.writeLeavingDates = [this, &written](const std::set<double> &ticked) {
        core::WriteLeavingDates(ctx_.dmPupilData, ctx_.years, ticked);
        written = true;
    };
    Browse browser(ctx_, ui_, BrowseMode::Leavers, std::move(services));
    // Only a Next that wrote the dates goes on.
    return show_ && show_(browser) && written;
}

}  // namespace tarlo::pupils
