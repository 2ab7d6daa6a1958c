/*
 * Derives an evidence file's kind and type text from its name, and turns stored names into paths.
 * Kind and text both rest on fileExtension and the three lookup lists, without opening the file.
 * The path functions meet in storedFilePath, which looks on the disk and answers with an empty
 * string for whatever it cannot find.
 */
#include "pupils/evidence/EvidenceTypes.h"

#include "core/base/Text.h"
#include "core/dbf/os/File.h"
#include "core/maintenance/PackDatabase.h"

namespace tarlo::pupils::evidence {

namespace {

// Cuts at either kind of separator, so "C:\pics\a.jpg" gives "a.jpg" on every platform.
std::string_view baseName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The last dot counts: "a.tar.gz" gives ".gz". A name that starts with its only dot, such as
// ".profile", has no extension, and dots in folder names are cut off beforehand.
std::string fileExtension(std::string_view fileName) {
    const std::string_view name = baseName(fileName);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot));
}

// Uses the same dot rule as fileExtension, so stem and extension together make up the whole base
// name.
std::string fileStem(std::string_view fileName) {
    const std::string_view name = baseName(fileName);
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

EvidenceKind evidenceKindOf(const core::LookupLists &lookups, std::string_view fileName) {
    const std::string ext = fileExtension(fileName);
    if (ext.empty()) return EvidenceKind::Other;
    if (core::listIndexOfName(lookups.ImageExtensions, ext) >= 0) return EvidenceKind::Picture;
    if (core::listIndexOfName(lookups.AudioExtensions, ext) >= 0) return EvidenceKind::Sound;
    if (core::listIndexOfName(lookups.VideoExtensions, ext) >= 0) return EvidenceKind::Video;
    return EvidenceKind::Other;
}

std::string listedTypeText(const core::LookupLists &lookups, std::string_view fileName) {
    const std::string ext = fileExtension(fileName);
    if (ext.empty()) return {};
    // Same list order as in evidenceKindOf, so an extension found in two lists gets the text that
    // belongs to its kind.
    for (const core::StringList *list : {&lookups.ImageExtensions, &lookups.AudioExtensions, &lookups.VideoExtensions})
        if (core::listIndexOfName(*list, ext) >= 0) return core::listValue(*list, ext);
    return {};
}

std::string typeTextBeforeStoring(const std::string &typeText, EvidenceKind kind, std::string_view fileName) {
    if (kind != EvidenceKind::Picture || typeText.empty() || typeText == kEvidenceFileMissing) return typeText;
    const std::string ext = core::lowerAscii(fileExtension(fileName));
    // The three JPEG spellings need no remark, in capitals or not, so "a.JPE" keeps its plain type
    // text.
    if (ext == ".jpg" || ext == ".jpe" || ext == ".jpeg") return typeText;
    return typeText + " (stored as a JPEG copy)";
}

bool isStoredNameSafe(std::string_view name) { return core::isBareFileName(name); }

std::string storedFilePath(const std::string &folder, std::string_view name) {
    // An empty folder is refused because the joined path would otherwise start at the root
    // directory.
    if (folder.empty() || !isStoredNameSafe(name)) return {};
    const std::optional<std::string> found = dbf::os::resolveExisting(folder + "/" + std::string(name));
    return found ? *found : std::string();
}

std::string evidenceFilePath(const core::DataFolders &folders, std::string_view fileNameField) {
    return storedFilePath(folders.EvidenceFolder, core::trimmed(fileNameField));
}

std::string thumbnailFilePath(const core::DataFolders &folders, std::string_view thumbnailField) {
    return storedFilePath(folders.ThumbnailsFolder, core::trimmed(thumbnailField));
}

}  // namespace tarlo::pupils::evidence
