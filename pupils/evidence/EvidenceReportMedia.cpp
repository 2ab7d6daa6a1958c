/*
 * Bundles the evidence code's path, type and picture functions into the set of callbacks the
 * report uses, so that the report follows the same rules as the screen.
 */
#include "pupils/evidence/EvidenceReportMedia.h"

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "pupils/evidence/EvidenceMedia.h"
#include "pupils/evidence/EvidenceTypes.h"

namespace tarlo::pupils::evidence {

// The callbacks hold references to `folders` and `lookups`, so both must outlive the returned
// object. The error and sound pictures are made at once, while paths, types and icons are worked
// out at each call.
reports::EvidenceReportMedia evidenceReportMedia(const core::DataFolders &folders, const core::LookupLists &lookups) {
    reports::EvidenceReportMedia m;
    m.evidenceFile = [&folders, &lookups](const std::string &name) { return evidenceFilePath(folders, name); };
    m.thumbnailFile = [&folders, &lookups](const std::string &name) { return thumbnailFilePath(folders, name); };
    m.typeText = [&folders, &lookups](const std::string &path) {
        return evidenceTypeText(lookups, QString::fromStdString(path)).toStdString();
    };
    m.isAudio = [&folders, &lookups](const std::string &path) {
        return evidenceKindOf(lookups, path) == EvidenceKind::Sound;
    };
    m.fileIcon = [](const std::string &path) { return evidenceFileIcon(QString::fromStdString(path)).toImage(); };
    m.errorPicture = errorPicture();
    m.audioPicture = audioPicture();
    return m;
}

}  // namespace tarlo::pupils::evidence
