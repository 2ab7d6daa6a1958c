#pragma once
// What a window hands the printable chart page: the page kind, the heading labels it fills (by
// name, with whether they print), a copy of its chart and the proposed file name of a save.
// The page itself lies above the windows; they only describe what it is to show.

#include <string>
#include <vector>

#include "graphs/model/ChartSpec.h"

namespace tarlo::core {
class AppContext;
class LevelTable;
struct CurrentUser;
struct DataFolders;
struct InstallationFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::graphs {

struct PageLabel {
    std::string name;
    std::string text;
    bool enabled = true;
};

struct ChartPageRequest {
    std::string kind;  // "Comp1", "Comp2", "Comp3" ...
    std::vector<PageLabel> labels;
    ChartSpec chart;
    std::string fileName;  // proposed name of a save

    const PageLabel *label(const std::string &name) const {
        for (const PageLabel &l : labels)
            if (l.name == name) return &l;
        return nullptr;
    }
};

// What a printed page reads besides its request: the program's title and the footer (years, user,
// installation), the levels its axes name, and the saved-reports folder a save proposes.
struct ChartPageParts {
    const core::YearGlobals &years;
    const core::CurrentUser &user;
    const core::InstallationFlags &installation;
    const core::LevelTable &levels;
    const core::DataFolders &folders;
};

// Print or save a page; the window is given these by its opener.
enum class PageOutput { Print, Save };

}  // namespace tarlo::graphs
