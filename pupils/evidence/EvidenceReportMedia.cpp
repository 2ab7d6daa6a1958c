#include "pupils/evidence/EvidenceReportMedia.h"

#include "core/AppContext.h"
#include "pupils/evidence/EvidenceMedia.h"
#include "pupils/evidence/EvidenceTypes.h"

namespace tarlo::pupils::evidence {

reports::EvidenceReportMedia evidenceReportMedia(const core::AppContext &ctx) {
    reports::EvidenceReportMedia m;
    m.evidenceFile = [&ctx](const std::string &name) { return evidenceFilePath(ctx.folders, name); };
    m.thumbnailFile = [&ctx](const std::string &name) { return thumbnailFilePath(ctx.folders, name); };
    m.typeText = [&ctx](const std::string &path) {
        return evidenceTypeText(ctx.lookups, QString::fromStdString(path)).toStdString();
    };
    m.isAudio = [&ctx](const std::string &path) { return evidenceKindOf(ctx.lookups, path) == EvidenceKind::Sound; };
    m.fileIcon = [](const std::string &path) { return evidenceFileIcon(QString::fromStdString(path)).toImage(); };
    m.errorPicture = errorPicture();
    m.audioPicture = audioPicture();
    return m;
}

}  // namespace tarlo::pupils::evidence
