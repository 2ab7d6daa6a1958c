#pragma once
// This computer's working area: its private temporary folder (TempFolder), the working tables
// copied there from their templates in Data/TMP, and its copy of the help file.

#include <array>
#include <string_view>

#include "shell/startup/PrivateFolder.h"

namespace tarlo::core {
class TdmTemporary;
struct DataFolders;
struct SettingsGlobals;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

// The templates copied at every start, in this order, under the spelling of the catalogue.
inline constexpr std::array<std::string_view, 13> kWorkingTableFiles = {
    "CompData.dbf",       "CompData.nsx",       "CompResults.dbf", "P6Data.dbf",     "P6Data.nsx",
    "SchlData.dbf",       "SchlData.nsx",       "SpreadBands.dbf", "SpreadData.dbf", "SpreadData.nsx",
    "ValueAddedData.dbf", "ValueAddedData.nsx", "ToPrint.dbf"};

// The help that ships in the program folder (HTML pages in one Qt help file); the help viewer
// opens this computer's copy.
inline constexpr std::string_view kHelpFileName = "TarloHelp.qch";

// Sets TempFolder to the user's private folder; a fatal message and StartupRefused when there
// is none.
void FindTempFolder(core::DataFolders &folders, ui::UserInterface &ui, const PrivateFolderPlaces &places);

// Copies every template byte for byte into TempFolder (replacing what was there) and points the
// temporary module there. A target that cannot be written: fatal message and StartupRefused. A
// missing template: an error of the load (std::runtime_error naming it).
void CopyWorkingTables(const core::DataFolders &folders, core::TdmTemporary &temporary, ui::UserInterface &ui);

// Copies the program folder's help file to TempFolder when the copy is missing or its content
// differs, and sets HelpFileName to the copy. A copy that cannot be made is a warning only; a
// program without a help file copies nothing.
void RefreshHelpFile(const core::DataFolders &folders, core::SettingsGlobals &settings, ui::UserInterface &ui);

}  // namespace tarlo::shell
