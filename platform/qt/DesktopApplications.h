#pragma once
// Which programs the desktop offers for a kind of file, as the freedesktop MIME associations name
// them. Start-up asks whether anything plays video (evidence clips open in it).

#include <QString>

namespace tarlo::qt {

// True when the desktop names a program for `mimeType`: the answer of `xdg-mime query default`
// (run with an argument list, no shell) when xdg-utils is installed, otherwise, or when it names
// none, an association of the MIME database (mimeapps.list, defaults.list and mimeinfo.cache in
// the XDG configuration and application folders) whose desktop file exists.
bool desktopHasProgramFor(const QString &mimeType);

// The MIME type start-up asks about for video.
inline constexpr const char *kVideoMimeType = "video/mp4";

}  // namespace tarlo::qt
