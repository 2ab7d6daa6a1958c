#pragma once
// The desktop-open service with QDesktopServices: files and web pages open in the desktop's
// default application.

#include "core/desktop/DesktopOpener.h"

namespace tarlo::qt {

class QtDesktopOpener : public core::DesktopOpener {
public:
    bool openFile(const std::string &path) override;
    // Only http and https addresses are opened.
    bool openUrl(const std::string &address) override;
};

}  // namespace tarlo::qt
