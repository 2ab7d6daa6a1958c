/*
 * Reads the web site address from the settings file and opens a page through a callback given by
 * the caller. An empty address is the signal for "not set up": webSiteAddress returns it for
 * whatever it cannot use, and OpenWebPage answers it with a message of its own, without calling
 * the callback.
 */
#include "core/desktop/WebPage.h"

#include "core/GlobalVariables.h"
#include "core/IniFile.h"
#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

using ui::MessageKind;

std::string webSiteAddress(const core::DataFolders &folders) {
    const auto ini = dbf::os::resolveExisting(folders.IniDirectory + "/TARLO.INI");
    if (!ini) return {};
    try {
        std::string address = IniFile::load(*ini).readString("TARLO", "Web Site Address");
        while (!address.empty() && address.back() == '/') address.pop_back();
        // Only web pages: the desktop must never be asked to open a file or run a handler.
        if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) return {};
        return address;
    } catch (const std::exception &) {
        // A settings file that cannot be read counts as one without an address.
        return {};
    }
}

bool OpenWebPage(ui::UserInterface &ui, const std::string &caption, const std::string &address,
                 const std::function<bool(const std::string &)> &openUrl) {
    if (address.empty()) {
        ui.inform(MessageKind::Error,
                  "TARLO cannot display this web page because the address of the TARLO web site has not been set up "
                  "for this installation.\r\rPlease ask your support provider to set it up in TARLO's settings file "
                  "(TARLO.INI) in the folder where TARLO is installed.");
        return false;
    }
    // Declared outside the block because it is still needed once the notice's scope has ended.
    bool opened = false;
    {
        // Hidden before any message, so that "Opening your browser" never stands behind an error.
        ui::ShownWaitNotice wait(ui, ui::WaitNotice{caption});
        opened = openUrl(address);
    }
    if (opened) return true;
    ui.inform(MessageKind::Error,
              "TARLO has been unable to display the requested web page because there does not appear to be a "
              "application associated with html web pages on this machine.\r\rIf you have a web browser installed "
              "on this machine, please start it now and then copy and paste the following web address into your "
              "browser:\r\r" +
                  address);
    return false;
}

}  // namespace tarlo::core
