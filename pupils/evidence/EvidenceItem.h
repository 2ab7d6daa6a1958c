#pragma once
// One item of evidence as the viewers, the browser and the evidence page see it: the fields of
// one EVIDENCE.DBF row, read once. Where its files lie: EvidenceTypes.h (a FILENAME or THUMBNAIL
// that is not a bare file name counts as missing; names match in any case).

#include <cstdint>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/dbf/Value.h"

namespace tarlo::dbf {
class Cursor;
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

}  // namespace tarlo::pupils::evidence
