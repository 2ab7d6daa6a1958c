/*
 * Hands local files and web addresses to the desktop through QDesktopServices and returns its
 * answer.
 */
#include "platform/qt/QtDesktopOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tarlo::qt {

bool QtDesktopOpener::openFile(const std::string &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool QtDesktopOpener::openUrl(const std::string &address) {
    // Strict parsing makes a malformed address invalid instead of repairing it. QUrl gives the
    // scheme in lower case, so "HTTPS:" passes too.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace tarlo::qt
