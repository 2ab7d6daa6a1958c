#pragma once
// Opening files and web addresses with the desktop's default application. Logic asks through
// this interface; the Qt layer implements it (platform/qt/QtDesktopOpener) and tests record it.
// Nothing is ever run by its name: a file opens in the application the desktop associates with
// its type.

#include <string>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // True when the desktop accepted the request.
    virtual bool openFile(const std::string &path) = 0;
    virtual bool openUrl(const std::string &address) = 0;
};

// "The file "<name>" cannot be found in the directory:\r"<folder>"\r\rPlease contact your
// support provider."
std::string missingFileText(const std::string &name, const std::string &folder);

// `ShellOpenFile`: opens folder/name with the desktop's default application. A missing file, or
// one the desktop has no application for, is reported to the user; false then.
bool ShellOpenFile(ui::UserInterface &ui, DesktopOpener &opener, const std::string &name, std::string folder);

}  // namespace tarlo::core
