#pragma once
// `TfmImageViewer`: the program's picture viewer. The caption gets the picture's size; "Original
// size" shows the picture unstretched in a window just around it (centred) or spanning the work
// area, "Fit to desktop" scales it to the work area's width or height.

#include <optional>

#include <QDialog>
#include <QImage>

#include "pupils/evidence/ImageViewerLayout.h"

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;

namespace tarlo::pupils::evidence {

struct ViewerScreen {
    Rect workArea;              // the desktop's work area
    std::optional<Size> frame;  // the window frame's share of the window size; nothing: the window system's
};

class TfmImageViewer : public QDialog {
    Q_OBJECT
public:
    // `screen`: nothing for the screen the parent stands on, with the frame the window system gives.
    TfmImageViewer(const QImage &picture, const QString &caption, std::optional<ViewerScreen> screen = {},
                   QWidget *parent = nullptr);

    QAction *originalSizeAction() const { return acDefaultSize_; }
    QAction *fitToDesktopAction() const { return acFitToDesktop_; }
    // The window's place and size as the layout gives it (frame included).
    Rect placed() const { return placed_; }
    QLabel *image() const { return Image1_; }

    void acDefaultSizeExecute();
    void acFitToDesktopExecute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void apply(const Rect &window);
    Size frame() const;

    QImage picture_;
    ViewerScreen screen_;
    std::optional<ImageViewerLayout> layout_;
    QToolBar *toolBar_ = nullptr;
    QAction *acDefaultSize_ = nullptr;
    QAction *acFitToDesktop_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *Image1_ = nullptr;
    Rect placed_;
    bool shown_ = false;
};

}  // namespace tarlo::pupils::evidence
