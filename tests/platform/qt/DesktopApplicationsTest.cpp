// Whether the desktop has a program for video: the freedesktop MIME database written into private
// XDG folders as a desktop would, and xdg-mime stand-ins on PATH.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "platform/qt/DesktopApplications.h"

namespace tarlo::qt {
namespace {

// The XDG folders and PATH pointed at a scratch tree for the test's life.
class ScratchDesktop {
public:
    ScratchDesktop() {
        // The old values are read before the first one is replaced, so that the destructor can put
        // them back.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"})
            saved_[name] = qgetenv(name);
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("etc-xdg").toUtf8());
        qputenv("XDG_DATA_HOME", path("local-share").toUtf8());
        qputenv("XDG_DATA_DIRS", path("usr-share").toUtf8());
        qputenv("PATH", path("bin").toUtf8());
        // The folders exist even when a case writes no file, so that case tests an empty desktop
        // and not a missing one.
        for (const char *folder : {"config", "etc-xdg", "local-share/applications", "usr-share/applications", "bin"})
            QDir().mkpath(path(folder));
    }
    ~ScratchDesktop() {
        // The environment belongs to the whole process, so later tests would see the scratch
        // folders without this. The tree itself goes afterwards, when dir_ is destroyed.
        for (const auto &[name, value] : saved_) qputenv(name.c_str(), value);
    }
    QString path(const QString &relative) const { return dir_.filePath(relative); }
    void write(const QString &relative, const QByteArray &text, bool executable = false) const {
        // Makes the parent folder first, which the vendor case needs for applications/kde.
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closing writes out the buffered text before the file is made executable or read by the
        // code under test.
        f.close();
        if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

private:
    QTemporaryDir dir_;
    std::map<std::string, QByteArray> saved_;
};

// The entry claims video/mp4 itself, yet that alone does not count: in the "only removed" case it
// is installed and the answer is still false.
const QByteArray kPlayer = "[Desktop Entry]\nType=Application\nName=Player\nExec=player %f\nMimeType=video/mp4;\n";

TEST(DesktopApplications, AVideoProgramIsOneTheDesktopNamesAndHas) {
    struct File {
        const char *path;
        QByteArray text;
        bool executable = false;
    };
    struct Case {
        const char *what;
        std::vector<File> files;
        bool found;
    };
    // Without xdg-mime, a listed name counts when its desktop file is installed, so
    // gone.desktop;player.desktop succeeds on its second entry. The name kde-player.desktop is
    // also found as kde/player.desktop, and ../player.desktop is not followed. When xdg-mime
    // succeeds its answer stands: vlc.desktop counts with no such file written, and empty output
    // means none. If it exits with 4, the database is asked.
    const std::vector<Case> cases = {
        {"nothing at all", {}, false},
        {"the user's default",
         {{"config/mimeapps.list", "[Default Applications]\nvideo/mp4=player.desktop;\n"},
          {"local-share/applications/player.desktop", kPlayer}},
         true},
        {"a default whose program is gone",
         {{"config/mimeapps.list", "[Default Applications]\nvideo/mp4=gone.desktop;\n"}},
         false},
        {"only removed",
         {{"config/mimeapps.list", "[Removed Associations]\nvideo/mp4=player.desktop;\n"},
          {"usr-share/applications/player.desktop", kPlayer}},
         false},
        {"another kind of video only",
         {{"config/mimeapps.list", "[Default Applications]\nvideo/webm=player.desktop;\n"},
          {"usr-share/applications/player.desktop", kPlayer}},
         false},
        {"the system's cache, second entry installed",
         {{"usr-share/applications/mimeinfo.cache", "[MIME Cache]\nvideo/mp4=gone.desktop;player.desktop;\n"},
          {"usr-share/applications/player.desktop", kPlayer}},
         true},
        {"an added association of the system's configuration",
         {{"etc-xdg/mimeapps.list", "[Added Associations]\nvideo/mp4=player.desktop\n"},
          {"usr-share/applications/player.desktop", kPlayer}},
         true},
        {"the older defaults list",
         {{"usr-share/applications/defaults.list", "[Default Applications]\nvideo/mp4=player.desktop\n"},
          {"usr-share/applications/player.desktop", kPlayer}},
         true},
        {"a vendor's folder",
         {{"usr-share/applications/mimeinfo.cache", "[MIME Cache]\nvideo/mp4=kde-player.desktop;\n"},
          {"usr-share/applications/kde/player.desktop", kPlayer}},
         true},
        {"a name leading out of the folders",
         {{"config/mimeapps.list", "[Default Applications]\nvideo/mp4=../player.desktop;\n"},
          {"local-share/player.desktop", kPlayer}},
         false},
        {"xdg-mime names one", {{"bin/xdg-mime", "#!/bin/sh\necho vlc.desktop\n", true}}, true},
        {"xdg-mime names none", {{"bin/xdg-mime", "#!/bin/sh\nexit 0\n", true}}, false},
        {"xdg-mime fails, the database has one",
         {{"bin/xdg-mime", "#!/bin/sh\nexit 4\n", true},
          {"config/mimeapps.list", "[Default Applications]\nvideo/mp4=player.desktop;\n"},
          {"local-share/applications/player.desktop", kPlayer}},
         true},
    };
    for (const Case &c : cases) {
        // Built inside the loop, so the files of one case are gone and the environment is restored
        // before the next begins.
        ScratchDesktop desktop;
        for (const File &f : c.files) desktop.write(QString::fromUtf8(f.path), f.text, f.executable);
        EXPECT_EQ(desktopHasProgramFor(QString::fromLatin1(kVideoMimeType)), c.found) << c.what;
    }
}

}  // namespace
}  // namespace tarlo::qt
