/*
 * Looks a document up in its folder and passes the file found to the desktop opener. Either
 * failure, no such file or no application for it, ends in an error message and false.
 */
#include "core/desktop/DesktopOpener.h"

#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

std::string missingFileText(const std::string &name, const std::string &folder) {
    return "The file \"" + name + "\" cannot be found in the directory:\r\"" + folder +
           "\"\r\rPlease contact your support provider.";
}

bool ShellOpenFile(ui::UserInterface &ui, DesktopOpener &opener, const std::string &name, std::string folder) {
    if (!folder.ends_with('/')) folder += '/';
    // File names match without regard to case, as on the file systems the documents came from.
    const auto path = dbf::os::resolveExisting(folder + name);
    if (!path) {
        // The folder in the message already ends with the slash added above.
        ui.inform(ui::MessageKind::Error, missingFileText(name, folder));
        return false;
    }
    // The path as found on disk is passed, since its case may differ from the name asked for.
    if (opener.openFile(*path)) return true;
    ui.inform(ui::MessageKind::Error, "TARLO cannot open the file \"" + name + "\" because no application on this " +
                                          "computer is associated with files of its type.\r\rPlease contact your " +
                                          "support provider.");
    return false;
}

}  // namespace tarlo::core
