/*
 * Shows a report in a modal window while its pages are still being laid out. start() makes the
 * first slice of pages, then a zero-interval timer calls generateSome() until the layout runs out;
 * pages_ collects the results and finished_ marks the end, which also unlocks printing. Page moves
 * by button, key or question go through goToPage(), and a change of page, zoom or window size
 * redraws through showCurrent(). Printing lays the report out anew for the printer, while saving
 * hands over the stored pages once they are complete. The Report is held by reference and must
 * outlive the window.
 */
#include "reports/qt/QtReportPreview.h"

#include <QAction>
#include <QPrinter>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/ui/UserInterface.h"
#include "reports/document/ReportLayout.h"
#include "reports/qt/ReportPrinter.h"
#include "reports/render/PictureExporter.h"

namespace tarlo::reports {

namespace {
constexpr int kSliceMs = 40;  // page making per event-loop turn, so the window stays responsive
}

QtReportPreview::QtReportPreview(Report &report, ui::UserInterface &ui, PreviewOptions options, QWidget *parent)
    : QDialog(parent), report_(report), ui_(ui), options_(std::move(options)) {
    setWindowTitle(report_.title.empty() ? QString("Print Preview") : QString::fromStdString(report_.title));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // previewReport() keeps this window on the stack, so Qt must not delete it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *zoomGroup = new QActionGroup(this);
    auto makeAction = [&](const char *text, const char *hint) {
        auto *a = new QAction(QString::fromUtf8(text), this);
        a->setToolTip(QString::fromUtf8(hint));
        a->setStatusTip(QString::fromUtf8(hint));
        return a;
    };
    acZoomToFit_ = makeAction("Zoom to fit", "Zoom report to fit whole page");
    acZoomTo100_ = makeAction("Zoom to 100%", "Zoom report to 100%");
    acZoomToWidth_ = makeAction("Zoom to width", "Zoom report to fit screen width");
    for (QAction *a : {acZoomToFit_, acZoomTo100_, acZoomToWidth_}) {
        a->setCheckable(true);
        zoomGroup->addAction(a);
        toolbar->addAction(a);
    }
    acZoomToWidth_->setChecked(true);
    connect(acZoomToFit_, &QAction::triggered, this, [this] { setZoom(ZoomMode::Fit); });
    connect(acZoomTo100_, &QAction::triggered, this, [this] { setZoom(ZoomMode::Hundred); });
    connect(acZoomToWidth_, &QAction::triggered, this, [this] { setZoom(ZoomMode::Width); });
    toolbar->addSeparator();
    QAction *first = makeAction("|<", "First page");
    QAction *prev = makeAction("<", "Previous page");
    QAction *next = makeAction(">", "Next page");
    QAction *last = makeAction(">|", "Last page");
    connect(first, &QAction::triggered, this, [this] { goToPage(1); });
    connect(prev, &QAction::triggered, this, [this] { goToPage(current_ - 1); });
    connect(next, &QAction::triggered, this, [this] { goToPage(current_ + 1); });
    connect(last, &QAction::triggered, this, [this] { goToPage(pageCount()); });
    for (QAction *a : {first, prev, next, last}) toolbar->addAction(a);
    acGoToPage_ = makeAction("Go to page...", "Go to page...");
    connect(acGoToPage_, &QAction::triggered, this, [this] { goToPageClicked(); });
    toolbar->addAction(acGoToPage_);
    toolbar->addSeparator();
    acPrinterSetup_ = makeAction("Printer setup...", "Print setup, including page selection...");
    acPrint_ = makeAction("Print", "Print");
    acSave_ = makeAction("Save report...", "Save report to file...");
    connect(acPrinterSetup_, &QAction::triggered, this, [this] { printSetupClicked(); });
    connect(acPrint_, &QAction::triggered, this, [this] { printClicked(); });
    connect(acSave_, &QAction::triggered, this, [this] { saveClicked(); });
    // Both stay disabled until generateSome() has seen the last page: the setup dialog takes the
    // final page count as its upper limit, and printing starts a layout of its own over the same
    // Report.
    acPrinterSetup_->setEnabled(false);
    acPrint_->setEnabled(false);
    for (QAction *a : {acPrinterSetup_, acPrint_, acSave_}) toolbar->addAction(a);
    toolbar->addSeparator();
    QAction *close = makeAction("Close", "Close");
    connect(close, &QAction::triggered, this, &QDialog::close);
    toolbar->addAction(close);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    pageLabel_ = new QLabel;
    pageLabel_->setContentsMargins(8, 8, 8, 8);
    scroll_->setWidget(pageLabel_);
    // The label keeps the size showCurrent() gives it, so a page larger than the viewport gets
    // scroll bars instead of being squeezed.
    scroll_->setWidgetResizable(false);
    scroll_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scroll_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addActions({acZoomToFit_, acZoomTo100_, acZoomToWidth_});
        menu.addSeparator();
        menu.addActions({acGoToPage_, acPrinterSetup_, acPrint_, acSave_});
        menu.exec(scroll_->mapToGlobal(pos));
    });

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    progressLabel_ = new QLabel;
    progressLabel_->setMinimumWidth(40);
    progressLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLabel_ = new QLabel("Page");
    status->addWidget(progressLabel_);
    status->addWidget(statusLabel_, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status);

    // The work area of the screen, from its top-left corner.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area);
        move(area.topLeft());
    }
    // The caller's width wins, then the full width of the primary screen, and 1024 stands in when
    // there is no screen at all.
    const int screenWidth = options_.screenWidth > 0           ? options_.screenWidth
                            : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width()
                                                               : 1024;
    zoom_ = initialZoom(report_.page.landscape, screenWidth);
    (zoom_ == ZoomMode::Width ? acZoomToWidth_ : acZoomTo100_)->setChecked(true);

    timer_ = new QTimer(this);
    // With interval 0 the timer fires on each turn of the event loop, so pending input is handled
    // between two slices.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] { generateSome(); });
}

QtReportPreview::~QtReportPreview() {
    // start() pushes one wait cursor and generateSome() pops it at the last page. A window closed
    // before that has to pop it here, or the whole application would keep the wait cursor.
    if (layout_ && !finished_) QApplication::restoreOverrideCursor();
}

bool QtReportPreview::start() {
    // A report that shows its page total needs a complete counting pass before its first page can
    // be laid out; the others skip that pass and hand over 0.
    const int total = report_.usesPageTotal() ? countPages(report_, RenderTarget::Preview) : 0;
    layout_ = std::make_unique<ReportLayout>(report_, RenderTarget::Preview, total);
    if (!layout_->start()) {
        // No wait cursor has been set yet, and the destructor takes a remaining unfinished layout
        // as a sign that one has.
        layout_.reset();
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The first slice runs before the window is shown, so a short report may be complete already
    // and never need the timer.
    generateSome();
    if (!finished_) timer_->start();
    return true;
}

// Call this only after start() has returned true: without a layout generateSome() returns at once
// and finished_ would never change.
void QtReportPreview::finishGeneration() {
    while (!finished_) generateSome();
}

void QtReportPreview::generateSome() {
    if (!layout_ || finished_) return;
    QElapsedTimer clock;
    clock.start();
    Page page;
    bool more = true;
    // The clock is checked before each page, so a page once begun is completed even past the
    // limit. With pages of 15 ms, three are begun at 0, 15 and 30 ms, and the loop stops at 45. It
    // then leaves `more` true, and the end of the report is noticed in a later slice.
    while (clock.elapsed() < kSliceMs && (more = layout_->next(page))) {
        pages_.push_back(std::move(page));
        // Only the first page is drawn on arrival; later ones just raise the page count until the
        // user moves to them.
        if (pages_.size() == 1) showCurrent();
    }
    const double f = layout_->progress();
    // A negative progress value leaves the label as it is; otherwise a fraction such as 0.25 is
    // passed on as 25 percent.
    if (f >= 0) {
        if (auto text = progress_.update(int(f * 100))) progressLabel_->setText(QString::fromStdString(*text));
    }
    if (!more) {
        finished_ = true;
        timer_->stop();
        // Sets the end value explicitly, since the layout's last progress may have been below 1 or
        // negative.
        if (auto text = progress_.update(100)) progressLabel_->setText(QString::fromStdString(*text));
        acPrint_->setEnabled(true);
        acPrinterSetup_->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    updateStatus();
}

void QtReportPreview::setZoom(ZoomMode mode) {
    zoom_ = mode;
    QAction *a = mode == ZoomMode::Fit ? acZoomToFit_ : mode == ZoomMode::Hundred ? acZoomTo100_ : acZoomToWidth_;
    // setChecked() emits toggled, not triggered, so this does not call back into setZoom(). The
    // exclusive action group unchecks the other two.
    a->setChecked(true);
    showCurrent();
}

double QtReportPreview::zoomFactorNow() const {
    if (pages_.empty()) return 1.0;
    const Page &p = pages_[std::size_t(current_ - 1)];
    // maximumViewportSize() is the viewport as if no scroll bars were shown, so the factor does
    // not shift when they come and go. The vertical bar's width is always taken off: 1000 pixels
    // with a bar of 16 leave 984 for the page.
    const QSize vp = scroll_->maximumViewportSize();
    return zoomFactor(zoom_, p.width, p.height, vp.width() - scroll_->verticalScrollBar()->sizeHint().width(),
                      vp.height());
}

void QtReportPreview::showCurrent() {
    if (pages_.empty()) return;
    const Page &p = pages_[std::size_t(current_ - 1)];
    const double dpr = devicePixelRatioF();
    // Rendered in device pixels and then marked with the ratio, so the page keeps its logical size
    // but is sharp on dense screens. At zoom 1.5 and ratio 2 the image is made at factor 3.
    QImage img = renderPageImage(p, zoomFactorNow() * dpr);
    img.setDevicePixelRatio(dpr);
    pageLabel_->setPixmap(QPixmap::fromImage(img));
    pageLabel_->adjustSize();
}

void QtReportPreview::goToPage(int n) {
    // Pages outside the report are ignored, as are moves before the first page exists.
    if (n < 1 || n > pageCount() || n == current_) {
        updateStatus();
        return;
    }
    current_ = n;
    showCurrent();
    updateStatus();
}

void QtReportPreview::goToPageAsked(const std::optional<std::string> &answer) {
    const int n = goToPageAnswer(answer, pageCount());
    current_ = 0;  // always redraw
    goToPage(n);
}

void QtReportPreview::goToPageClicked() {
    ui::TextQuestion q;
    q.caption = goToPageCaption(pageCount());
    q.prompt = kGoToPagePrompt;
    q.value = "1";
    goToPageAsked(ui_.askText(q));
}

std::string QtReportPreview::statusText() const { return statusLabel_->text().toStdString(); }
std::string QtReportPreview::progressText() const { return progressLabel_->text().toStdString(); }
bool QtReportPreview::printEnabled() const { return acPrint_->isEnabled(); }

void QtReportPreview::updateStatus() {
    // current_ is 1 even before a page exists, so an empty report has to pass 0 explicitly.
    statusLabel_->setText(QString::fromStdString(pageStatus(pages_.empty() ? 0 : current_, pageCount())));
}

void QtReportPreview::handleKey(PreviewKey key, bool ctrlAlone) {
    auto scrollBy = [](QScrollBar *bar, int sign) {
        // setValue() clamps to the bar's range, so a step past either end stops at the end.
        bar->setValue(bar->value() + sign * keyScrollStep(bar->maximum() - bar->minimum()));
    };
    switch (previewKeyAction(key, ctrlAlone)) {
    case PreviewKeyAction::Close: close(); break;
    case PreviewKeyAction::FirstPage: goToPage(1); break;
    case PreviewKeyAction::PreviousPage: goToPage(current_ - 1); break;
    case PreviewKeyAction::NextPage: goToPage(current_ + 1); break;
    case PreviewKeyAction::LastPage: goToPage(pageCount()); break;
    case PreviewKeyAction::ScrollLeft: scrollBy(scroll_->horizontalScrollBar(), -1); break;
    case PreviewKeyAction::ScrollRight: scrollBy(scroll_->horizontalScrollBar(), 1); break;
    case PreviewKeyAction::ScrollUp: scrollBy(scroll_->verticalScrollBar(), -1); break;
    case PreviewKeyAction::ScrollDown: scrollBy(scroll_->verticalScrollBar(), 1); break;
    case PreviewKeyAction::None: break;
    }
}

void QtReportPreview::keyPressEvent(QKeyEvent *event) {
    PreviewKey key = PreviewKey::Other;
    switch (event->key()) {
    case Qt::Key_Escape: key = PreviewKey::Escape; break;
    case Qt::Key_PageUp: key = PreviewKey::PageUp; break;
    case Qt::Key_PageDown: key = PreviewKey::PageDown; break;
    case Qt::Key_Home: key = PreviewKey::Home; break;
    case Qt::Key_End: key = PreviewKey::End; break;
    case Qt::Key_Left: key = PreviewKey::Left; break;
    case Qt::Key_Right: key = PreviewKey::Right; break;
    case Qt::Key_Up: key = PreviewKey::Up; break;
    case Qt::Key_Down: key = PreviewKey::Down; break;
    // Keys without a meaning here keep the dialog's own handling; Escape is taken above, so
    // closing goes through previewKeyAction() too.
    default: QDialog::keyPressEvent(event); return;
    }
    // Keypad keys carry an extra modifier that would spoil the comparison below. That comparison
    // is exact: Ctrl+Home counts as Ctrl alone, Ctrl+Shift+Home does not.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    handleKey(key, mods == Qt::ControlModifier);
    event->accept();
}

void QtReportPreview::wheelEvent(QWheelEvent *event) {
    QScrollBar *bar = scroll_->verticalScrollBar();
    const int step = wheelScrollStep(bar->maximum() - bar->minimum());
    // Only the sign of the wheel movement counts, not its size: -120 and -15 both move one step
    // down.
    bar->setValue(bar->value() + (event->angleDelta().y() < 0 ? step : -step));
    event->accept();
}

void QtReportPreview::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The fit and width zooms depend on the viewport, so the page image has to be made again for
    // the new size.
    showCurrent();
}

void QtReportPreview::saveClicked() {
    Exporters exporters = allExporters();
    SaveRequest request;
    request.title = report_.title;
    request.folder = options_.savedReportsFolder;
    request.table = report_.table.get();
    saveReport(ui_, exporters, request, [this]() -> std::unique_ptr<PageStream> {
        // finished_ is read when this callback runs, not when Save is clicked, so pages completed
        // in between are used.
        if (finished_) return std::make_unique<StoredPages>(pages_);
        return std::make_unique<ReportPages>(report_, RenderTarget::File);
    });
}

void QtReportPreview::printClicked() {
    if (!finished_) return;
    if (printer_) {
        // This printer also carries the page range picked in the setup dialog, which
        // printReportOn() reads back.
        printReportOn(report_, *printer_, ui_);
        return;
    }
    printReportDirect(report_, ui_);
}

// Printer setup chooses; the following Print prints there (a set-up that printed at once
// would leave Print to the default printer, or to no printer at all).
void QtReportPreview::printSetupClicked() {
    if (!finished_) return;
    auto choose = [this](QPrinter &printer) {
        return options_.setUpPrinter ? options_.setUpPrinter(printer, pageCount())
                                     : choosePrinter(printer, this, pageCount());
    };
    // A second setup edits the printer already kept, so the dialog opens with the earlier choices,
    // and cancelling does not drop it.
    if (printer_) {
        choose(*printer_);
        return;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Kept only when accepted; after a cancelled first setup, Print still goes to the default
    // printer.
    if (choose(*printer)) printer_ = std::move(printer);
}

void previewReport(Report &report, ui::UserInterface &ui, const PreviewOptions &options, QWidget *parent) {
    QtReportPreview preview(report, ui, options, parent);
    if (!preview.start()) return;
    // exec() runs its own event loop, in which the timer goes on making pages.
    preview.exec();
}

}  // namespace tarlo::reports
