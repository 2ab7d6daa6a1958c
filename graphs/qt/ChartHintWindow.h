#pragma once
// The one hint window all graph windows share: pupil lists behind chart marks and usage hints,
// at most half the screen wide, placed at the mark's bottom-right corner and kept inside the
// work area.

#include <QLabel>
#include <QRect>
#include <QString>

namespace tarlo::graphs::qt {

class ChartHintWindow : public QLabel {
    Q_OBJECT
public:
    explicit ChartHintWindow(QWidget *parent = nullptr);

    // Shows `text` ('\r' or '\n' between lines) for a mark at `markOnScreen` (global pixels).
    // A text taller than the work area is replaced by the "Too many pupils ..." text.
    void showForMark(const QString &text, const QRect &markOnScreen);
    // Removes the hint.
    void release();
    // ChartHintShowing
    bool isShowing() const { return showing_; }
    // The mark whose hint is up (the caller's own numbering), -1 when none.
    int markIndex() const { return markIndex_; }
    void setMarkIndex(int index) { markIndex_ = index; }

private:
    QSize sizeFor(const QString &text, int maxWidth) const;

    bool showing_ = false;
    int markIndex_ = -1;
};

}  // namespace tarlo::graphs::qt
