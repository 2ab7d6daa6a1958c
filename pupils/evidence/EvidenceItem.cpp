#include "pupils/evidence/EvidenceItem.h"

#include "core/catalogue/TableFields.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::pupils::evidence {

EvidenceItem readEvidenceItem(const dbf::Cursor &t, const std::vector<std::string> &resultFields) {
    EvidenceItem item;
    item.recno = t.recno();
    item.pupilId = t.field(fields::Evidence::PUPIL_ID.name).asNumber();
    item.year = core::rightTrimmedText(t, fields::Evidence::YEAR.name);
    item.fileName = core::rightTrimmedText(t, fields::Evidence::FILENAME.name);
    item.thumbnail = core::rightTrimmedText(t, fields::Evidence::THUMBNAIL.name);
    item.sourceName = core::rightTrimmedText(t, fields::Evidence::SRC_FNAME.name);
    item.sourceFolder = core::rightTrimmedText(t, fields::Evidence::SRC_FPATH.name);
    item.sourceStamp = core::rightTrimmedText(t, fields::Evidence::SRC_FSTAMP.name);
    item.imported = t.field(fields::Evidence::IMPORTED.name).asDate();
    item.evidenceDate = t.field(fields::Evidence::EVID_DATE.name).asDate();
    item.summary = core::rightTrimmedText(t, fields::Evidence::SUMMARY.name);
    item.details = core::rightTrimmedText(t, fields::Evidence::DETAILS.name);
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
