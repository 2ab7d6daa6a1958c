/*
 * Shows one picture in a window whose size and place come from ImageViewerLayout. The constructor
 * builds the widgets and settles the work area; the layout itself is made at the first show, when
 * the real window frame can be measured. Each of the two size actions then puts a pixmap made from
 * picture_ into the label and passes the window rectangle to apply. Until that first show both do
 * nothing.
 */
#include "pupils/evidence/TfmImageViewer.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarlo::pupils::evidence {

TfmImageViewer::TfmImageViewer(const QImage &picture, const QString &caption, std::optional<ViewerScreen> screen,
                               QWidget *parent)
    : QDialog(parent), picture_(picture) {
    setObjectName(QStringLiteral("fmImageViewer"));
    setProperty("helpContext", 5200);
    setWindowTitle(caption +
                   QString::fromStdString(ImageViewerLayout::captionSuffix({picture.width(), picture.height()})));
    setMinimumWidth(261);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *group = new QActionGroup(this);
    acDefaultSize_ = toolBar_->addAction(QStringLiteral("Original size"));
    acDefaultSize_->setObjectName(QStringLiteral("acDefaultSize"));
    acFitToDesktop_ = toolBar_->addAction(QStringLiteral("Fit to desktop"));
    acFitToDesktop_->setObjectName(QStringLiteral("acFitToDesktop"));
    for (QAction *a : {acDefaultSize_, acFitToDesktop_}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    QAction *close = toolBar_->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("acClose"));
    connect(acDefaultSize_, &QAction::triggered, this, [this] { acDefaultSizeExecute(); });
    connect(acFitToDesktop_, &QAction::triggered, this, [this] { acFitToDesktopExecute(); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    layout->addWidget(toolBar_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignCenter);
    Image1_ = new QLabel;
    Image1_->setObjectName(QStringLiteral("Image1"));
    scroll_->setWidget(Image1_);
    layout->addWidget(scroll_, 1);

    if (screen) {
        screen_ = *screen;
    } else {
        // Falls back from the parent's screen to the primary one, then to a fixed 1024 x 768. The
        // frame stays unset, so frame() measures the window.
        const QScreen *s = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        const QRect a = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
        screen_.workArea = {a.x(), a.y(), a.width(), a.height()};
    }
}

void TfmImageViewer::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The maximum client area is taken once, with the frame the window system gives.
    layout_.emplace(screen_.workArea, frame(), toolBar_->sizeHint().height());
    // setChecked does not emit triggered, so the sizing has to be called as well.
    acDefaultSize_->setChecked(true);
    acDefaultSizeExecute();
}

Size TfmImageViewer::frame() const {
    if (screen_.frame) return *screen_.frame;
    return {frameGeometry().width() - width(), frameGeometry().height() - height()};
}

// The rectangle includes the frame, while resize takes the client area alone and move places the
// frame's corner. With a frame 16 wide, a window of 816 gives a client width of 800.
void TfmImageViewer::apply(const Rect &window) {
    placed_ = window;
    const Size frame = this->frame();
    resize(window.width - frame.width, window.height - frame.height);
    move(window.left, window.top);
}

void TfmImageViewer::acDefaultSizeExecute() {
    if (!layout_) return;
    Image1_->setScaledContents(false);
    Image1_->setPixmap(QPixmap::fromImage(picture_));
    Image1_->resize(picture_.size());
    // Keeps the label at the picture's own size, so a larger picture scrolls instead of being
    // squeezed.
    scroll_->setWidgetResizable(false);
    apply(layout_->originalSize({picture_.width(), picture_.height()}));
}

void TfmImageViewer::acFitToDesktopExecute() {
    if (!layout_) return;
    const Rect window = layout_->fitToDesktop({picture_.width(), picture_.height()});
    // The window is chosen first and the picture fitted into it. The layout settles both sides, so
    // scaled may ignore the ratio. Scaling starts from picture_, not from the shown pixmap, so
    // repeated switching loses no quality.
    const Size shown = layout_->fittedPicture({picture_.width(), picture_.height()}, window);
    Image1_->setPixmap(QPixmap::fromImage(
        picture_.scaled(shown.width, shown.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    Image1_->resize(shown.width, shown.height);
    apply(window);
}

}  // namespace tarlo::pupils::evidence
