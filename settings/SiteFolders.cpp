/*
 * Works on the first row of the site settings table, one field at a time: reading gives trimmed
 * text, saving runs edit, set and post, and a table without a row reads as empty and is left
 * unsaved.
 */
#include "settings/SiteFolders.h"

#include <filesystem>

#include "core/modules/TableAccess.h"
#include "core/modules/TdmSettings.h"

namespace tarlo::settings {

bool isFolder(const std::string &path) {
    // The error code keeps a path that cannot be examined from throwing; it counts as no folder.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string readSiteFolder(core::TdmSettings &settings, std::string_view field) {
    core::OpenedTable site(settings.taSiteSettings);
    return site->first() ? core::trimmedText(*site, field) : std::string();
}

void saveSiteFolder(core::TdmSettings &settings, std::string_view field, const std::string &folder) {
    core::OpenedTable site(settings.taSiteSettings);
    if (!site->first()) return;
    core::EditGuard unfinished(*site);
    site->edit();
    site->setField(field, dbf::Value::text(folder));
    site->post();
}

}  // namespace tarlo::settings
