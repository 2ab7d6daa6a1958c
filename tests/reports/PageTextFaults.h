#pragma once
// What a reader of a printed page would find wrong with its texts: a text cut short (lines left
// out of a box too small for them), a line wider than its box, and two texts whose ink overlaps.
// Each fault is named by its control(s) and text, so a failing test says what to mend.

#include <algorithm>
#include <string>
#include <vector>

#include "reports/document/PageModel.h"
#include "reports/document/TextMetrics.h"

namespace tarlo::reports::test {

// Where a run's letters stand: its box narrowed to the measured text as its alignment places it.
inline QRectF inkOf(const TextRun &r) {
    TextMetrics &tm = TextMetrics::instance();
    const double w = tm.width(r.font, r.text);
    const double h = std::min(r.rotated ? r.rect.width() : r.rect.height(), tm.lineHeight(r.font));
    if (r.rotated) {
        // Bottom to top along the box's height, centred across its width.
        const double along = r.rect.height();
        double start = 0;
        if (r.alignment == HAlign::Right) start = along - w;
        if (r.alignment == HAlign::Center) start = (along - w) / 2;
        return QRectF(r.rect.center().x() - h / 2, r.rect.bottom() - start - w, h, w);
    }
    double x = r.rect.left();
    if (r.alignment == HAlign::Right) x = r.rect.right() - w;
    if (r.alignment == HAlign::Center) x = r.rect.center().x() - w / 2;
    return QRectF(x, r.rect.top(), w, h);
}

inline std::vector<std::string> textFaults(const Page &page) {
    std::vector<std::string> faults;
    const auto name = [](const TextRun &r) { return r.control + " \"" + r.text + "\""; };
    std::vector<QRectF> ink;
    for (const TextRun &r : page.texts) {
        ink.push_back(inkOf(r));
        if (r.cut) faults.push_back(name(r) + " is cut: the rest of its text does not fit its box");
        const double along = r.rotated ? r.rect.height() : r.rect.width();
        if (TextMetrics::instance().width(r.font, r.text) > along + 0.5)
            faults.push_back(name(r) + " is wider than its box");
    }
    // Half a unit of touching is not an overlap a reader sees.
    for (std::size_t i = 0; i < ink.size(); ++i)
        for (std::size_t j = i + 1; j < ink.size(); ++j) {
            const QRectF both = ink[i].adjusted(0.5, 0.5, -0.5, -0.5) & ink[j].adjusted(0.5, 0.5, -0.5, -0.5);
            if (both.isValid() && both.width() > 0 && both.height() > 0)
                faults.push_back(name(page.texts[i]) + " overlaps " + name(page.texts[j]));
        }
    return faults;
}

}  // namespace tarlo::reports::test
