#pragma once
// How logic asks the user: messages and questions, file, folder and text choices, and the
// progress form. The Qt layer implements it with real dialogs; tests script it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui/LockWait.h"
#include "core/ui/Message.h"
#include "core/ui/Progress.h"

namespace tarlo::ui {

struct FileChoice {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string title;
    std::string folder;    // initial folder
    std::string fileName;  // proposed name
    // "Adobe PDF Files (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf": description and pattern pairs
    std::string filter;
    int filterIndex = 1;           // from 1
    std::string defaultExtension;  // without the dot, added to a typed name that has none
    bool mustExist = false;        // Open: only an existing file
    bool confirmOverwrite = true;  // Save: ask before replacing a file
};

// A filter as the suite writes it ("Excel Files (*.xls)|*.xls|") split into description and
// patterns; the patterns of a pair are separated by ';'. A trailing '|' adds nothing.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};
std::vector<FileFilter> parseFileFilter(std::string_view filter);

struct FileAnswer {
    std::string path;
    int filterIndex = 1;  // the filter pair chosen, from 1
};

struct FolderChoice {
    std::string title;
    std::string folder;  // selected when the dialog opens, when it exists
    bool allowNewFolders = true;
    // Shows the selected folder, shortened (shortenPathForStatus), in a line under the folders.
    bool showPathInStatusArea = false;
};

// The please-wait window shown while something slow opens (the desktop's browser, the pupil
// window): a caption and one line of text.
struct WaitNotice {
    std::string caption;
    std::string label = "Opening your browser - please wait...";
};

struct TextQuestion {
    std::string caption;
    std::string prompt;
    std::string value;  // proposed answer
};

class UserInterface : protected ProgressView {
public:
    virtual ~UserInterface() = default;
    UserInterface(const UserInterface &) = delete;
    UserInterface &operator=(const UserInterface &) = delete;

    // A message box; the answer is the button pressed (see dismissAnswerOf for Escape).
    virtual Button message(const Message &m) = 0;
    // The chosen file, or nothing when cancelled.
    virtual std::optional<FileAnswer> chooseFile(const FileChoice &choice) = 0;
    // The chosen folder, or empty text when cancelled.
    virtual std::string chooseFolder(const FolderChoice &choice) = 0;
    // The text entered, or nothing when cancelled.
    virtual std::optional<std::string> askText(const TextQuestion &question) = 0;
    // Shows the lock-wait window modally, calling model.recheck() at its interval; true when the
    // window closed by itself because the lock is free, false when the user clicked Abort.
    virtual bool waitForLock(LockWaitModel &model) = 0;
    // Shows the please-wait window modelessly (replacing the text of one already shown) and lets
    // pending events run so that it is painted before the slow work starts.
    virtual void showWaitNotice(const WaitNotice &notice) = 0;
    // Hides it; nothing happens when it is not shown.
    virtual void hideWaitNotice() = 0;

    // The standard box of a kind with OK alone.
    void inform(MessageKind kind, std::string text, int helpContext = 0);
    // The standard box of a kind with these buttons and their standard default.
    Button ask(MessageKind kind, std::string text, Buttons buttons, Button defaultButton = Button::None,
               int helpContext = 0);

    // The program's one progress form.
    Progress &progress() { return progress_; }

protected:
    UserInterface() : progress_(*this) {}

private:
    Progress progress_;
};

// Shows the please-wait window for as long as it lives: it is hidden again on every path out,
// also when the slow work fails or throws.
class ShownWaitNotice {
public:
    ShownWaitNotice(UserInterface &ui, const WaitNotice &notice) : ui_(ui) { ui_.showWaitNotice(notice); }
    ~ShownWaitNotice() { ui_.hideWaitNotice(); }
    ShownWaitNotice(const ShownWaitNotice &) = delete;
    ShownWaitNotice &operator=(const ShownWaitNotice &) = delete;

private:
    UserInterface &ui_;
};

}  // namespace tarlo::ui
