/*
 * Decides whether the desktop has a program for a MIME type. It runs xdg-mime first and takes any
 * non-empty answer as yes; failing that, it reads the association lists in the configuration and
 * application folders until one names a desktop file that exists. Nothing is cached, so each call
 * asks again.
 */
#include "platform/qt/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tarlo::qt {

namespace {

QStringList applicationFolders() { return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation); }

// A desktop file id names "applications/<id>", or, with its dashes read as folders, a file in a
// subfolder ("kde-player.desktop" as "kde/player.desktop").
bool desktopFileExists(const QString &id) {
    // Ids come from list files, so an empty one, an absolute one or one with ".." is refused
    // before it is joined to a folder.
    if (id.isEmpty() || id.contains(QLatin1String("..")) || id.startsWith(QLatin1Char('/'))) return false;
    for (const QString &folder : applicationFolders()) {
        const QDir dir(folder);
        if (QFileInfo(dir.filePath(id)).isFile()) return true;
        QString nested = id;
        // Dashes turn into slashes one at a time from the left, with a try after each:
        // "kde-video-player.desktop", then "kde/video-player.desktop", then
        // "kde/video/player.desktop". Every pass removes a dash, so the loop ends.
        for (qsizetype dash = nested.indexOf(QLatin1Char('-')); dash >= 0; dash = nested.indexOf(QLatin1Char('-'))) {
            nested[dash] = QLatin1Char('/');
            if (QFileInfo(dir.filePath(nested)).isFile()) return true;
        }
    }
    return false;
}

// The desktop file ids a list file gives `mimeType` in the sections that add programs.
QStringList associationsIn(const QString &path, const QString &mimeType) {
    QStringList ids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return ids;
    bool adds = false;
    // The equals sign keeps "video/mp4" from matching a longer type such as "video/mp4v-es".
    const QString key = mimeType + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header sets the flag afresh, so entries under another one, such as [Removed
            // Associations], are skipped.
            adds = line == QLatin1String("[Default Applications]") || line == QLatin1String("[Added Associations]") ||
                   line == QLatin1String("[MIME Cache]");
            continue;
        }
        if (adds && line.startsWith(key))
            for (const QString &id : line.mid(key.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                ids << id.trimmed();
    }
    return ids;
}

bool databaseNamesProgramFor(const QString &mimeType) {
    QStringList lists;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    for (const QString &folder : applicationFolders())
        for (const char *name : {"mimeapps.list", "defaults.list", "mimeinfo.cache"})
            lists << QDir(folder).filePath(QLatin1String(name));
    // An id whose desktop file is gone does not count, and the search goes on to the next.
    for (const QString &list : lists)
        for (const QString &id : associationsIn(list, mimeType))
            if (desktopFileExists(id)) return true;
    return false;
}

bool xdgMimeNamesProgramFor(const QString &mimeType) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A failed start, a wait beyond ten seconds, a crash or a non-zero exit all count as no
    // answer, which sends desktopHasProgramFor on to the lists.
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return false;
    }
    return !QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty();
}

}  // namespace

bool desktopHasProgramFor(const QString &mimeType) {
    return xdgMimeNamesProgramFor(mimeType) || databaseNamesProgramFor(mimeType);
}

}  // namespace tarlo::qt
