#pragma once
// The product's web pages: the site's address from TARLO.INI and the opening of a page with the
// desktop's browser, telling the user what went wrong when it cannot be shown.

#include <functional>
#include <string>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

struct DataFolders;

// The product web site's address: TARLO.INI, section "TARLO", key "Web Site Address", without a
// trailing "/". Empty when it is not set; there is no built-in address.
std::string webSiteAddress(const DataFolders &folders);
// `OpenWebPage`: false after telling the user why the page could not be shown. `openUrl` asks the
// desktop to open the address and reports whether it could; the please-wait window, with the
// action's caption, is up while it does.
bool OpenWebPage(ui::UserInterface &ui, const std::string &caption, const std::string &address,
                 const std::function<bool(const std::string &)> &openUrl);

}  // namespace tarlo::core
