/*
 * Passes a folder question to the user interface, and shortens long paths by dropping folders from
 * the middle.
 */
#include "core/ui/BrowseForFolder.h"

#include <vector>

#include "core/ui/UserInterface.h"

namespace tarlo::ui {

std::string BrowseForFolderDlg(UserInterface &ui, std::string title, std::string initialFolder, bool allowNewFolders) {
    FolderChoice choice;
    choice.title = std::move(title);
    choice.folder = std::move(initialFolder);
    choice.allowNewFolders = allowNewFolders;
    return ui.chooseFolder(choice);
}

namespace {

std::string join(const std::vector<std::string> &parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

}  // namespace

// With limit 12, "/srv/data/years/2011" becomes "/.../data/years/2011", then "/.../years/2011",
// then "/.../2011", which fits.
std::string shortenPathForStatus(std::string_view path, std::size_t limit) {
    if (path.size() <= limit) return std::string(path);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const auto to = path.find('/', from);
        parts.emplace_back(path.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
        if (to == std::string_view::npos) break;
        from = to + 1;
    }
    if (parts.size() <= 2) return std::string(path);
    // The leading "/" makes part 0 empty, so part 1 is the first folder name.
    parts[1] = "...";
    std::string text = join(parts);
    // Stops at three parts to keep the last folder, so a long last name can leave the text over
    // the limit.
    while (text.size() > limit && parts.size() > 3) {
        parts.erase(parts.begin() + 2);
        text = join(parts);
    }
    return text;
}

}  // namespace tarlo::ui
