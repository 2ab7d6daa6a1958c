#pragma once
// One item of evidence as the viewers, the browser and the evidence page see it: the fields of
// one EVIDENCE.DBF row, read once, and where its files are. A FILENAME or THUMBNAIL that is not
// a bare file name (a folder separator, "." or "..") counts as missing; names match in any case.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/dbf/Value.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
struct LookupLists;
}

namespace tarlo::pupils::evidence {

struct EvidenceItem {
    std::uint32_t recno = 0;
    double pupilId = 0;
    std::string year;  // "2011"
    std::string fileName, thumbnail;
    std::string sourceName, sourceFolder, sourceStamp;
    dbf::Date imported, evidenceDate;
    std::string summary, details;
    core::PerAspect<bool> aspects{};
};

// The current record of an EVIDENCE.DBF cursor; `resultFields` names the 26 aspect flags.
EvidenceItem readEvidenceItem(const dbf::Cursor &table, const std::vector<std::string> &resultFields);
// Every visible record from the first to the last; the cursor is left on the first.
std::vector<EvidenceItem> readEvidenceItems(dbf::Cursor &table, const std::vector<std::string> &resultFields);

// The folder joined with the item's file name as stored, for messages.
std::string evidencePathText(const std::string &evidenceFolder, const EvidenceItem &item);
// The evidence file on disk; nothing when it is missing or its name is not a bare file name.
std::optional<std::string> evidenceFile(const std::string &evidenceFolder, const EvidenceItem &item);
// The thumbnail on disk; nothing when the item has none, it is missing or not a bare name.
std::optional<std::string> thumbnailFile(const std::string &thumbnailFolder, const EvidenceItem &item);

enum class MediaKind { Picture, Sound, Video, Other };
// ".JPG" -> ".jpg"; "" when the name has no extension.
std::string extensionOf(const std::string &fileName);
// By the extension lists, looked up without regard to case: pictures, then sound, then video.
MediaKind mediaKind(const core::LookupLists &lookups, const std::string &fileName);
// The extension's type text in the lists (pictures, sound, video); empty when none lists it.
std::string listedTypeText(const core::LookupLists &lookups, const std::string &fileName);

inline constexpr const char *kEvidenceFileMissing = "Evidence file missing";

}  // namespace tarlo::pupils::evidence
