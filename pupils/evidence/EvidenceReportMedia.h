#pragma once
// How the pupil evidence report finds and pictures evidence files: the stored-name rule and the
// folders of the data tree, the listed kinds, the desktop's type names and icons, and the error
// and sound pictures, as the rest of the evidence code has them.

#include "reports/defs/EvidenceReportMedia.h"

namespace tarlo::core {
struct DataFolders;
struct LookupLists;
}

namespace tarlo::pupils::evidence {

reports::EvidenceReportMedia evidenceReportMedia(const core::DataFolders &folders, const core::LookupLists &lookups);

}  // namespace tarlo::pupils::evidence
