#include "pupils/evidence/EvidenceLaunch.h"

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/base/Format.h"
#include "core/desktop/DesktopOpener.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils::evidence {

namespace {

std::string baseName(const std::string &path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string &path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string missingEvidenceText(const std::string &path) {
    return "The file '" + path +
           "' associated with this item of evidence cannot be found - please contact your "
           "HelpDesk for advice.";
}

std::string refusedTypeText(const std::string &file) {
    return "TARLO does not open files of this type: '" + file + "'";
}

std::string viewerCaption(const EvidenceItem &item) {
    return item.summary + ", " + core::ukDateText(item.evidenceDate);
}

LaunchOutcome openWithDesktop(LaunchServices &s, const std::string &path, EvidenceKind kind) {
    if (!s.types.openable(path)) {
        s.ui.inform(ui::MessageKind::Error, refusedTypeText(baseName(path)));
        return LaunchOutcome::Refused;
    }
    if (kind == EvidenceKind::Sound || kind == EvidenceKind::Video) {
        if (s.opener.openFile(path)) return LaunchOutcome::Desktop;
        return LaunchOutcome::Player;
    }
    return core::ShellOpenFile(s.ui, s.opener, baseName(path), folderOf(path)) ? LaunchOutcome::Desktop
                                                                               : LaunchOutcome::Failed;
}

LaunchOutcome LaunchEvidence(LaunchServices &s, const EvidenceItem &item) {
    const std::string folder = s.folders.EvidenceFolder;
    const std::string path = storedFilePath(folder, item.fileName);
    if (path.empty()) {
        s.ui.inform(ui::MessageKind::Error, missingEvidenceText(evidencePathText(folder, item)));
        return LaunchOutcome::Missing;
    }
    const EvidenceKind kind = evidenceKindOf(s.lookups, item.fileName);
    if (kind == EvidenceKind::Picture && s.viewers.showPicture(path, viewerCaption(item))) return LaunchOutcome::Viewer;
    const LaunchOutcome outcome = openWithDesktop(s, path, kind);
    if (outcome != LaunchOutcome::Player) return outcome;
    // No desktop program for this sound or video: the program's own player.
    s.viewers.playMedia(path, viewerCaption(item));
    return LaunchOutcome::Player;
}

}  // namespace tarlo::pupils::evidence
