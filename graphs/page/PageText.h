#pragma once

#include <string>
#include <utility>

#include <QRectF>

#include "reports/document/Band.h"

namespace tarlo::graphs {

// A text control of a graph report's page: the report's default 9-point face, bold on request.
inline reports::Control &pageText(reports::Band &band, const char *name, QRectF rect, std::string value = {},
                                  bool bold = false, double points = 9) {
    reports::Control &c = band.addText(name, rect, std::move(value));
    c.font.bold = bold;
    c.font.pointSize = points;
    return c;
}

}  // namespace tarlo::graphs
