#pragma once
// `FormatFileNameLabel`: a path shortened to fit a label by dropping folders from the end of its
// folder part: "/srv/tarlo/TARLOApp" becomes "/srv/.../TARLOApp", and at the least ".../TARLOApp".
// The installer's pages, the uninstaller and the XML file viewers show their paths through it.

#include <functional>
#include <string>

namespace tarlo::qt {

// `width` measures a text as the label draws it; `available` is the label's width.
std::string FormatFileNameLabel(const std::string &path, const std::function<int(const std::string &)> &width,
                                int available);

}  // namespace tarlo::qt
