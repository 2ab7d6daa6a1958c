/*
 * Shortens a path by removing its innermost folders until the measured text fits, keeping the file
 * name whole.
 */
#include "platform/qt/FormatFileNameLabel.h"

namespace tarlo::qt {

std::string FormatFileNameLabel(const std::string &path, const std::function<int(const std::string &)> &width,
                                int available) {
    if (path.empty()) return {};
    const std::size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string text = folder + name;
    while (!folder.empty() && width(text) > available) {
        // Dropping the closing slash lets the search find the parent: "/srv/tarlo/" becomes
        // "/srv/", then "/", then nothing. The loop ends there even if ".../name" is still too
        // wide.
        folder.pop_back();
        const std::size_t parent = folder.find_last_of('/');
        folder = parent == std::string::npos ? std::string() : folder.substr(0, parent + 1);
        text = folder + ".../" + name;
    }
    return text;
}

}  // namespace tarlo::qt
