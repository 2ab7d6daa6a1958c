#pragma once
// The main window `TfmTarloMainForm` without its widgets: the pupil-data state and the menu
// rules over the real tables, the status banner, the title, the first-show and first-activation
// notices with an injectable clock, the welcome notice, the newsletter prompt, the web pages and
// the about box's lines and key.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop/WebPage.h"
#include "core/dbf/Value.h"
#include "core/tables/TableUtilities.h"
#include "shell/mainform/MenuRules.h"

namespace tarlo::core {
class AppContext;
class TableComponent;
struct DataFolders;
struct SettingsGlobals;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

struct StatusBanner {
    bool visible = false;
    std::string text;
    int height = 0;
};

// `UpdateSystemStatusBanner`: shown only for the system year, before the data is ready, and
// never before the first activation has finished.
StatusBanner systemStatusBanner(const core::AppContext &ctx, int pupilDataState);

// `UpdateApplicationTitle`.
std::string applicationTitle(const core::AppContext &ctx);

// The summer reminder to send the anonymised return (first show of the main window).
bool returnReminderDue(const core::AppContext &ctx, dbf::Date today);
std::string returnReminderText(const core::AppContext &ctx);
// The update prompt: the last check (LocalSettings.LASTUPDATE, blank when never) more than six
// days before today.
bool updateCheckDue(const core::SettingsGlobals &settings, dbf::Date lastUpdate, dbf::Date today);

// The File menu's assessment import and export submenus, removed for the run by the first show.
struct FileMenuTrim {
    bool removeExport = false;
    bool removeImport = false;
};
FileMenuTrim fileMenuTrim(const core::AppContext &ctx);

// The first show's checks of the machine: the size of the screen itself, so that a panel or task
// bar taking part of it never makes a large enough screen "too small", and whether the desktop has
// a program that plays video (evidence clips open in it). Nothing is checked for a printer
// (reports are previewed without one; printing says so when there is none).
struct FirstShowEnvironment {
    int screenWidth = 1024;
    int screenHeight = 768;
    bool videoPlayer = true;
};
bool screenTooSmall(int width, int height);
std::string screenTooSmallText(const core::YearGlobals &years);
extern const char *const kNoVideoPlayerText;

// A rectangle on the desktop, in pixels.
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect &) const = default;
};
// The main window's frame kept inside `available` (the screen less its panels): the first show
// gives it the whole area; after the user resizes it, it is never larger than the area and is
// moved back in where it sticks out.
WindowRect keepInside(const WindowRect &available, const WindowRect &frame);

// The role as the about box and the status bar name it.
std::string displayedRole(const core::AppContext &ctx);
// The main window's status bar: who is logged in, and in which role.
std::string userStatusText(const core::AppContext &ctx);

// The about box's hidden key: Ctrl and Alt alone held with E (69, or 101 as some keyboards report it).
bool isVerboseLoggingKey(int key, bool ctrl, bool alt, bool shift);
inline constexpr const char *kVerboseLoggingText =
    "Verbose error logging is now switched on for the remainder of this session of TARLO";

// The newsletter prompt's answers and what Continue does with them.
enum class NewsletterChoice { None, SubscribeNow, AlreadySubscribed, RemindMe, Never };
// False (the prompt stays) only when nothing is chosen: a record that cannot be saved is reported
// and the prompt closes, so that it never traps the user.
// `openSubscribePage` opens the subscription page (see webPageAddress).
bool saveNewsletterChoice(core::AppContext &ctx, ui::UserInterface &ui, NewsletterChoice choice,
                          const std::string &subscribeCaption, const std::function<void()> &openSubscribePage);

// `TfmWelcome`: what the notice shows while the installation is not ready for the effective year.
struct WelcomeNotice {
    std::string caption;
    std::string headline;
    bool firstActivation = false;    // the stop picture and the confirmation box; OK only once ticked
    std::vector<std::string> lines;  // the memo, an empty entry for an empty line
    std::string guidanceAction;      // opened once when the first-activation notice closes; empty: none
};
// `captionOf` gives an action's current caption.
WelcomeNotice welcomeNotice(const core::AppContext &ctx, int pupilDataState,
                            const std::function<std::string(const std::string &)> &captionOf);

using core::webSiteAddress;  // core/desktop/WebPage.h
// The page of `acWebsite`, `acResourceCentre` or `acSubscribe` (whose query names the user and
// school, encoded); empty for any other action or while the site address is not set.
std::string webPageAddress(const core::AppContext &ctx, const std::string &action);
using core::OpenWebPage;  // core/desktop/WebPage.h

// What the first activation hands to the window.
struct ActivationServices {
    std::function<void()> checkForUpdates;  // the update action: it only tells the user what is new
    std::function<void()> showNewsletterPrompt;
    std::function<void()> showWelcome;
    // The one-off scoring-scheme conversion; true when the data was converted.
    std::function<bool()> convertScoringScheme;
    // Ends the program (the conversion was declined or failed).
    std::function<void()> terminate;
    // Looks up the desktop's mail program for the return submission (xdg-email and the default
    // mail client's name), before the unsent return is offered.
    std::function<void()> findDefaultMailClient;
    // The submission of the newest anonymised return by e-mail (the action that submits it).
    std::function<void()> submitAnonExport;
};

// `TfmAboutBox`'s lines, label then value.
std::vector<std::pair<std::string, std::string>> aboutBoxLines(const core::AppContext &ctx, const std::string &version);

class MainFormLogic {
public:
    using Today = std::function<dbf::Date()>;
    MainFormLogic(core::AppContext &ctx, ui::UserInterface &ui, Today today = {});

    // The first show: the File menu trim, the menu rules, the screen-size and video-player
    // warnings and the summer return reminder (whose date is stored in SiteSettings.REMINDED).
    FileMenuTrim FormShowCode(const FirstShowEnvironment &environment = {});
    // `FormShow`: FormShowCode inside the start-up error trap. An error is shown with the start-up
    // error text and gives nothing: the program then ends.
    std::optional<FileMenuTrim> FormShow(const FirstShowEnvironment &environment = {});
    // The first activation, once per run: the one-off scoring-scheme conversion (the program ends
    // when it does not succeed), the newsletter prompt, the System manager, data-entry and update
    // notices, the mail program's look-up, the unsent anonymised return and the welcome notice.
    void FormActivate(const ActivationServices &services);
    // Step 1 of the first activation: false when the program must end (after the warning).
    bool enforceScoringScheme(const ActivationServices &services);
    // The steps of the first activation, in its order.
    void offerNewsletter(const ActivationServices &services);
    void CheckUpdateDue(const ActivationServices &services);
    void offerUnsentReturn(const ActivationServices &services);
    bool welcomeDue() const;
    WelcomeNotice welcome() const;
    // An action's caption as the menu rules left it.
    std::string captionOf(const std::string &action) const;

    // Switched on by the about box's hidden key for the rest of the run; the crash logs then
    // record more (see setVerboseCrashLogging).
    bool VerboseErrorLogging = false;
    void switchOnVerboseLogging();

    // `ConfigureMainMenus`: the pupil-data state from the tables, then the rules.
    const MenuConfiguration &ConfigureMainMenus();
    MenuInputs menuInputs() const;

    int PupilDataState = 0;
    bool CurrentYearHasPupils = false;
    const MenuConfiguration &configuration() const { return configuration_; }
    StatusBanner banner() const { return systemStatusBanner(ctx_, PupilDataState); }

private:
    bool exportSubmittable(const std::string &type);
    bool schoolHasPupilsOnRoll(core::TableComponent &table);

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    Today today_;
    MenuConfiguration configuration_;
};

}  // namespace tarlo::shell
