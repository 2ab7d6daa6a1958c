#pragma once
// `TfmOptionsDialog` without its controls: the school's settings a System manager may change
// after installation. It works on the settings tables the options action holds open
// exclusively; a browsed folder or a new earliest year is a pending edit of SiteSettings that
// OK posts and Cancel drops.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsRefresh.h"

namespace tarlo::core {
class TableComponent;
class TdmSettings;
class YearView;
struct DataFolders;
struct InstallationFlags;
struct SettingsGlobals;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::settings {

// What the dialog reads and changes: the settings tables and what the program holds of them; and
// how the program takes a change of source or history depth.
struct OptionsParts {
    core::TdmSettings &dmSettings;
    const core::InstallationFlags &installation;
    const core::YearGlobals &years;
    core::SettingsGlobals &settings;
    core::DataFolders &folders;
    core::TargetFlags &targets;
    // Reads the aspects' external-source flags again and binds the year tables anew to the
    // history depth the settings now name; `view` (may be null) is shown the year.
    std::function<void(core::YearView *view)> applyToYears;
};

class OptionsDialog {
public:
    enum class Source { NoExternal, BSquared, Pivats, BareOnline };
    enum TargetBox { Targets1, AutoTargets1, Targets2, AutoTargets2 };
    enum class Folder { LaExport, Inbox, Outbox };

    struct Box {
        bool visible = true;
        bool checked = false;
        bool enabled = true;
        int top = 0;  // in the target group box
        std::string caption;
    };

    // The design: every target box shown, each 24 pixels below the one before.
    static constexpr int kBoxStep = 24;
    static constexpr int kFirstBoxTop = 20;
    static constexpr int kTargetGroupHeight = 124;
    static constexpr int kClientHeight = 541;
    static constexpr int kMinimumClientHeight = 469;

    OptionsDialog(OptionsParts parts, ui::UserInterface &ui, SettingsRefresh refresh);

    static std::string caption() { return "System configuration options "; }
    static int helpContext() { return 5150; }
    // Where the dialog's questions go ("Save changes before closing?").
    ui::UserInterface &userInterface() const { return ui_; }

    void FormCreate();
    void FormShow();

    bool externalPageVisible() const { return externalPage_; }

    // ---- Historic data
    const std::vector<std::string> &earliestYears() const { return earliestYears_; }
    std::string earliestYear() const;
    void setEarliestYear(const std::string &year);

    // ---- Target data options
    const Box &box(TargetBox b) const { return boxes_[b]; }
    // A click on a box; the targets boxes enable their expected-levels box.
    void setChecked(TargetBox b, bool checked);
    int targetGroupHeight() const { return targetGroupHeight_; }
    // How far the directories group moves up, and the window's client height.
    int hiddenHeight() const { return hiddenHeight_; }
    int clientHeight() const { return clientHeight_; }

    // ---- Default data transfer directories
    std::string folder(Folder f) const;
    // Asks for the folder; a chosen one becomes a pending edit, a cancelled choice changes nothing.
    void browse(Folder f);
    // Where anonymised returns are e-mailed: the installation's setting, shown and not edited here.
    std::string dataReturnsAddress() const;

    // ---- Data entry tab order: 0 vertical, 1 horizontal
    int tabOrder() const { return tabOrder_; }
    void setTabOrder(int item) { tabOrder_ = item; }

    // ---- External data source
    Source source() const { return source_; }
    void selectSource(Source s);
    const std::string &aspectsCaption() const { return aspectsCaption_; }
    bool aspectsEnabled() const { return aspectsEnabled_; }
    void btSelectAspectsClick();

    // Writes both settings tables and refreshes what the program reads of them; true: close.
    bool bbOKClick();
    void bbCancelClick();

private:
    void editSite();
    void layoutTargetBoxes();

    OptionsParts parts_;
    ui::UserInterface &ui_;
    SettingsRefresh refresh_;
    core::TableComponent &site_;
    core::TableComponent &local_;
    bool externalPage_ = true;
    std::vector<std::string> earliestYears_;
    std::array<Box, 4> boxes_;
    int targetGroupHeight_ = kTargetGroupHeight;
    int hiddenHeight_ = 0;
    int clientHeight_ = kClientHeight;
    int tabOrder_ = 0;
    Source source_ = Source::NoExternal;
    std::string aspectsCaption_;
    bool aspectsEnabled_ = false;
};

// Shows the dialog modally; true when it closed with OK (after bbOKClick).
using RunOptionsDialog = std::function<bool(OptionsDialog &)>;

// The options action inside its frame: SystemSettings, SiteSettings, LocalSettings and
// ExternalData (in its SOURCE order) opened exclusively, the dialog, and the tables closed again
// and back to shared opens. False, after the message, when another user has any of them, or
// when the dialog was cancelled.
bool runOptions(OptionsParts parts, ui::UserInterface &ui, SettingsRefresh refresh, const RunOptionsDialog &run);

inline constexpr const char *kOptionsTablesInUseText =
    "Cannot open required tables in exclusive mode - process aborted. Please ensure no other users are running "
    "TARLO";

}  // namespace tarlo::settings
