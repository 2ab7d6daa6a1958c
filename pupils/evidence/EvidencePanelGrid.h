#pragma once
// A grid of equal panels, one per item of evidence, painted by EvidenceItemPainter: the
// browser's single column of 278 x 68 panels and the evidence page's five columns of 141 x 145.
// One panel is the current one; clicks and the arrow keys move it, a double click reports the
// point in the panel, and the grid scrolls by whole rows.

#include <functional>
#include <vector>

#include <QAbstractScrollArea>

#include "pupils/evidence/EvidenceItem.h"

namespace tarlo::pupils::evidence {

class EvidenceItemPainter;

class EvidencePanelGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Style { Browser, Page };
    EvidencePanelGrid(EvidenceItemPainter &painter, Style style, int columns, int visibleRows,
                      QWidget *parent = nullptr);

    void setItems(std::vector<EvidenceItem> items);
    const std::vector<EvidenceItem> &items() const { return items_; }
    // -1 when there are no items.
    int current() const { return current_; }
    void setCurrent(int index);
    const EvidenceItem *currentItem() const;
    QSize panelSize() const { return panel_; }
    // The panel's rectangle in the viewport.
    QRect panelRect(int index) const;

    // A double click on a panel, with the point relative to the panel's top left.
    std::function<void(int index, QPoint inPanel)> onDoubleClick;
    std::function<void(int index)> onCurrentChanged;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int indexAt(QPoint viewportPoint) const;
    void updateScrollBar();
    void ensureVisible(int index);

    EvidenceItemPainter &painter_;
    Style style_;
    int columns_, visibleRows_;
    QSize panel_;
    std::vector<EvidenceItem> items_;
    int current_ = -1;
};

}  // namespace tarlo::pupils::evidence
