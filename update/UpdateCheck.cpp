/*
 * Finds out whether a newer release exists and leads the user to the manual download, reaching the
 * user, network, browser and settings table through Services. checkForUpdates() tests the address,
 * asks leave to connect, fetches and parses the manifest, then compares versions. A newer version,
 * or Cancel after an unreadable manifest, leads on into manualUpdate(), which can also be started
 * directly. The settings table is written in two cases: a check that found nothing newer records
 * its date, and an agreed manual update records that it has started. The returned UpdateOutcome
 * tells the dialog what to do next.
 */
#include "update/UpdateCheck.h"

#include <charconv>
#include <vector>

#include "core/IniFile.h"
#include "core/dbf/DbfError.h"
#include "core/desktop/DesktopOpener.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableComponent.h"
#include "core/ui/MyDialogs.h"
#include "core/ui/UserInterface.h"

namespace tarlo::update {

using ui::Button;
using ui::MessageKind;

namespace {

// Strips all trailing slashes, because the path constants appended to the result begin with one.
// An address ending in "//" loses both.
std::string base(std::string address) {
    while (address.ends_with('/')) address.pop_back();
    return address;
}

// Splits dotted numbers, refusing the whole text if one piece is bad: "2.10" gives {2, 10}, while
// "", "2.", "2..1" and "-1" give nothing.
std::optional<std::vector<long>> versionParts(std::string_view v) {
    std::vector<long> parts;
    while (true) {
        const auto dot = v.find('.');
        const std::string_view piece = v.substr(0, dot);
        long n = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // from_chars() stops without error at the first character it cannot use, so comparing
        // `end` with the end of the piece is what refuses "1b". A number too large for long is
        // reported through ec.
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() || n < 0) return std::nullopt;
        parts.push_back(n);
        if (dot == std::string_view::npos) return parts;
        v.remove_prefix(dot + 1);
    }
}

// The settings table opened for one write and closed again, also after an error.
class LocalSettingsEdit {
public:
    // opened_ notes whether the table was closed beforehand, so that a table somebody else has
    // open is not closed by the destructor. The edit is made on the first record.
    explicit LocalSettingsEdit(core::TableComponent &t) : t_(t), opened_(!t.isOpen()) {
        if (opened_) t_.open();
        t_.first();
        // An empty table has no record to edit. Both users of this class catch the DbfError and
        // tell the user.
        if (t_.eof()) throw dbf::DbfError(dbf::ErrorCode::NotFound, "LocalSettings.dbf has no record");
        t_.edit();
    }
    // An edit still pending, as when setting a field threw before post(), is cancelled before the
    // table is closed. Exceptions are swallowed because this can run while another one unwinds,
    // when a second would end the program.
    ~LocalSettingsEdit() {
        try {
            if (t_.state() != dbf::CursorState::Browse && t_.isOpen()) t_.cancel();
            if (opened_) t_.close();
        } catch (...) {}
    }
    core::TableComponent *operator->() { return &t_; }
    core::TableComponent &operator*() { return t_; }

private:
    core::TableComponent &t_;
    bool opened_;
};

}  // namespace

// Version alone decides whether the text counts as a manifest: if it is missing or not dotted
// numbers, the result is empty. Released and the notes may be absent.
std::optional<Manifest> parseManifest(std::string_view text) {
    const core::IniFile ini = core::IniFile::parse(text);
    Manifest m;
    m.version = ini.readString("Tarlo", "Version");
    if (m.version.empty() || !versionParts(m.version)) return std::nullopt;
    m.released = ini.readString("Tarlo", "Released");
    m.notes = ini.readString("Tarlo", "Notes");
    // Adds Notes1 up to Notes99 and stops at the first gap, so Notes3 is not read when Notes2 is
    // missing. Notes "A" with Notes1 "B" gives "A\rB"; without Notes there is no leading "\r".
    for (int i = 1; i < 100; ++i) {
        const auto line = ini.value("Tarlo", "Notes" + std::to_string(i));
        if (!line) break;
        m.notes += (m.notes.empty() ? "" : "\r") + *line;
    }
    return m;
}

// Compares number by number, not as text: "2.9" is below "2.10" because 9 < 10.
std::optional<int> compareVersions(std::string_view a, std::string_view b) {
    auto x = versionParts(a), y = versionParts(b);
    if (!x || !y) return std::nullopt;
    // The shorter list is padded with zeros, so "2.1" becomes {2, 1, 0} and equals "2.1.0".
    // Without this the vector comparison would rank the shorter one lower.
    x->resize(std::max(x->size(), y->size()), 0);
    y->resize(x->size(), 0);
    return *x < *y ? -1 : (*x == *y ? 0 : 1);
}

UpdateCheck::UpdateCheck(Services services, UpdateSettings settings)
    : s_(std::move(services)), settings_(std::move(settings)) {}

std::string UpdateCheck::manifestAddress() const { return base(settings_.updateAddress) + std::string(kManifestPath); }

std::string UpdateCheck::manualPageAddress() const {
    return base(settings_.updateAddress) + std::string(kManualPagePath);
}

bool UpdateCheck::serverAddressUsable() {
    if (settings_.updateAddress.empty()) {
        s_.ui.inform(MessageKind::Error,
                     "TARLO cannot check for updates because the address of the TARLO update server has not been set "
                     "(TARLO.INI, section [TARLO], key \"Update Address\").\r\rPlease contact your support provider.",
                     kUpdateHelpContext);
        return false;
    }
    // Only a secure connection: anyone on the way could otherwise tell users of a false release.
    if (!settings_.updateAddress.starts_with("https://")) {
        s_.ui.inform(MessageKind::Error,
                     "TARLO cannot check for updates because the address of the TARLO update server, \"" +
                         settings_.updateAddress +
                         "\", is not a secure (https://) address (TARLO.INI, section [TARLO], key \"Update "
                         "Address\").\r\rPlease contact your support provider.",
                     kUpdateHelpContext);
        return false;
    }
    return true;
}

// A DbfError ends here with a message, so failing to store the date does not change the outcome of
// the check.
void UpdateCheck::recordCheckDate() {
    try {
        LocalSettingsEdit local(s_.localSettings);
        core::CursorRecord(*local).set(fields::LocalSettings::LASTUPDATE, s_.today());
        local->post();
    } catch (const dbf::DbfError &e) {
        s_.ui.inform(MessageKind::Error, "Cannot open local settings table to record the date of this check for "
                                         "updates.\r\r" +
                                             std::string(e.what()));
    }
}

UpdateOutcome UpdateCheck::checkForUpdates() {
    // Tested before the question below, so the user is not asked to allow a connection that will
    // not be tried.
    if (!serverAddressUsable()) return UpdateOutcome::Stay;
    if (s_.ui.ask(MessageKind::Confirmation,
                  "TARLO is about to connect to the Internet in order to check whether an update for this system is "
                  "available.  If you are running a firewall or other Internet security package, you may receive a "
                  "warning that this program, " +
                      settings_.programName +
                      ", is attempting to connect to the Internet; if you receive such a warning, please allow the "
                      "connection to take place.\r\rIf you permanently block connections from this software, you will "
                      "not be able to download automatic updates until you manually remove the download block from "
                      "your Internet security package.\r\rTo proceed, click 'OK'.",
                  Button::Ok | Button::Cancel, Button::None, kUpdateHelpContext) != Button::Ok)
        return UpdateOutcome::Close;

    status_ = "Checking version information";
    const FetchResult r = s_.fetcher.fetch(manifestAddress());
    std::optional<Manifest> manifest;
    // manifest stays empty both when the fetch did not succeed and when the body that arrived is
    // not a manifest.
    if (r.kind == FetchResult::Kind::Ok) manifest = parseManifest(r.body);
    // This kind and NotFound must be handled before the test of manifest, which is empty for them
    // too and would show the gateway and proxy message instead of their own.
    if (r.kind == FetchResult::Kind::NoConnection) {
        status_.clear();
        s_.ui.inform(MessageKind::Error, "Failed to connect to the Internet.  Please ensure an Internet connection is "
                                         "available before trying again.");
        return UpdateOutcome::Stay;
    }
    if (r.kind == FetchResult::Kind::NotFound) {
        s_.ui.inform(MessageKind::Error,
                     "The required update control file cannot be found on the TARLO update server.\rIt is possible "
                     "that the TARLO update server is temporarily down for maintenance.\r\rPlease try again shortly.");
        return UpdateOutcome::Close;
    }
    if (!manifest) {
        // Once per check: Retry lets the user set a proxy and check again.
        status_.clear();
        const Button b = ui::MyMessageDlg(
            s_.ui, settings_.productYearTitle + " check for updates error",
            "The required update control file cannot be accessed on the TARLO update server.  The possible reasons "
            "for this are as follows:\r\r1. A gateway connection to the Internet has been detected, but the Internet "
            "is not available.\r2. A proxy connection to the Internet is required and no proxy information has been "
            "entered.\r3. A firewall has blocked TARLO from connecting to the Internet.\r\rTo cancel the automatic "
            "update and launch a web browser to allow manual download of updates from the TARLO manual updates web "
            "page, click 'Cancel'; to try the automatic update again or to enter proxy information, click 'Retry'; ",
            MessageKind::Error, Button::Retry | Button::Cancel, Button::Retry, kUpdateHelpContext);
        // Only Cancel leads to the browser. Any other answer keeps the dialog open, and no second
        // fetch is made from here.
        if (b != Button::Cancel) return UpdateOutcome::Stay;
        // The update dialog stays on top of other windows, so it is hidden before the browser
        // opens. It need not be shown again, since manualUpdate() returns either Close or
        // Terminate.
        if (s_.hideDialog) s_.hideDialog();
        return manualUpdate();
    }
    // parseManifest() has already accepted the manifest's version, so there is no result only if
    // the running version's text is not dotted numbers; the manifest's version then counts as
    // newer. Manifest "2.1" against running "2.1.0" gives 0, which means no update.
    const int order = compareVersions(manifest->version, settings_.version).value_or(1);
    if (order <= 0) {
        s_.ui.inform(MessageKind::Information, "No update available; your computer is running the latest version of " +
                                                   settings_.productYearTitle);
        recordCheckDate();
        return UpdateOutcome::Close;
    }
    std::string text = "A newer version of TARLO is available: version " + manifest->version;
    // Released and the notes are optional in the manifest, and each part of the text is left out
    // when its value is empty.
    if (!manifest->released.empty()) text += ", released " + manifest->released;
    text += ". You are running version " + settings_.version + ".";
    if (!manifest->notes.empty()) text += "\r\rWhat is new:\r" + manifest->notes;
    text += "\r\rThe TARLO manual updates web page explains how to install it:\r" + manualPageAddress();
    // The day is not recorded: the newer version is not installed yet, so the check stays due.
    s_.ui.inform(MessageKind::Information, text, kUpdateHelpContext);
    return manualUpdate();
}

std::string UpdateCheck::confirmationText() const {
    const std::string &t = settings_.productYearTitle, &v = settings_.version;
    return "The current version of " + t + " installed on your computer is " + v +
           " - you will only need to download an update if the version available online is higher than " + v +
           "\r\rThe " + t + " installation directory, which is needed during the manual update process, is: \r" +
           settings_.programFolder + "\r\rDo you wish to start a manual update of TARLO?";
}

// Three questions stand between the click and the end of the program, and refusing any of them
// returns Close with the settings table untouched. Terminate is returned only after the record has
// been posted.
UpdateOutcome UpdateCheck::manualUpdate() {
    if (s_.ui.ask(MessageKind::Confirmation,
                  "If you click 'OK' at this dialog, TARLO will attempt to launch your web browser to display the "
                  "TARLO manual updates web page, which includes full details of how the manual updates may be "
                  "applied.",
                  Button::Ok | Button::Cancel, Button::None, kUpdateHelpContext) != Button::Ok)
        return UpdateOutcome::Close;
    // Needed here as well, because the manual button calls this method without going through
    // checkForUpdates().
    if (!serverAddressUsable()) return UpdateOutcome::Close;
    // A browser that does not open does not end the route: the user gets the address to copy, and
    // the confirmation still follows.
    if (!s_.opener.openUrl(manualPageAddress()))
        s_.ui.inform(MessageKind::Error,
                     "TARLO has been unable to display the TARLO manual updates web page because there does not "
                     "appear to be a application associated with html web pages on this machine.\r\rIf you have a "
                     "web browser installed on this machine, please start it now and then copy and paste the "
                     "following web address into your browser:\r\r" +
                         manualPageAddress());
    if (!s_.confirmManualUpdate(confirmationText())) {
        s_.ui.inform(MessageKind::Information,
                     "Your browser can now be closed.  To return to working with TARLO, please click the TARLO "
                     "button on your desktop's task bar.");
        return UpdateOutcome::Close;
    }
    if (s_.ui.ask(MessageKind::Confirmation,
                  "In order to allow the TARLO program files to be updated, TARLO must be closed.\r\rTo update TARLO, "
                  "please follow the instructions given on the TARLO manual updates web page, currently displayed in "
                  "your browser.\r\rIf you click 'OK' at this dialog, TARLO will automatically close; if you wish to "
                  "continue working in TARLO, click 'Cancel'",
                  Button::Ok | Button::Cancel, Button::None, kUpdateHelpContext) != Button::Ok)
        return UpdateOutcome::Close;
    // The three fields go into one edit and one post(), before Terminate is returned. On a
    // DbfError the outcome is Close, so the program keeps running when the start of the update
    // could not be recorded.
    try {
        LocalSettingsEdit local(s_.localSettings);
        namespace L = fields::LocalSettings;
        core::CursorRecord row(*local);
        row.set(L::UPDATING, true);
        row.set(L::UPDSTARTED, s_.today());
        // This is the version now running, the one the manual update is to replace.
        row.set(L::LAST_VER, settings_.version);
        local->post();
    } catch (const dbf::DbfError &) {
        s_.ui.inform(MessageKind::Error,
                     "Cannot open local settings table to flag manual update started - process aborted.");
        return UpdateOutcome::Close;
    }
    return UpdateOutcome::Terminate;
}

// Any answer other than No counts as consent here, whereas the OK/Cancel questions above go on
// only for OK.
bool UpdateCheck::confirmProxyWanted() {
    const std::string &t = settings_.productYearTitle;
    return s_.ui.ask(MessageKind::Confirmation,
                     "The " + t +
                         " web update process will automatically use the same proxy settings as your "
                         "desktop, which your web browser, for example Firefox, also uses to connect to the Internet.\r"
                         "Proxy server information should therefore only need to be set if, for example, you are "
                         "connecting to an authenticating proxy server that requires a user name and password.\r\rAre "
                         "you sure you need to configure proxy server settings?",
                     Button::Yes | Button::No) != Button::No;
}

}  // namespace tarlo::update
