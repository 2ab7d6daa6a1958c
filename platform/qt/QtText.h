#pragma once
// Text between the program's UTF-8 strings and Qt's QString, in one place for every Qt view.

#include <QString>

#include <string>
#include <string_view>

namespace tarlo::qt {

inline QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string toStdString(const QString &s) { return s.toStdString(); }

}  // namespace tarlo::qt
