#include "graphs/qt/ChartScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "graphs/qt/ViewColour.h"

namespace tarlo::graphs::qt {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

QString htmlLines(const std::string &text) {
    QString t = qs(text).toHtmlEscaped();
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return t;
}

Qt::Alignment alignmentOf(AxisSide side) {
    switch (side) {
    case AxisSide::Left: return Qt::AlignLeft;
    case AxisSide::Right: return Qt::AlignRight;
    case AxisSide::Top: return Qt::AlignTop;
    case AxisSide::Bottom: return Qt::AlignBottom;
    }
    return Qt::AlignLeft;
}

QPainterPath pointerPath(const Pointer &p, double x, double y) {
    QPainterPath path;
    const double w = p.width, h = p.height;
    switch (p.style) {
    case PointerStyle::Square:
    case PointerStyle::Rectangle: path.addRect(x - w, y - h, 2 * w, 2 * h); break;
    case PointerStyle::Circle: path.addEllipse(QPointF(x, y), w, h); break;
    case PointerStyle::Diamond:
        path.moveTo(x, y - h);
        path.lineTo(x + w, y);
        path.lineTo(x, y + h);
        path.lineTo(x - w, y);
        path.closeSubpath();
        break;
    case PointerStyle::Triangle:
        path.moveTo(x, y - h);
        path.lineTo(x + w, y + h);
        path.lineTo(x - w, y + h);
        path.closeSubpath();
        break;
    case PointerStyle::Cross:
        path.moveTo(x - w, y - h);
        path.lineTo(x + w, y + h);
        path.moveTo(x + w, y - h);
        path.lineTo(x - w, y + h);
        break;
    }
    return path;
}

bool usesAxis(const ChartSpec &spec, AxisSide side) {
    for (const Series &s : spec.series)
        if (s.active && (s.verticalAxis == side || s.horizontalAxis == side)) return true;
    return false;
}

// Qt Charts keeps this gap between an axis line and its labels, and draws its ticks as long.
constexpr double kLabelPadding = 4;

// Every `step`-th label (from the first) as the axis' categories. Labels must be unique on a
// category axis: blank or repeated texts get a different number of zero-width spaces.
void setCategories(QCategoryAxis *axis, const std::vector<AxisLabel> &labels, std::size_t step) {
    for (const QString &old : axis->categoriesLabels()) axis->remove(old);
    QStringList used;
    for (std::size_t i = 0; i < labels.size(); i += step) {
        QString label = htmlLines(labels[i].text);
        if (label.isEmpty()) label = QChar(0x200B);
        while (used.contains(label)) label += QChar(0x200B);
        used << label;
        axis->append(label, labels[i].value);
    }
}

// The height Qt Charts gives a label's text item (a rich-text document with half a pixel of
// margin).
double labelItemHeight(const QFont &font, const std::string &text) {
    QTextDocument doc;
    doc.setDocumentMargin(0.5);
    doc.setDefaultFont(font);
    doc.setHtml(htmlLines(text));
    return doc.size().height();
}

// The smallest step k such that labelling every k-th of `labels` leaves each label the room
// Qt Charts asks before it shortens it to "...": the axis height shared among the labels and one
// more, less padding above and below.
std::size_t labelStep(const std::vector<AxisLabel> &labels, const QFont &font, double axisHeight) {
    double tallest = 0;
    for (const AxisLabel &l : labels)
        if (!l.text.empty()) tallest = std::max(tallest, labelItemHeight(font, l.text));
    const std::size_t n = labels.size();
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t kept = (n + k - 1) / k;
        if (axisHeight / double(kept + 1) - 2 * kLabelPadding >= tallest) return k;
    }
    return std::max<std::size_t>(n, 1);
}

QString plainLines(const std::string &text) {
    QString t = qs(text);
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// One title line broken at its blanks into lines no wider than `width`, so that Qt Charts shows a
// long title whole instead of cutting it short with "...". A single word wider than the room
// stays on its own line.
QStringList wrappedLines(const QString &line, const QFont &font, double width) {
    const QFontMetricsF fm(font);
    if (width <= 0 || fm.horizontalAdvance(line) <= width) return {line};
    QStringList out;
    QString current;
    for (const QString &word : line.split(QLatin1Char(' '))) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (!current.isEmpty() && fm.horizontalAdvance(candidate) > width) {
            out << current;
            current = word;
        } else {
            current = candidate;
        }
    }
    out << current;
    return out;
}

// The chart's title as Qt Charts shows it: the scene's text item that begins with the first word of
// the title's first line of text.
QGraphicsTextItem *titleItem(QGraphicsScene &scene, const ChartSpec &spec) {
    QString first;
    for (const std::string &line : spec.title)
        if (first.isEmpty()) first = qs(line).simplified().section(QLatin1Char(' '), 0, 0);
    for (const std::string &line : spec.subtitle)
        if (first.isEmpty()) first = qs(line).simplified().section(QLatin1Char(' '), 0, 0);
    if (first.isEmpty()) return nullptr;
    QGraphicsTextItem *found = nullptr;
    for (QGraphicsItem *item : scene.items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->toPlainText().simplified().startsWith(first)) continue;
        // Of several, the one highest up: the title stands above everything else.
        if (!found || text->sceneBoundingRect().top() < found->sceneBoundingRect().top()) found = text;
    }
    return found;
}

// The lines of a text item that carry text, each as wide as its text, in scene coordinates.
std::vector<QRectF> inkedLines(const QGraphicsTextItem &item) {
    std::vector<QRectF> out;
    for (QTextBlock b = item.document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (b.text().mid(line.textStart(), line.textLength()).trimmed().isEmpty()) continue;
            const QRectF r(layout->position().x() + line.x(), layout->position().y() + line.y(), line.naturalTextWidth(),
                           line.height());
            out.push_back(item.mapRectToScene(r));
        }
    }
    return out;
}

}  // namespace

QFont chartFont(double points, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
    f.setBold(bold);
    return f;
}

void measureChartText(const std::string &text, double fontPoints, double &width, double &height) {
    const QFontMetricsF fm(chartFont(fontPoints));
    width = 0;
    const QStringList lines = qs(text).split(QLatin1Char('\n'));
    for (const QString &line : lines) width = std::max(width, fm.horizontalAdvance(line));
    width += 6;
    height = fm.lineSpacing() * lines.size() + 4;
}

ChartScene::ChartScene(const ChartSpec &spec, const QSizeF &size) : size_(size), scene_(new QGraphicsScene) {
    build(spec);
}

ChartScene::~ChartScene() = default;

void ChartScene::build(const ChartSpec &spec) {
    seriesCount_ = spec.count();
    layout_ = AxisLayout::of(spec);
    chart_ = new QChart;
    scene_->addItem(chart_);
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setBackgroundRoundness(0);
    chart_->setBackgroundBrush(qcolour(spec.background));
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setMargins(QMargins(spec.marginLeft, spec.marginTop, spec.marginRight, spec.marginBottom));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);

    // Titles: bold title lines, then the sub-title lines in their colour.
    QStringList parts;
    bool anyTitle = false;
    for (const std::string &line : spec.title) anyTitle |= !line.empty();
    for (const std::string &line : spec.subtitle) anyTitle |= !line.empty();
    if (anyTitle) {
        const double room = size_.width() - spec.marginLeft - spec.marginRight - 24;
        auto add = [&](const std::string &line, bool bold, const QString &format) {
            if (line.empty()) {
                parts << QStringLiteral("&nbsp;");
                return;
            }
            QStringList html;
            for (const QString &l : plainLines(line).split(QLatin1Char('\n')))
                for (const QString &w : wrappedLines(l, chartFont(9, bold), room)) html << w.toHtmlEscaped();
            parts << format.arg(html.join(QStringLiteral("<br>")));
        };
        for (const std::string &line : spec.title) add(line, true, QStringLiteral("<b>%1</b>"));
        for (const std::string &line : spec.subtitle)
            add(line, false, QStringLiteral("<span style=\"color:%1\">%2</span>").arg(qcolour(spec.subtitleColour).name(), QStringLiteral("%1")));
        // Trailing empty lines only take room.
        while (!parts.isEmpty() && parts.back().contains(QLatin1String("&nbsp;"))) parts.removeLast();
        chart_->setTitle(parts.join(QStringLiteral("<br>")));
        chart_->setTitleFont(chartFont(9));
        chart_->setTitleBrush(qcolour(spec.titleColour));
    }

    // Axes: every visible axis and every axis a series is drawn against.
    std::array<QCategoryAxis *, 4> axes{};
    for (AxisSide side : {AxisSide::Bottom, AxisSide::Left, AxisSide::Top, AxisSide::Right}) {
        const Axis &a = spec.axis(side);
        if (!a.visible && !usesAxis(spec, side)) continue;
        const AxisRange &r = layout_.range(side);
        auto *axis = new QCategoryAxis;
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setRange(r.minimum, r.maximum);
        axis->setLabelsFont(chartFont(8));
        axis->setTitleFont(chartFont(8, true));
        axis->setTitleText(qs(a.title));
        axis->setLabelsAngle(-a.labelAngle);
        axis->setGridLineVisible(a.grid);
        // Qt Charts shortens angled labels to fit their category's width; the scene draws them.
        const bool ownLabels = side == AxisSide::Bottom && a.labelAngle != 0;
        axis->setLabelsVisible(a.labelsVisible && !ownLabels);
        axis->setTitleVisible(!ownLabels);
        axis->setLinePenColor(Qt::black);
        axis->setGridLineColor(QColor(0xD0, 0xD0, 0xD0));
        setCategories(axis, layout_.labelsOf(side), 1);
        axis->setVisible(a.visible);
        chart_->addAxis(axis, alignmentOf(side));
        axes[static_cast<std::size_t>(side)] = axis;
    }

    // Legend entries: an empty Qt series per shown series in the legend, in series order.
    chart_->legend()->setVisible(spec.legend.visible);
    chart_->legend()->setFont(chartFont(8));
    switch (spec.legend.position) {
    case LegendPosition::Top: chart_->legend()->setAlignment(Qt::AlignTop); break;
    case LegendPosition::Right: chart_->legend()->setAlignment(Qt::AlignRight); break;
    case LegendPosition::Bottom: chart_->legend()->setAlignment(Qt::AlignBottom); break;
    case LegendPosition::Left: chart_->legend()->setAlignment(Qt::AlignLeft); break;
    }
    chart_->legend()->setReverseMarkers(spec.legend.reversed);
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    bool anyLegend = false;
    for (const Series &s : spec.series) {
        if (!s.active || !s.inLegend) continue;
        anyLegend = true;
        QXYSeries *entry = nullptr;
        if (s.kind == SeriesKind::Line) {
            auto *line = new QLineSeries;
            QPen pen(qcolour(s.lineColour), s.lineWidth);
            line->setPen(pen);
            line->setColor(qcolour(s.lineColour));
            entry = line;
        } else {
            auto *scatter = new QScatterSeries;
            scatter->setColor(qcolour(s.kind == SeriesKind::Point ? s.pointer.fill.value_or(s.colour) : s.colour));
            scatter->setBorderColor(Qt::black);
            entry = scatter;
        }
        entry->setName(qs(s.title));
        chart_->addSeries(entry);
        for (QCategoryAxis *axis : axes)
            if (axis && (axis->alignment() == Qt::AlignLeft || axis->alignment() == Qt::AlignBottom))
                entry->attachAxis(axis);
    }
    if (!anyLegend) chart_->legend()->setVisible(false);

    chart_->resize(size_);
    scene_->setSceneRect(QRectF(QPointF(0, 0), size_));
    chart_->layout()->activate();
    fitAxisLabels(spec, axes);

    const QRectF area = chart_->plotArea();
    map_ = PlotMap::of(layout_, Rect{area.left(), area.top(), area.width(), area.height()});
    bars_ = barShapes(spec, map_);
    marks_ = markShapes(spec, map_, bars_, measureChartText, Rect{0, 0, size_.width(), size_.height()});

    // Series inside the plot area, clipped to it, in series order.
    auto *clip = new QGraphicsRectItem(area, chart_);
    clip->setPen(Qt::NoPen);
    clip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    clip->setZValue(10);
    for (int si = 0; si < spec.count(); ++si) {
        const Series &s = spec.at(si);
        if (!s.active) continue;
        if (s.kind == SeriesKind::Bar || s.kind == SeriesKind::HorizontalBar) {
            for (const BarShape &b : bars_) {
                if (b.series != si) continue;
                auto *item = new QGraphicsRectItem(b.rect.left, b.rect.top, b.rect.width, b.rect.height, clip);
                item->setBrush(qcolour(b.colour));
                item->setPen(s.barOutline ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
            }
        } else if (s.kind == SeriesKind::Line) {
            if (s.points.size() < 2) continue;
            QPainterPath path;
            for (std::size_t i = 0; i < s.points.size(); ++i) {
                const QPointF p(map_.px(s.points[i].x, s.horizontalAxis), map_.py(s.points[i].y, s.verticalAxis));
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            auto *item = new QGraphicsPathItem(path, clip);
            item->setPen(QPen(qcolour(s.lineColour), s.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        } else if (s.pointer.visible) {
            for (const ChartPoint &p : s.points) {
                const double x = map_.px(p.x, s.horizontalAxis), y = map_.py(p.y, s.verticalAxis);
                auto *item = new QGraphicsPathItem(pointerPath(s.pointer, x, y), clip);
                item->setPen(QPen(qcolour(s.pointer.penColour), s.pointer.penWidth));
                if (s.pointer.style != PointerStyle::Cross)
                    item->setBrush(qcolour(p.colour.value_or(s.pointer.fill.value_or(s.colour))));
            }
        }
    }

    // Marks above everything, unclipped unless the series asks.
    auto *markLayer = new QGraphicsRectItem(QRectF(QPointF(0, 0), size_), chart_);
    markLayer->setPen(Qt::NoPen);
    markLayer->setZValue(20);
    for (const MarkShape &m : marks_) {
        const Series &s = spec.at(m.series);
        if (s.marks.arrowVisible && s.kind != SeriesKind::HorizontalBar) {
            const double edge = s.marks.arrowLength >= 0 ? m.rect.bottom() : m.rect.top;
            auto *arrow = new QGraphicsLineItem(m.anchorX, m.anchorY, m.anchorX, edge, markLayer);
            arrow->setPen(QPen(Qt::black, 1));
        }
        auto *box = new QGraphicsRectItem(m.rect.left, m.rect.top, m.rect.width, m.rect.height, markLayer);
        box->setPen(s.marks.frame ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
        box->setBrush(s.marks.transparent ? QBrush(Qt::NoBrush) : QBrush(qcolour(s.marks.background)));
        auto *text = new QGraphicsSimpleTextItem(qs(m.text), box);
        text->setFont(chartFont(s.marks.fontPoints));
        text->setBrush(qcolour(s.marks.textColour));
        const QRectF tr = text->boundingRect();
        text->setPos(m.rect.left + (m.rect.width - tr.width()) / 2, m.rect.top + (m.rect.height - tr.height()) / 2);
    }
}

void ChartScene::keepMarksClearOfTitle(const ChartSpec &spec) {
    QGraphicsTextItem *title = titleItem(*scene_, spec);
    std::vector<QRectF> texts;
    if (title) texts = inkedLines(*title);
    if (chart_->legend()->isVisible() && chart_->legend()->alignment() == Qt::AlignTop)
        texts.push_back(chart_->legend()->sceneBoundingRect());
    if (texts.empty()) return;
    // Marks are placed in the chart's coordinates, which are the scene's (the chart stands at 0, 0).
    const QRectF area = chart_->plotArea();
    const PlotMap map = PlotMap::of(layout_, Rect{area.left(), area.top(), area.width(), area.height()});
    const std::vector<BarShape> bars = barShapes(spec, map);
    double shift = 0;
    for (const MarkShape &m : markShapes(spec, map, bars, measureChartText, Rect{0, 0, size_.width(), size_.height()})) {
        const QRectF mark(m.rect.left, m.rect.top, m.rect.width, m.rect.height);
        for (const QRectF &t : texts)
            if (mark.intersects(t.adjusted(-1, -1, 1, 1))) shift = std::max(shift, t.bottom() + 2 - mark.top());
    }
    // The chart's margins lie outside its title, so the plot itself gives up room at its top (its
    // bottom, where the labels were fitted, stays); marks over its top edge move down with it.
    if (shift > 0 && shift < area.height() / 2) chart_->setPlotArea(area.adjusted(0, std::ceil(shift), 0, 0));
}

void ChartScene::fitAxisLabels(const ChartSpec &spec, const std::array<QCategoryAxis *, 4> &axes) {
    QMargins margins = chart_->margins();
    auto relayout = [&] {
        chart_->setMargins(margins);
        chart_->layout()->activate();
    };

    // Angled bottom labels, drawn whole: below the plot, each ending at its tick, then the axis
    // title. At 45 degrees two neighbours keep apart when the category width times sin 45 is
    // at least a label's height; where it is not, the labels stand upright.
    QCategoryAxis *bottomAxis = axes[static_cast<std::size_t>(AxisSide::Bottom)];
    const Axis &bottom = spec.axis(AxisSide::Bottom);
    const AxisRange &bottomRange = layout_.range(AxisSide::Bottom);
    std::vector<AxisLabel> bottomLabels;
    std::vector<QGraphicsSimpleTextItem *> labelItems;
    QGraphicsSimpleTextItem *titleItem = nullptr;
    double angle = bottom.labelAngle, extent = 0;
    if (bottomAxis && bottom.labelAngle != 0 && bottom.visible) {
        if (bottom.labelsVisible) bottomLabels = layout_.labelsOf(AxisSide::Bottom);
        double tallest = 0, smallestGap = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < bottomLabels.size(); ++i) {
            auto *item = new QGraphicsSimpleTextItem(plainLines(bottomLabels[i].text), chart_);
            item->setFont(chartFont(8));
            item->setBrush(bottomAxis->labelsBrush());
            labelItems.push_back(item);
            tallest = std::max(tallest, item->boundingRect().height());
            if (i > 0) smallestGap = std::min(smallestGap, bottomLabels[i].value - bottomLabels[i - 1].value);
        }
        const double span = bottomRange.maximum - bottomRange.minimum;
        const double spacing = span > 0 ? smallestGap * chart_->plotArea().width() / span : 0;
        const double pi = std::acos(-1.0);
        if (spacing * std::sin(angle * pi / 180) < tallest) angle = 90;
        // Ticks named by the chart (levels, not categories) closer than an upright label is tall:
        // every k-th is labelled, as on the vertical axes, from the first.
        if (angle == 90 && bottom.fixedLabels.empty() && spacing > 0 && spacing < tallest + 1) {
            const auto step = static_cast<std::size_t>(std::ceil((tallest + 1) / spacing));
            std::vector<AxisLabel> keptLabels;
            std::vector<QGraphicsSimpleTextItem *> keptItems;
            for (std::size_t i = 0; i < labelItems.size(); ++i) {
                if (i % step == 0) {
                    keptLabels.push_back(bottomLabels[i]);
                    keptItems.push_back(labelItems[i]);
                } else {
                    delete labelItems[i];
                }
            }
            bottomLabels = std::move(keptLabels);
            labelItems = std::move(keptItems);
        }
        const double s = std::sin(angle * pi / 180), c = std::cos(angle * pi / 180);
        for (QGraphicsSimpleTextItem *item : labelItems) {
            const QRectF br = item->boundingRect();
            extent = std::max(extent, br.width() * s + br.height() * c);
        }
        double needed = kLabelPadding + 2 + extent + 2;
        if (!bottom.title.empty()) {
            titleItem = new QGraphicsSimpleTextItem(plainLines(bottom.title), chart_);
            titleItem->setFont(chartFont(8, true));
            titleItem->setBrush(bottomAxis->titleBrush());
            needed += titleItem->boundingRect().height() + 2;
        }
        const double gap = size_.height() - margins.bottom() - chart_->plotArea().bottom();
        if (needed > gap) {
            margins.setBottom(margins.bottom() + int(std::ceil(needed - gap)));
            relayout();
        }
    }

    // Vertical tick labels: where the ticks stand closer than a label is tall, only every k-th
    // is labelled (the smallest k that fits); grid lines and ticks stay at every tick.
    struct Unlabelled {
        AxisSide side;
        QCategoryAxis *axis;
        std::vector<double> values;
    };
    std::vector<Unlabelled> unlabelled;
    for (AxisSide side : {AxisSide::Left, AxisSide::Right}) {
        QCategoryAxis *axis = axes[static_cast<std::size_t>(side)];
        const Axis &a = spec.axis(side);
        if (!axis || !a.visible || !a.labelsVisible || !a.fixedLabels.empty()) continue;
        const std::vector<AxisLabel> &labels = layout_.labelsOf(side);
        const std::size_t step = labelStep(labels, axis->labelsFont(), chart_->plotArea().height());
        if (step <= 1) continue;
        setCategories(axis, labels, step);
        Unlabelled u{side, axis, {}};
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (i % step != 0) u.values.push_back(labels[i].value);
        unlabelled.push_back(std::move(u));
    }
    if (!unlabelled.empty()) relayout();

    // The bottom labels in place; a first label reaching past the chart's left edge widens
    // the left margin.
    auto placeBottom = [&] {
        const QRectF area = chart_->plotArea();
        const double span = bottomRange.maximum - bottomRange.minimum;
        const double top = area.bottom() + kLabelPadding + 2;
        double left = 0;
        for (std::size_t i = 0; i < labelItems.size(); ++i) {
            QGraphicsSimpleTextItem *item = labelItems[i];
            const QRectF br = item->boundingRect();
            const double x = area.left() + (bottomLabels[i].value - bottomRange.minimum) * area.width() / span;
            item->setRotation(0);
            item->setTransformOriginPoint(br.width(), br.height() / 2);
            item->setRotation(-angle);
            item->setPos(x - br.width(), top - br.height() / 2);
            const QRectF placed = item->mapRectToParent(br);
            item->moveBy(0, top - placed.top());
            left = std::min(left, placed.left());
        }
        if (titleItem) {
            const QRectF br = titleItem->boundingRect();
            titleItem->setPos(area.center().x() - br.width() / 2, top + extent + 2);
        }
        return left;
    };
    if (!labelItems.empty() || titleItem) {
        const double left = placeBottom();
        if (left < 0) {
            margins.setLeft(margins.left() + int(std::ceil(-left)) + 1);
            relayout();
            placeBottom();
        }
    }

    // Last, once the margins are settled: the plot gives up room at its top for marks that would
    // lie over the title.
    keepMarksClearOfTitle(spec);

    const QRectF area = chart_->plotArea();
    for (const Unlabelled &u : unlabelled) {
        const AxisRange &r = layout_.range(u.side);
        const double span = r.maximum - r.minimum;
        const bool left = u.side == AxisSide::Left;
        for (double v : u.values) {
            const double y = area.bottom() - (v - r.minimum) * area.height() / span;
            if (spec.axis(u.side).grid) {
                auto *grid = new QGraphicsLineItem(area.left(), y, area.right(), y, chart_);
                grid->setPen(u.axis->gridLinePen());
                grid->setZValue(2);
            }
            const double edge = left ? area.left() : area.right();
            auto *tick = new QGraphicsLineItem(edge, y, left ? edge - kLabelPadding : edge + kLabelPadding, y, chart_);
            tick->setPen(u.axis->linePen());
            tick->setZValue(3);
        }
    }
}

void ChartScene::render(QPainter &painter, const QRectF &target) {
    scene_->render(&painter, target, QRectF(QPointF(0, 0), size_), Qt::IgnoreAspectRatio);
}

void paintChart(const ChartSpec &spec, QPainter &painter, const QRectF &target) {
    // Lay out at the target's size in logical pixels of 96 an inch, whatever the device.
    const QRectF device = painter.worldTransform().mapRect(target);
    const double dpiX = painter.device() ? painter.device()->logicalDpiX() : 96;
    const double dpiY = painter.device() ? painter.device()->logicalDpiY() : 96;
    QSizeF logical(device.width() * 96.0 / dpiX, device.height() * 96.0 / dpiY);
    if (logical.width() < 1 || logical.height() < 1) return;
    ChartScene scene(spec, logical);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(painter, target);
    painter.restore();
}

bool saveChartPng(const ChartSpec &spec, const QString &path, const QSize &size, double scale) {
    QImage image(QSize(std::lround(size.width() * scale), std::lround(size.height() * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ChartScene scene(spec, QSizeF(size));
        scene.render(painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    return image.save(path, "PNG");
}

bool saveChartSvg(const ChartSpec &spec, const QString &path, const QSize &size) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(96);
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    ChartScene scene(spec, QSizeF(size));
    scene.render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return painter.end();
}

}  // namespace tarlo::graphs::qt
