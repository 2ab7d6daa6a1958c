#pragma once
// Text measurement in design units (a 96-dpi device), so that layout does not depend on the
// screen. Needs a QGuiApplication.

#include <QFontMetricsF>
#include <string>
#include <vector>

#include "reports/document/ReportTypes.h"

namespace tarlo::reports {

class TextMetrics {
public:
    static TextMetrics &instance();
    const QFontMetricsF &metrics(const FontSpec &font);
    double lineHeight(const FontSpec &font) { return metrics(font).height(); }
    double width(const FontSpec &font, const std::string &text);
    // The text split at line breaks and, with wrap, at blanks so that no line is wider than
    // width. A word wider than the line is broken between characters; with wholeWords one that
    // fits when set a quarter smaller is kept whole on a line of its own (for the caller to
    // shrink), one joined by hyphens breaks after a hyphen, and any other breaks between
    // characters as a last resort, so that nothing of it is cut.
    std::vector<std::string> lines(const FontSpec &font, const std::string &text, double width, bool wrap,
                                   bool wholeWords = false);
    // The text when it fits width (and not always), else its longest start that fits with "…"
    // after it (just "…" when nothing does).
    std::string elided(const FontSpec &font, const std::string &text, double width, bool always = false);

private:
    TextMetrics();
    struct Impl;
    Impl *d_;
};

}  // namespace tarlo::reports
