/*
 * Finds a backup type's position in a list the caller supplies, words the error for a code that is
 * not in it, and turns ISO dates into day-first ones.
 */
#include "core/conversions/Conversion.h"

#include "core/base/Text.h"

namespace tarlo::core {

std::optional<int> BackupTypeIndex(const std::vector<std::string> &backupTypeTags, std::string_view code) {
    for (std::size_t i = 0; i < backupTypeTags.size(); ++i)
        if (equalsIgnoringCase(backupTypeTags[i], code)) return static_cast<int>(i);
    return std::nullopt;
}

std::string InvalidBackupTypeMessage(std::string_view code) {
    return "Invalid backup type '" + std::string(code) + "' - please make a note " +
           "of this message and contact your technical support provider for " + "TARLO";
}

std::string IsoToDisplayDate(std::string_view iso) {
    if (iso.empty()) return {};
    // substr throws when its start lies past the end, hence the bounds check; a short "2024-05"
    // gives "/05/2024".
    auto part = [&](std::size_t from, std::size_t count) {
        return from < iso.size() ? std::string(iso.substr(from, count)) : std::string();
    };
    return part(8, 2) + "/" + part(5, 2) + "/" + part(0, 4);
}

}  // namespace tarlo::core
