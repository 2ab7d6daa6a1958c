#include "pupils/evidence/EvidenceItem.h"

#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/lookups/LookupLists.h"
#include "core/maintenance/PackDatabase.h"

namespace tarlo::pupils::evidence {

namespace {

std::string textField(const dbf::Cursor &t, const char *name) { return core::trimmedRight(t.field(name).asText()); }

std::optional<std::string> fileIn(const std::string &folder, const std::string &name)
{
    if (folder.empty() || !core::isBareFileName(name))
        return std::nullopt;
    return dbf::os::resolveExisting(folder + "/" + name);
}

const std::string *findExtension(const std::vector<std::string> &list, const std::string &ext)
{
    for (const std::string &pair : list) {
        const auto eq = pair.find('=');
        if (eq != std::string::npos && core::equalsAsciiNoCase(std::string_view(pair).substr(0, eq), ext))
            return &pair;
    }
    return nullptr;
}

}  // namespace

EvidenceItem readEvidenceItem(const dbf::Cursor &t, const std::vector<std::string> &resultFields)
{
    EvidenceItem item;
    item.recno = t.recno();
    item.pupilId = t.field("PUPIL_ID").asNumber();
    item.year = textField(t, "YEAR");
    item.fileName = textField(t, "FILENAME");
    item.thumbnail = textField(t, "THUMBNAIL");
    item.sourceName = textField(t, "SRC_FNAME");
    item.sourceFolder = textField(t, "SRC_FPATH");
    item.sourceStamp = textField(t, "SRC_FSTAMP");
    item.imported = t.field("IMPORTED").asDate();
    item.evidenceDate = t.field("EVID_DATE").asDate();
    item.summary = textField(t, "SUMMARY");
    item.details = textField(t, "DETAILS");
    for (std::size_t a = 0; a < item.aspects.size() && a < resultFields.size(); ++a)
        item.aspects[a] = t.field(resultFields[a]).asLogical();
    return item;
}

std::vector<EvidenceItem> readEvidenceItems(dbf::Cursor &table, const std::vector<std::string> &resultFields)
{
    std::vector<EvidenceItem> items;
    if (!table.isOpen())
        return items;
    for (bool ok = table.first(); ok && !table.eof() && !table.isEmpty(); ok = table.next())
        items.push_back(readEvidenceItem(table, resultFields));
    table.first();
    return items;
}

std::string evidencePathText(const std::string &evidenceFolder, const EvidenceItem &item)
{
    return evidenceFolder + "/" + item.fileName;
}

std::optional<std::string> evidenceFile(const std::string &evidenceFolder, const EvidenceItem &item)
{
    return fileIn(evidenceFolder, item.fileName);
}

std::optional<std::string> thumbnailFile(const std::string &thumbnailFolder, const EvidenceItem &item)
{
    if (item.thumbnail.empty())
        return std::nullopt;
    return fileIn(thumbnailFolder, item.thumbnail);
}

std::string extensionOf(const std::string &fileName)
{
    const auto slash = fileName.find_last_of("/\\");
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return core::lowerAscii(std::string_view(fileName).substr(dot));
}

MediaKind mediaKind(const core::LookupLists &lookups, const std::string &fileName)
{
    const std::string ext = extensionOf(fileName);
    if (ext.empty())
        return MediaKind::Other;
    if (findExtension(lookups.ImageExtensions, ext))
        return MediaKind::Picture;
    if (findExtension(lookups.AudioExtensions, ext))
        return MediaKind::Sound;
    if (findExtension(lookups.VideoExtensions, ext))
        return MediaKind::Video;
    return MediaKind::Other;
}

std::string listedTypeText(const core::LookupLists &lookups, const std::string &fileName)
{
    const std::string ext = extensionOf(fileName);
    if (ext.empty())
        return {};
    for (const auto *list : {&lookups.ImageExtensions, &lookups.AudioExtensions, &lookups.VideoExtensions})
        if (const std::string *pair = findExtension(*list, ext))
            return pair->substr(pair->find('=') + 1);
    return {};
}

}  // namespace tarlo::pupils::evidence
