/*
 * Finds xdg-email and xdg-mime and runs them with argument lists. For a draft, compose() starts
 * xdg-email and returns at once, while send() waits for it in a nested event loop and turns its
 * exit code into a result. Both check the address before they build the arguments. Programs are
 * looked up at each call, so a changed search path applies from the next one.
 */
#include "platform/qt/QtMailComposer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QStandardPaths>
#include <QStringList>

namespace tarlo::qt {

// With no folders set, findExecutable searches the PATH; otherwise it looks only in those given. A
// program not found gives an empty string, which the callers test for.
std::string QtMailComposer::findProgram(const char *name) const {
    QStringList folders;
    for (const std::string &f : searchPath_) folders << QString::fromStdString(f);
    return QStandardPaths::findExecutable(QString::fromLatin1(name), folders).toStdString();
}

bool QtMailComposer::available() { return !findProgram("xdg-email").empty(); }

namespace {
QStringList argumentsOf(const core::MailDraft &draft) {
    QStringList args{QStringLiteral("--utf8")};
    if (!draft.subject.empty()) args << QStringLiteral("--subject") << QString::fromStdString(draft.subject);
    if (!draft.body.empty()) args << QStringLiteral("--body") << QString::fromStdString(draft.body);
    for (const std::string &file : draft.attachments)
        args << QStringLiteral("--attach") << QString::fromStdString(file);
    // The address last, on its own, as xdg-email documents it (it takes no "--"); the callers
    // have refused one that starts with "-".
    if (!draft.to.empty()) args << QString::fromStdString(draft.to);
    return args;
}

// The Name= of a desktop file found in the XDG application folders.
std::string desktopFileName(const QString &file) {
    // A file that cannot be opened, or has no Name= in its [Desktop Entry] section, passes the
    // search to the next folder.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QFile f(QDir(folder).filePath(file));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        bool entry = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('['))) entry = line == QLatin1String("[Desktop Entry]");
            // "Name=Mail" gives "Mail", the text after the first five characters; a translated
            // "Name[de]=" does not match.
            if (entry && line.startsWith(QLatin1String("Name="))) return line.mid(5).toStdString();
        }
    }
    return {};
}
}  // namespace

std::string QtMailComposer::defaultClientName() {
    const QString xdgMime = QString::fromStdString(findProgram("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
    const QString file = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // The answer must be a bare file name, since it is joined to each application folder.
    if (file.isEmpty() || file.contains(QLatin1Char('/'))) return {};
    return desktopFileName(file);
}

std::string QtMailComposer::programPath() { return findProgram("xdg-email"); }

int QtMailComposer::send(const core::MailDraft &draft) {
    const QString xdgEmail = QString::fromStdString(findProgram("xdg-email"));
    if (xdgEmail.isEmpty()) return -1;
    if (!core::isHandableMailAddress(draft.to)) return core::kMapiUnknownRecipient;
    QProcess process;
    process.start(xdgEmail, argumentsOf(draft));
    if (!process.waitForStarted(10000)) return -1;
    // The mail program may keep its window open a long time: the windows stay painted meanwhile.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A process that has already ended may have sent its finished signal, and a quit() before
    // exec() has no effect: without this check the loop could wait forever.
    if (process.state() != QProcess::NotRunning) loop.exec();
    // After a crash the exit code means nothing, so it is not translated.
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return core::mailResultOfExit(process.exitCode());
}

// Events are still handled during the wait, so other slots can run before this returns.
void QtMailComposer::pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool QtMailComposer::compose(const core::MailDraft &draft) {
    const QString xdgEmail = QString::fromStdString(findProgram("xdg-email"));
    if (xdgEmail.isEmpty() || !core::isHandableMailAddress(draft.to)) return false;
    // True means that xdg-email was started, not that a draft opened; it runs on independently.
    return QProcess::startDetached(xdgEmail, argumentsOf(draft));
}

}  // namespace tarlo::qt
