#pragma once
// Paints a page of the page model with a QPainter: the one drawing routine of the preview, the
// printer, PDF and picture files. Any device works: fonts are sized for the device's own
// resolution and the painter is scaled from design units.

#include <QPainter>

#include "reports/document/PageModel.h"

namespace tarlo::reports {

// scale: device pixels per design unit (device dpi / 96 for a page at 100 %).
void paintPage(QPainter &painter, const Page &page, double scale);

}  // namespace tarlo::reports
