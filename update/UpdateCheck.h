#pragma once
// The update check: what the update dialog does, without Qt. It fetches the manifest of the
// newest release over HTTPS from the update server named in TARLO.INI and tells the user whether
// a newer release exists and where to get it. It never downloads or runs a program; a manual
// update is the user's own, guided by the manual-updates web page.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dbf/Value.h"

namespace tarlo::core {
class DesktopOpener;
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::update {

inline constexpr int kUpdateHelpContext = 5260;
inline constexpr std::string_view kManifestPath = "/tarlo/updates/automatic/tarlo2.inf";
inline constexpr std::string_view kManualPagePath = "/tarlo/updates/manual/tarlo2.htm";

// One fetch of the manifest.
struct FetchResult {
    enum class Kind {
        Ok,            // the body arrived
        NoConnection,  // no network, the host unknown or refusing, or no answer in time
        NotFound,      // HTTP 404
        Failed,        // any other fault: an HTTP error, a TLS failure, a body too large
    };
    Kind kind = Kind::Failed;
    std::string body;
    std::string error;  // for the log of a failure
};

class UpdateFetcher {
public:
    virtual ~UpdateFetcher() = default;
    virtual FetchResult fetch(const std::string &url) = 0;
};

// The manifest of the newest release, an INI text: Version (dotted numbers, required), Released,
// Notes (lines joined by "\n" in the text as "\n" escapes or continued keys Notes1, Notes2...).
struct Manifest {
    std::string version;
    std::string released;
    std::string notes;
};
std::optional<Manifest> parseManifest(std::string_view text);
// -1, 0 or 1 comparing dotted version numbers ("2.1" == "2.1.0"); nothing when either is not one.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

struct UpdateSettings {
    std::string updateAddress;     // TARLO.INI [TARLO] "Update Address"; no built-in host
    std::string version;           // the running program's version text
    std::string productYearTitle;  // "TARLO 2011"
    std::string programName;       // the program's file name, for the firewall notice
    std::string programFolder;
};

// What the dialog does after a button.
enum class UpdateOutcome {
    Stay,       // the dialog stays open
    Close,      // the dialog closes
    Terminate,  // a manual update was recorded: the program ends
};

class UpdateCheck {
public:
    struct Services {
        ui::UserInterface &ui;
        core::DesktopOpener &opener;
        UpdateFetcher &fetcher;
        core::TableComponent &localSettings;
        std::function<dbf::Date()> today;
        // `TfmConfirmManualUpdate`: true for Yes.
        std::function<bool(const std::string &text)> confirmManualUpdate;
        // Hides the dialog before the manual route starts from a failed check.
        std::function<void()> hideDialog = {};
    };

    UpdateCheck(Services services, UpdateSettings settings);

    // `btUpdateClick`.
    UpdateOutcome checkForUpdates();
    // `btManualUpdateClick`.
    UpdateOutcome manualUpdate();
    // `btProxyClick`'s question: true when the user wants to set the proxy.
    bool confirmProxyWanted();

    // Status line of the dialog, after the last step.
    const std::string &status() const { return status_; }
    std::string manifestAddress() const;
    std::string manualPageAddress() const;
    std::string confirmationText() const;

private:
    // The server's base address when it is set and https; otherwise tells the user.
    bool serverAddressUsable();
    void recordCheckDate();

    Services s_;
    UpdateSettings settings_;
    std::string status_;
};

}  // namespace tarlo::update
