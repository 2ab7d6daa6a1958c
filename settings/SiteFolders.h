#pragma once
// The default folders the export and import dialogs keep in SiteSettings.dbf (EXP_DIR,
// LA_EXP_DIR, IMP_DIR, SIMSIMPDIR), and the test both make of a folder the user chose.

#include <string>
#include <string_view>

namespace tarlo::core {
class TdmSettings;
}

namespace tarlo::settings {

// An existing folder (not a file); false for empty text.
bool isFolder(const std::string &path);
// The field of the settings row, trimmed; empty when the table has no row.
std::string readSiteFolder(core::TdmSettings &settings, std::string_view field);
// Writes the field of the settings row in one edit.
void saveSiteFolder(core::TdmSettings &settings, std::string_view field, const std::string &folder);

}  // namespace tarlo::settings
