/*
 * Lays a report out for the printer and paints it page by page onto a QPrinter. The printer is the
 * default one, one asked for on the spot, or one the caller chose earlier with choosePrinter().
 * Each of these ways ends in printReport(), whose count of 0 becomes an error message and a false
 * result.
 */
#include "reports/qt/ReportPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/ui/UserInterface.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PagePainter.h"

namespace tarlo::reports {

int printReport(Report &report, QPrinter &printer, int fromPage, int toPage) {
    ReportPages pages(report, RenderTarget::Printer);
    Page page;
    printer.setFullPage(true);
    // Vectors either way; at the design resolution charts replay with their fonts as drawn.
    printer.setResolution(int(kUnitsPerInch));
    printer.setDocName(QString::fromStdString(report.title));
    QPainter painter;
    int printed = 0;
    while (pages.next(page)) {
        // Pages before the range are still laid out, only not painted. For 3 to 5, pages 1 and 2
        // are skipped, 3 to 5 painted, and page 6 ends the loop. A bound of 0 means no limit.
        if (fromPage > 0 && page.number < fromPage) continue;
        if (toPage > 0 && page.number > toPage) break;
        if (printed == 0) {
            // The page layout must be set before begin() for the first page and before newPage()
            // for later ones. Beginning this late also means that a range without pages starts no
            // print job.
            printer.setPageLayout(pageLayoutFor(page));
            if (!painter.begin(&printer)) return 0;
        } else {
            printer.setPageLayout(pageLayoutFor(page));
            printer.newPage();
        }
        // The page model is in units of 1/96 inch.
        paintPage(painter, page, printer.logicalDpiY() / kUnitsPerInch);
        ++printed;
    }
    if (printed > 0) painter.end();
    return printed;
}

bool choosePrinter(QPrinter &printer, QWidget *parent, int pageCount) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle("Print");
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Without a known page count the dialog's range is left unlimited.
    if (pageCount > 0) dialog.setMinMax(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

bool printReportOn(Report &report, QPrinter &printer, ui::UserInterface &ui) {
    int from = 0, to = 0;
    // Otherwise both bounds stay 0 and the whole report is printed.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    if (printReport(report, printer, from, to) == 0) {
        ui.inform(ui::MessageKind::Error, "The report could not be printed.");
        return false;
    }
    return true;
}

bool printReportWithDialog(Report &report, QWidget *parent, ui::UserInterface &ui, int pageCount) {
    QPrinter printer(QPrinter::HighResolution);
    // Cancelling returns false without a message, unlike a failed print.
    if (!choosePrinter(printer, parent, pageCount)) return false;
    return printReportOn(report, printer, ui);
}

bool printReportDirect(Report &report, ui::UserInterface &ui) {
    if (QPrinterInfo::defaultPrinter().isNull()) {
        ui.inform(ui::MessageKind::Error,
                  "No printer is set up on this computer. Please add a printer in the desktop's printer settings, "
                  "or use Printer setup to choose one.");
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (printReport(report, printer) == 0) {
        ui.inform(ui::MessageKind::Error, "The report could not be printed.");
        return false;
    }
    return true;
}

}  // namespace tarlo::reports
