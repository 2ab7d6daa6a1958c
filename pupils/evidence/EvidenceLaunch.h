#pragma once
// `LaunchEvidence`: opens an item's file. Pictures open in the program's own picture viewer;
// every other file is handed to the desktop's default application, but only when its type, read
// from its content and from its name alike, is a picture, sound, video, PDF, text, RTF, office
// or OpenDocument type: an executable, a script, a desktop entry or an unknown type is refused,
// so nothing stored is ever run. Sound and video that no desktop program takes play in the
// program's own player.

#include <string>

#include "pupils/evidence/EvidenceItem.h"
#include "pupils/evidence/EvidenceTypes.h"

namespace tarlo::core {
struct DataFolders;
struct LookupLists;
class DesktopOpener;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils::evidence {

// Whether a file may be opened with the desktop's programs (the Qt layer reads the types).
class EvidenceFileTypes {
public:
    virtual ~EvidenceFileTypes() = default;
    virtual bool openable(const std::string &path) = 0;
};

// The program's own viewers (TfmImageViewer, TfmMoviePlayer).
class EvidenceViewers {
public:
    virtual ~EvidenceViewers() = default;
    // False when the picture cannot be read.
    virtual bool showPicture(const std::string &path, const std::string &caption) = 0;
    // False when the player reported an error (it has shown it).
    virtual bool playMedia(const std::string &path, const std::string &caption) = 0;
};

struct LaunchServices {
    const core::DataFolders &folders;
    const core::LookupLists &lookups;
    ui::UserInterface &ui;
    core::DesktopOpener &opener;
    EvidenceFileTypes &types;
    EvidenceViewers &viewers;
};

// "The file '<path>' associated with this item of evidence cannot be found - please contact
// your HelpDesk for advice."
std::string missingEvidenceText(const std::string &path);
// "TARLO does not open files of this type: '<file>'"
std::string refusedTypeText(const std::string &file);
// SUMMARY + ", " + EVID_DATE (dd/MM/yyyy).
std::string viewerCaption(const EvidenceItem &item);

enum class LaunchOutcome { Missing, Viewer, Desktop, Player, Refused, Failed };
LaunchOutcome LaunchEvidence(LaunchServices &s, const EvidenceItem &item);

// The desktop half on its own: an existing file of an openable type goes to the desktop
// opener; otherwise the refusal. Sound and video the desktop does not take go to the player.
LaunchOutcome openWithDesktop(LaunchServices &s, const std::string &path, EvidenceKind kind);

}  // namespace tarlo::pupils::evidence
