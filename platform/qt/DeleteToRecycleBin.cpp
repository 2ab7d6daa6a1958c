#include "platform/qt/DeleteToRecycleBin.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarlo::platform {

bool DeleteToRecycleBin(const std::string &path) {
    const QString name = QString::fromStdString(path);
    if (path.empty() || !QFileInfo::exists(name)) return false;
    // The home trash lies in the user's data folder, which a new account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(name);
}

}  // namespace tarlo::platform
