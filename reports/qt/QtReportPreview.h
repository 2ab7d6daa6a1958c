#pragma once
// The preview window "Print Preview": pages appear while the report is still being made, with
// the progress in the status bar; zoom to fit, 100 % or width; page moves by buttons, keys and
// the wheel; print and printer set-up once the last page is made; save through the list of
// exporters.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/common/PreviewLogic.h"
#include "reports/common/SaveReport.h"
#include "reports/document/PageModel.h"
#include "reports/document/Report.h"

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QTimer;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

class ReportLayout;

struct PreviewOptions {
    std::string savedReportsFolder;
    // 0: the screen's width decides the first zoom.
    int screenWidth = 0;
    // Printer setup's dialog: chooses the printer, its settings and the pages; false when
    // cancelled. Empty: the print dialog.
    std::function<bool(QPrinter &printer, int pageCount)> setUpPrinter;
};

class QtReportPreview : public QDialog {
public:
    QtReportPreview(Report &report, ui::UserInterface &ui, PreviewOptions options, QWidget *parent = nullptr);
    ~QtReportPreview() override;

    // Starts making pages; false when the report produces nothing (then there is nothing to show).
    bool start();
    // Makes every remaining page now (tests and screenshots).
    void finishGeneration();
    bool generationFinished() const { return finished_; }

    int pageCount() const { return int(pages_.size()); }
    int currentPage() const { return current_; }
    const Page &page(int n) const { return pages_.at(std::size_t(n - 1)); }
    ZoomMode zoom() const { return zoom_; }
    void setZoom(ZoomMode mode);
    void goToPage(int n);
    void goToPageAsked(const std::optional<std::string> &answer);
    std::string statusText() const;
    std::string progressText() const;
    bool printEnabled() const;
    // The key as the window handles it.
    void handleKey(PreviewKey key, bool ctrlAlone);
    double zoomFactorNow() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void generateSome();
    void pageArrived();
    void showCurrent();
    void updateStatus();
    void saveClicked();
    void printClicked();
    void printSetupClicked();
    void goToPageClicked();

    Report &report_;
    ui::UserInterface &ui_;
    PreviewOptions options_;
    std::unique_ptr<ReportLayout> layout_;
    std::vector<Page> pages_;
    int current_ = 1;
    bool finished_ = false;
    ZoomMode zoom_ = ZoomMode::Width;
    ProgressPanel progress_;
    // What Printer setup chose, for the following Print; none: the default printer.
    std::unique_ptr<QPrinter> printer_;

    QScrollArea *scroll_ = nullptr;
    QLabel *pageLabel_ = nullptr;
    QLabel *progressLabel_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QTimer *timer_ = nullptr;
    QAction *acZoomToFit_ = nullptr, *acZoomTo100_ = nullptr, *acZoomToWidth_ = nullptr;
    QAction *acPrint_ = nullptr, *acPrinterSetup_ = nullptr, *acSave_ = nullptr, *acGoToPage_ = nullptr;
};

// Previews a report modally; returns when the window is closed. Nothing is shown when the
// report produces nothing.
void previewReport(Report &report, ui::UserInterface &ui, const PreviewOptions &options, QWidget *parent = nullptr);

}  // namespace tarlo::reports
