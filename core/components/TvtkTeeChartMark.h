#pragma once
// TvtkTeeChartMark: a box laid over a chart, drawn like the chart's value marks (a framed box
// on the hint colour with a grey drop shadow) and, by default, sized to its caption.

#include <QLabel>

#include "core/components/LabelPainter.h"

namespace tarlo::components {

class TvtkTeeChartMark : public QLabel {
    Q_OBJECT
public:
    explicit TvtkTeeChartMark(QWidget *parent = nullptr);

    // These change what the caption measures, so an auto-sized mark sizes itself again.
    void setText(const QString &text);
    void setFont(const QFont &font);
    void setWordWrap(bool on);
    void setAlignment(Qt::Alignment alignment);
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }

    // Measuring of the caption (tests give a fixed one).
    void setCaptionMeasure(CaptionMeasure measure);
    QRect captionRect() const { return captionRect_; }

    QSize sizeHint() const override { return size(); }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The auto-size step.
    void adjustBounds();

    bool autoSize_ = true;
    CaptionMeasure measure_ = measureCaption;
    QRect captionRect_;
};

}  // namespace tarlo::components
