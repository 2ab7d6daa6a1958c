#pragma once
// What a person reads on a chart's axes: the visible texts beside and below the plot area of a
// laid-out chart scene, and what keeps one from being read whole.

#include <string>
#include <vector>

#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>

namespace tarlo::graphs::test {

inline QString textOf(const QGraphicsItem *item) {
    QString text;
    if (const auto *t = dynamic_cast<const QGraphicsTextItem *>(item))
        text = t->toPlainText();
    else if (const auto *t = dynamic_cast<const QGraphicsSimpleTextItem *>(item))
        text = t->text();
    return text.remove(QChar(0x200B));  // what keeps repeated axis texts apart
}

struct AxisTexts {
    std::vector<QGraphicsItem *> left, right, bottom;
};

// Labels and titles of the left, right and bottom axes; texts above the plot (titles, legend)
// and inside it (marks) are not the axes'.
inline AxisTexts axisTexts(QGraphicsScene &scene) {
    QChart *chart = nullptr;
    for (QGraphicsItem *item : scene.items())
        if ((chart = dynamic_cast<QChart *>(item))) break;
    AxisTexts out;
    if (!chart) return out;
    const QRectF plot = chart->plotArea();
    for (QGraphicsItem *item : scene.items()) {
        if (!item->isVisible() || textOf(item).trimmed().isEmpty()) continue;
        const QPointF c = item->sceneBoundingRect().center();
        if (c.y() > plot.bottom() + 6)
            out.bottom.push_back(item);
        else if (c.y() < plot.top() - 8)
            continue;
        else if (c.x() < plot.left())
            out.left.push_back(item);
        else if (c.x() > plot.right())
            out.right.push_back(item);
    }
    return out;
}

// Texts shortened as Qt Charts shortens them ("..." at the end), and pairs that overlap.
inline std::vector<std::string> unreadable(const std::vector<QGraphicsItem *> &items) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString a = textOf(items[i]);
        if (a.contains(QLatin1String("...")) || a.contains(QChar(0x2026)))
            out.push_back("shortened: " + a.toStdString());
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (items[i]->collidesWithItem(items[j]))
                out.push_back("overlap: " + a.toStdString() + " / " + textOf(items[j]).toStdString());
    }
    return out;
}

inline std::vector<std::string> textsOf(const std::vector<QGraphicsItem *> &items) {
    std::vector<std::string> out;
    for (const QGraphicsItem *item : items) out.push_back(textOf(item).toStdString());
    return out;
}

}  // namespace tarlo::graphs::test
