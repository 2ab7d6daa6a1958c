#pragma once
// Fixtures of the start-up tests: a demo data tree in a private folder with a program folder
// beside it, the user's private folders, a fixed computer, table edits, file snapshots, and other
// processes driven through their standard input and output.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/AppContext.h"
#include "core/dbf/cursor/Cursor.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

extern char **environ;

namespace tarlo::shell::test {

namespace fs = std::filesystem;

inline constexpr const char *kPassword = "k#r#vbo";
inline constexpr const char *kMachineId = "0123456789abcdef0123456789abcdef";
inline constexpr const char *kHostName = "ROOM-12";

inline std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file below `root` with its content, to show that nothing was written.
inline std::map<std::string, std::string> snapshot(const std::string &root) {
    std::map<std::string, std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().string()] = readBytes(e.path().string());
    return out;
}

// Edits a one-row (or the first) record of a table of the tree.
inline void setFields(const std::string &path, const std::map<std::string, dbf::Value> &values,
                      std::uint32_t recno = 0) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(path, o);
    if (recno)
        c.goTo(recno);
    else
        c.first();
    c.edit();
    for (const auto &[name, value] : values) c.setField(name, value);
    c.post();
    c.close();
}

inline dbf::Value text(std::string s) { return dbf::Value::text(std::move(s)); }
inline dbf::Value number(double d) { return dbf::Value::number(d); }
inline dbf::Value logical(bool b) { return dbf::Value::logical(b); }

// Rows of a table as texts of one field, in table order.
inline std::vector<std::string> column(const std::string &path, const std::string &field) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = kPassword;
    c.open(path, o);
    c.setOrder("");
    std::vector<std::string> out;
    for (c.first(); !c.eof(); c.next()) {
        const dbf::Value v = c.field(field);
        std::string s;
        switch (v.type()) {
        case dbf::ValueType::Number: s = v.isBlank() ? "" : std::to_string(static_cast<long long>(v.asNumber())); break;
        case dbf::ValueType::Logical: s = v.asLogical() ? "T" : "F"; break;
        case dbf::ValueType::Date: s = v.asDate().toDtos(); break;
        case dbf::ValueType::Text: s = v.asText(); break;
        }
        s.erase(s.find_last_not_of(' ') + 1);
        out.push_back(s);
    }
    return out;
}

// A private folder per test, removed afterwards.
class Sandbox {
public:
    Sandbox() {
        std::string tmpl = (fs::temp_directory_path() / "tarlo-shell-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~Sandbox() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;
    const std::string &path() const { return path_; }
    std::string at(const std::string &relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// A demo tree of one installation type, a program folder whose TARLO.INI names it, and the
// private folders of the user.
class StartupTree {
public:
    // `year` and `historyYears`, when not 0: the effective year and the year tables before it.
    explicit StartupTree(mkdemo::InstallType type = mkdemo::InstallType::School, int pupils = 0, bool users = false,
                         int year = 0, int historyYears = 0) {
        options.outDir = box.at("tree");
        options.type = type;
        options.pupils = pupils;
        options.users = users;
        if (year) options.year = year;
        if (historyYears) options.historyYears = historyYears;
        mkdemo::writeDemoTree(options);
        fs::create_directories(app());
        writeBytes(app() + "/TARLO.INI", "[TARLO]\r\nData Directory=" + root() + "\r\n");
        fs::create_directories(box.at("run"));
        fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
    }

    std::string root() const { return box.at("tree"); }
    std::string app() const { return box.at("app"); }
    std::string data(const std::string &relative) const { return root() + "/" + relative; }
    std::string tempFolder() const { return box.at("run/tarlo"); }

    StartupOptions startupOptions() const {
        StartupOptions o;
        o.runningVersion = "2.6.0.0";
        o.privateFolders = {box.at("run"), box.at("cache")};
        o.computer = [] { return ComputerIdentity{kMachineId, kHostName}; };
        o.lockWait.recheckIntervalMs = 1;
        return o;
    }

    Sandbox box;
    mkdemo::DemoOptions options;
};

// Another process of the tests, spoken to a line at a time.
class ChildProcess {
public:
    // `env` adds to (or replaces in) this process's environment; `folder` is the working folder.
    explicit ChildProcess(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {},
                          const std::string &folder = {}) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> envText;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
        }
        for (const auto &[k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char *> envp;
        for (std::string &e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            throw std::runtime_error("cannot start " + args[0]);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~ChildProcess() {
        closeInput();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(stdout_);
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The next line of output; empty at its end or after `timeoutMs`.
    std::string readLine(int timeoutMs = 30000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{stdout_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char buf[256];
            const ssize_t n = ::read(stdout_, buf, sizeof buf);
            if (n <= 0) return {};
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }
    void closeInput() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }
    // The exit code; -1 when it has not ended within `timeoutMs`.
    int wait(int timeoutMs = 30000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > until) return -1;
            ::usleep(5000);
        }
    }
    bool running() {
        int status = 0;
        return !exited_ && ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    void terminate() {
        if (!exited_) ::kill(pid_, SIGTERM);
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

}  // namespace tarlo::shell::test
