/*
 * Sizes a tooltip-style label to its text, places it by a chart mark and shows it. showForMark
 * measures through sizeFor and lets placeHint choose the position within the screen's work area.
 * It leaves the mark index alone: the caller sets that, and release clears it together with the
 * showing flag.
 */
#include "graphs/qt/ChartHintWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs::qt {

ChartHintWindow::ChartHintWindow(QWidget *parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ChartHintWindow"));
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

QSize ChartHintWindow::sizeFor(const QString &text, int maxWidth) const {
    // A word too long to wrap can make this rectangle wider than maxWidth, hence the cap below.
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap, text);
    // Both sides count: margin 3 and a 1-pixel frame add 8.
    const int pad = 2 * (margin() + frameWidth());
    return {std::min(r.width(), maxWidth) + pad, r.height() + pad};
}

void ChartHintWindow::showForMark(const QString &text, const QRect &markOnScreen) {
    QScreen *screen = QGuiApplication::screenAt(markOnScreen.center());
    // The mark's centre may lie on no screen, as when its window is partly dragged off.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int maxWidth = static_cast<int>(hintMaxWidth(screen ? screen->geometry().width() : 1024));
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QSize size = sizeFor(shown, maxWidth);
    const Rect mark{double(markOnScreen.left()), double(markOnScreen.top()), double(markOnScreen.width()),
                    double(markOnScreen.height())};
    const Rect area{double(work.left()), double(work.top()), double(work.width()), double(work.height())};
    HintPlacement p = placeHint(mark, size.width(), size.height(), area);
    if (p.tooTall) {
        shown = QString::fromLatin1(kTooManyPupilsHint);
        // The replacement text has its own size, so the first placement no longer holds.
        size = sizeFor(shown, maxWidth);
        p = placeHint(mark, size.width(), size.height(), area);
    }
    setText(shown);
    setGeometry(int(p.rect.left), int(p.rect.top), size.width(), size.height());
    show();
    raise();
    showing_ = true;
}

void ChartHintWindow::release() {
    hide();
    showing_ = false;
    markIndex_ = -1;
}

}  // namespace tarlo::graphs::qt
