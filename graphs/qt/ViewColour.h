#pragma once
// The graph windows' conversions between the logic's 0xRRGGBB colours and Qt's.

#include <QColor>

#include "graphs/model/ChartSpec.h"

namespace tarlo::graphs::qt {

inline QColor qcolour(Rgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
inline Rgb rgbOf(const QColor &c) { return (Rgb(c.red()) << 16) | (Rgb(c.green()) << 8) | Rgb(c.blue()); }

}  // namespace tarlo::graphs::qt
