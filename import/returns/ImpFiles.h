#pragma once
// `TfmImpFiles` without its controls: the user picks one file from those of a folder that match
// a mask, when a folder holds several candidates. The caller sets the folder and mask, reads the
// number of items, shows the picker when it needs to and reads the selected item.

#include <string>
#include <vector>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::returns {

inline constexpr int kImpFilesHelpContext = 4130;
inline constexpr const char *kImpFilesCaption = "Select file to import";

class ImpFiles {
public:
    ImpFiles(ui::UserInterface &ui, std::string folder, std::string mask = "*.zip");

    const std::string &folder() const { return folder_; }
    const std::string &mask() const { return mask_; }
    // The matching files (no folders), by name; letter case is ignored.
    const std::vector<std::string> &items() const { return items_; }
    int itemCount() const { return static_cast<int>(items_.size()); }

    // edFileName: the mask until a file is selected, then its name.
    std::string fileEdit() const { return selected_.empty() ? mask_ : selected_; }
    // A click in the list; empty text: nothing selected.
    void select(std::string name) { selected_ = std::move(name); }
    const std::string &selected() const { return selected_; }
    // True when the picker closes with OK; without a selection it warns and stays.
    bool bbOKClick();

private:
    ui::UserInterface &ui_;
    std::string folder_;
    std::string mask_;
    std::vector<std::string> items_;
    std::string selected_;
};

}  // namespace tarlo::imports::returns
