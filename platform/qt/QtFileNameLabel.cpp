/*
 * Fits a path to a label by measuring each candidate text in the label's own font.
 */
#include "platform/qt/QtFileNameLabel.h"

#include <QFontMetrics>
#include <QLabel>

#include "platform/qt/QtText.h"
#include "platform/qt/FormatFileNameLabel.h"

namespace tarlo::qt {

void showFileName(QLabel *label, const std::string &path) {
    const QFontMetrics metrics(label->font());
    // The width is read once, so call this after the label is laid out, and again when its size or
    // font changes.
    const int available = label->contentsRect().width();
    label->setText(toQString(FormatFileNameLabel(
        path, [&](const std::string &text) { return metrics.horizontalAdvance(toQString(text)); }, available)));
    label->setToolTip(toQString(path));
}

}  // namespace tarlo::qt
