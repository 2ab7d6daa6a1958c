#pragma once
// TvtkLabel: a read-only value box; a label in a sunken border on the window colour, its
// caption centred vertically whatever the alignment says.

#include <QLabel>

#include "core/components/LabelPainter.h"

namespace tarlo::components {

class TvtkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TvtkLabel(QWidget *parent = nullptr);

    // Transparent: the background is not filled (the border still is drawn).
    void setTransparent(bool on);
    bool isTransparent() const { return transparent_; }

    // Measuring of the caption (tests give a fixed one).
    void setCaptionMeasure(CaptionMeasure measure) { measure_ = std::move(measure); }
    // Where the caption was last drawn.
    QRect captionRect() const { return captionRect_; }

    QSize sizeHint() const override { return size(); }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool transparent_ = false;
    CaptionMeasure measure_ = measureCaption;
    QRect captionRect_;
};

}  // namespace tarlo::components
