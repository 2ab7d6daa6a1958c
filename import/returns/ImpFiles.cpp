/*
 * Collects the files of a folder that match a mask once, at construction, and lets the picker
 * close with OK only after a selection; an empty folder text gives an empty list.
 */
#include "import/returns/ImpFiles.h"

#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::returns {

ImpFiles::ImpFiles(ui::UserInterface &ui, std::string folder, std::string mask)
    : ui_(ui), folder_(std::move(folder)), mask_(std::move(mask)) {
    if (!folder_.empty()) core::ListFiles(folder_ + "/", mask_, items_, false);
}

bool ImpFiles::bbOKClick() {
    if (!selected_.empty()) return true;
    ui_.inform(ui::MessageKind::Warning, "No file selected - click in list box to select", kImpFilesHelpContext);
    return false;
}

}  // namespace tarlo::imports::returns
