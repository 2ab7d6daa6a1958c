#pragma once
// Choosing a folder: the plain routine the windows call, and the shortening of a path shown in the
// folder dialog's status line.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo::ui {

class UserInterface;

// The chosen folder, or empty text when cancelled. Only folders can be chosen; a non-empty
// initial folder is selected when the dialog opens.
std::string BrowseForFolderDlg(UserInterface &ui, std::string title, std::string initialFolder, bool allowNewFolders);

// A path no longer than `limit` stays whole. A longer one keeps its first part, then "...", then
// as many of its last folders as fit: "/home/teacher/Documents/Backups/Tarlo/2011" becomes
// "/.../Documents/Backups/Tarlo/2011". A path of two parts or less stays whole.
std::string shortenPathForStatus(std::string_view path, std::size_t limit = 35);

}  // namespace tarlo::ui
