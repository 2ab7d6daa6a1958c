#pragma once
// What kind an evidence file is, the type text shown for it, and where its stored file and
// thumbnail lie. No Qt: the kinds and the listed type texts come from the extension lists of the
// lookup lists; a file of no listed kind gets its type text from the Qt side (EvidenceMedia.h).

#include <string>
#include <string_view>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"

namespace tarlo::pupils::evidence {

// Pictures are re-encoded and get a thumbnail, videos get one when a frame can be read, sounds
// and other files are stored as they are.
enum class EvidenceKind { Picture, Sound, Video, Other };

// The extension of a file name with its dot, as written (".JPG"); empty when there is none.
std::string fileExtension(std::string_view fileName);
// The file name without folder and extension: the summary proposed for a new item.
std::string fileStem(std::string_view fileName);

// By the extension, in any case: ImageExtensions, then AudioExtensions, then VideoExtensions.
EvidenceKind evidenceKindOf(const core::LookupLists &lookups, std::string_view fileName);
// The type text of the extension in those lists, in that order ("JPEG Image"); empty when the
// extension is in none of them.
std::string listedTypeText(const core::LookupLists &lookups, std::string_view fileName);

// The type text the evidence form shows of a file about to be added: a picture in any other
// format is stored as a JPEG copy, and says so ("PNG Image (stored as a JPEG copy)"), so that
// the type it shows once stored ("JPEG Image") is no surprise.
std::string typeTextBeforeStoring(const std::string &typeText, EvidenceKind kind, std::string_view fileName);

// Shown instead of a type text when the stored file is not there.
inline constexpr const char *kEvidenceFileMissing = "Evidence file missing";

// A stored FILENAME or THUMBNAIL may only name a file inside its folder: not empty, no folder
// separator of either kind, not "." or "..".
bool isStoredNameSafe(std::string_view name);
// The path of the stored file `name` in `folder`, the name matched in any case; empty when the
// name is empty or unsafe or no such file exists (all count as a missing file).
std::string storedFilePath(const std::string &folder, std::string_view name);
// The same in the data tree's Evidence and Thumbnails folders; trailing blanks of the field are
// ignored.
std::string evidenceFilePath(const core::DataFolders &folders, std::string_view fileNameField);
std::string thumbnailFilePath(const core::DataFolders &folders, std::string_view thumbnailField);

}  // namespace tarlo::pupils::evidence
