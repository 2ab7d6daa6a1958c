#pragma once
// Paints a page of the page model with a QPainter: the one drawing routine of the preview, the
// printer, PDF and picture files. Any device works: fonts are sized for the device's own
// resolution and the painter is scaled from design units.

#include <QPageLayout>
#include <QPainter>

#include "reports/document/PageModel.h"

namespace tarlo::reports {

// scale: device pixels per design unit (device dpi / 96 for a page at 100 %).
void paintPage(QPainter &painter, const Page &page, double scale);

// The paper of a page for a printer or PDF writer: its size in millimetres, landscape when wider
// than high, no margins (the page model places everything itself).
QPageLayout pageLayoutFor(const Page &page);

}  // namespace tarlo::reports
