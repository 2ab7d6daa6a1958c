#pragma once
// Text between the program's UTF-8 strings and Qt's QString, in one place for every Qt view.

#include <QString>

#include <string>
#include <string_view>

namespace tarlo::qt {

inline QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string toStdString(const QString &s) { return s.toStdString(); }

}  // namespace tarlo::qt

#include <QCoreApplication>
#include <QVariant>

namespace tarlo::qt {

// The program's title, which message boxes without a caption of their own carry (the main window
// sets it with its own caption). It is kept apart from Qt's application display name, which Qt
// would append to the caption of every window: Tarlo's windows carry exactly the captions given.
inline QString applicationTitle() {
    const QVariant title =
        QCoreApplication::instance() ? QCoreApplication::instance()->property("tarloApplicationTitle") : QVariant();
    return title.isValid() ? title.toString() : QStringLiteral("TARLO");
}
inline void setApplicationTitle(const QString &title) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->setProperty("tarloApplicationTitle", title);
}

}  // namespace tarlo::qt
