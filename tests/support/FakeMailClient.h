#pragma once
// A fake mail program registered as the desktop's mailto: handler, for tests that hand e-mails to
// the real xdg-email: a desktop file in a private XDG_DATA_HOME, the default in a private
// XDG_CONFIG_HOME's mimeapps.list, no desktop environment named (xdg-email's generic way, through
// xdg-open), and a handler that records each mailto: address it is given and exits with the code
// the test sets. For the object's life the environment is the fake desktop's; it is put back after.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarlo::test {

// One e-mail as the mail program received it, its mailto: address taken apart.
struct ReceivedMail {
    std::string to;
    std::string subject, body;
    std::vector<std::string> attachments;
    std::string uri;  // as given
};

class FakeMailClient {
public:
    // `folder` is the test's own, empty; `name` is the desktop file's Name=.
    explicit FakeMailClient(const std::string &folder, const std::string &name = "Example Mail") : folder_(folder) {
        namespace fs = std::filesystem;
        fs::create_directories(folder + "/bin");
        fs::create_directories(folder + "/share/applications");
        fs::create_directories(folder + "/config");
        write(folder + "/bin/fake-mail",
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + record() +
                  "'\necho ---- >> '" + record() + "'\nexit $(cat '" + folder + "/exit' 2>/dev/null || echo 0)\n");
        fs::permissions(folder + "/bin/fake-mail", fs::perms::owner_all);
        write(folder + "/share/applications/fake-mail.desktop",
              "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + folder +
                  "/bin/fake-mail %u\nMimeType=x-scheme-handler/mailto;\n");
        write(folder + "/config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n");
        set("XDG_DATA_HOME", folder + "/share");
        set("XDG_DATA_DIRS", folder + "/share");
        set("XDG_CONFIG_HOME", folder + "/config");
        set("XDG_CONFIG_DIRS", folder + "/config");
        // A graphical session with no desktop environment named: xdg-email opens the mailto:
        // address with the default handler. Nothing else may answer instead of it.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS",
                                 "MAILER", "DISPLAY"})
            set(name, std::nullopt);
        set("WAYLAND_DISPLAY", "tarlo-test-no-such-display");
        set("BROWSER", "false");
    }
    ~FakeMailClient() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    FakeMailClient(const FakeMailClient &) = delete;
    FakeMailClient &operator=(const FakeMailClient &) = delete;

    // The handler's exit code from now on (0: it took the e-mail).
    void exitWith(int code) { write(folder_ + "/exit", std::to_string(code) + "\n"); }
    std::string record() const { return folder_ + "/received"; }

    // Every e-mail the handler was given, in order.
    std::vector<ReceivedMail> received() const {
        std::vector<ReceivedMail> out;
        std::ifstream in(record());
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) {
            if (line != "----") {
                args.push_back(line);
                continue;
            }
            out.push_back(parse(args.empty() ? std::string() : args.front()));
            args.clear();
        }
        return out;
    }

    // RFC 6068: "mailto:" to "?" field=value&..., each part percent-encoded.
    static ReceivedMail parse(const std::string &uri) {
        ReceivedMail m;
        m.uri = uri;
        std::string rest = uri.rfind("mailto:", 0) == 0 ? uri.substr(7) : uri;
        const std::size_t q = rest.find('?');
        m.to = decoded(rest.substr(0, q));
        if (q == std::string::npos) return m;
        std::stringstream fields(rest.substr(q + 1));
        for (std::string field; std::getline(fields, field, '&');) {
            const std::size_t eq = field.find('=');
            const std::string key = field.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : decoded(field.substr(eq + 1));
            if (key == "subject") m.subject = value;
            if (key == "body") m.body = value;
            if (key == "attach") m.attachments.push_back(value);
            if (key == "to") m.to += (m.to.empty() ? "" : ",") + value;
        }
        return m;
    }

private:
    static std::string decoded(const std::string &s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '%' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    }
    static void write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    void set(const char *name, const std::optional<std::string> &value) {
        const char *old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tarlo::test
