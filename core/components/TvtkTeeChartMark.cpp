/*
 * Draws a framed caption with a shadow and, while auto-size is on, fits the widget to that
 * caption. The setters store their value and then call adjustBounds, which measures the caption
 * and sets the geometry; paintEvent measures again only to place the text. The setters that share
 * a name with QLabel's hide them and are not virtual, so they must be called on this type for the
 * new size to follow at once.
 */
#include "core/components/TvtkTeeChartMark.h"

#include <QEvent>
#include <QPainter>

namespace tarlo::components {

namespace {

// Whatever is neither right nor centred, justified text included, counts as left.
HorizontalAlignment horizontal(Qt::Alignment a) {
    if (a & Qt::AlignRight) return HorizontalAlignment::Right;
    if (a & Qt::AlignHCenter) return HorizontalAlignment::Centre;
    return HorizontalAlignment::Left;
}

VerticalLayout layoutOf(Qt::Alignment a) {
    if (a & Qt::AlignBottom) return VerticalLayout::Bottom;
    if (a & Qt::AlignVCenter) return VerticalLayout::Centre;
    return VerticalLayout::Top;
}

}  // namespace

TvtkTeeChartMark::TvtkTeeChartMark(QWidget *parent) : QLabel(parent) {
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    QLabel::setPalette(p);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    QLabel::setFont(f);
    QLabel::setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resize(width(), kTeeChartMarkHeight);
    adjustBounds();
}

void TvtkTeeChartMark::setText(const QString &text) {
    QLabel::setText(text);
    adjustBounds();
}

void TvtkTeeChartMark::setFont(const QFont &font) {
    QLabel::setFont(font);
    adjustBounds();
}

void TvtkTeeChartMark::setWordWrap(bool on) {
    QLabel::setWordWrap(on);
    adjustBounds();
}

void TvtkTeeChartMark::setAlignment(Qt::Alignment alignment) {
    QLabel::setAlignment(alignment);
    adjustBounds();
}

void TvtkTeeChartMark::setAutoSize(bool on) {
    autoSize_ = on;
    adjustBounds();
}

void TvtkTeeChartMark::setCaptionMeasure(CaptionMeasure measure) {
    measure_ = std::move(measure);
    adjustBounds();
}

void TvtkTeeChartMark::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    // Also catches a font that arrives from the parent, which does not pass through setFont.
    if (event->type() == QEvent::FontChange) adjustBounds();
}

void TvtkTeeChartMark::adjustBounds() {
    if (!autoSize_) return;
    // Measured in the client rectangle, without the alignment.
    const int flags = captionFlags(Qt::AlignLeft, wordWrap()) & ~Qt::AlignHorizontal_Mask;
    const QRect m = measure_(font(), QRect(0, 0, width(), height()), flags, text());
    // right() and bottom() are the last column and row inside, so a caption on columns 0 to 49
    // passes a width of 50. The left edge may move with the alignment; the top stays where it is.
    const MarkBounds b = teeChartMarkAutoSize(x(), width(), horizontal(alignment()), m.right() + 1, m.bottom() + 1);
    setGeometry(b.left, y(), b.width, b.height);
}

void TvtkTeeChartMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int w = width(), h = height();
    const QPalette &pal = palette();
    // Shadow, face and frame are painted in this order, so that each lies over the one before.
    fillPixels(painter, teeChartMarkShadow(w, h), labelColour(LabelColour::ShadowGrey, pal));
    fillPixels(painter, teeChartMarkFace(w, h), pal.color(QPalette::Window));
    drawLineList(painter, teeChartMarkFrame(w, h), pal);

    const int flags = captionFlags(alignment(), wordWrap());
    const VerticalLayout layout = layoutOf(alignment());
    int bottom = 0;
    // Text laid out from the top does not need its height, so it is not measured and `bottom`
    // stays 0.
    if (layout != VerticalLayout::Top)
        bottom = measure_(font(), toQRect(teeChartMarkMeasureRect(w, h)), flags, text()).bottom() + 1;
    captionRect_ = toQRect(teeChartMarkTextRect(w, h, layout, bottom));
    painter.setFont(font());
    painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionRect_, flags, text());
}

}  // namespace tarlo::components
