#pragma once
// The folder dialog that shows the selected folder, shortened, in a status line under the folder
// list (Qt's own file dialog, not the desktop's, so that the line can be added).

#include <string>

class QFileDialog;
class QLabel;
class QWidget;

namespace tarlo::qt {

class TBrowseFolder {
public:
    std::string Title;
    std::string Directory;  // selected when the dialog opens, when it exists; the choice afterwards
    bool ShowPathInStatusArea = true;
    bool AllowNewFolders = true;

    // True, with Directory set, when a folder was chosen.
    bool Execute(QWidget *owner);

    // The dialog as Execute shows it, for pictures and tests; `status` receives the status line.
    static void prepare(QFileDialog &dialog, QLabel *&status, const TBrowseFolder &settings);
};

}  // namespace tarlo::qt
