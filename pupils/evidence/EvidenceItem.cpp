#include "pupils/evidence/EvidenceItem.h"

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::pupils::evidence {

EvidenceItem readEvidenceItem(const dbf::Cursor &t, const std::vector<std::string> &resultFields) {
    EvidenceItem item;
    item.recno = t.recno();
    item.pupilId = t.field("PUPIL_ID").asNumber();
    item.year = core::rightTrimmedText(t, "YEAR");
    item.fileName = core::rightTrimmedText(t, "FILENAME");
    item.thumbnail = core::rightTrimmedText(t, "THUMBNAIL");
    item.sourceName = core::rightTrimmedText(t, "SRC_FNAME");
    item.sourceFolder = core::rightTrimmedText(t, "SRC_FPATH");
    item.sourceStamp = core::rightTrimmedText(t, "SRC_FSTAMP");
    item.imported = t.field("IMPORTED").asDate();
    item.evidenceDate = t.field("EVID_DATE").asDate();
    item.summary = core::rightTrimmedText(t, "SUMMARY");
    item.details = core::rightTrimmedText(t, "DETAILS");
    for (std::size_t a = 0; a < item.aspects.size() && a < resultFields.size(); ++a)
        item.aspects[a] = t.field(resultFields[a]).asLogical();
    return item;
}

std::vector<EvidenceItem> readEvidenceItems(dbf::Cursor &table, const std::vector<std::string> &resultFields) {
    std::vector<EvidenceItem> items;
    if (!table.isOpen()) return items;
    for (bool ok = table.first(); ok && !table.eof() && !table.isEmpty(); ok = table.next())
        items.push_back(readEvidenceItem(table, resultFields));
    table.first();
    return items;
}

std::string evidencePathText(const std::string &evidenceFolder, const EvidenceItem &item) {
    return evidenceFolder + "/" + item.fileName;
}

}  // namespace tarlo::pupils::evidence
