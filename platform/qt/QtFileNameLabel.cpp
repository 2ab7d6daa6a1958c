#include "setup/common/QtFileNameLabel.h"

#include <QFontMetrics>
#include <QLabel>

#include "platform/qt/QtText.h"
#include "setup/common/FormatFileNameLabel.h"

namespace tarlo::setup {

void showFileName(QLabel *label, const std::string &path) {
    const QFontMetrics metrics(label->font());
    const int available = label->contentsRect().width();
    label->setText(qt::toQString(FormatFileNameLabel(
        path, [&](const std::string &text) { return metrics.horizontalAdvance(qt::toQString(text)); }, available)));
    label->setToolTip(qt::toQString(path));
}

}  // namespace tarlo::setup
