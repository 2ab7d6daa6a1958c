#pragma once
// Printing a report: laid out for the printer (hooks know they render for it) and painted page
// by page; the print dialog offers a page range and printing only follows an accepted dialog.

#include <string>

#include "reports/common/PupilReportOutput.h"
#include "reports/document/Report.h"

class QPrinter;
class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

// Prints pages from..to (1-based; 0 for the whole report) on a printer set up by the caller.
// Returns the pages printed.
int printReport(Report &report, QPrinter &printer, int fromPage = 0, int toPage = 0);

// The print dialog with its page range, then printing unless it was cancelled. True when
// printed.
bool printReportWithDialog(Report &report, QWidget *parent, ui::UserInterface &ui, int pageCount = 0);

// The print dialog alone: chooses the printer, its settings and the pages on `printer`; false
// (and the printer as it was) when cancelled.
bool choosePrinter(QPrinter &printer, QWidget *parent, int pageCount = 0);

// Prints on a printer set up earlier, the pages it was set up for; a clear message when nothing
// could be printed.
bool printReportOn(Report &report, QPrinter &printer, ui::UserInterface &ui);

// Printing on the default printer without a dialog (the preview's Print). A clear message when
// there is no printer.
bool printReportDirect(Report &report, ui::UserInterface &ui);

// The printer set-up of the per-pupil window's Print: the print dialog, then printing.
class DialogReportPrinting : public ReportPrinting {
public:
    DialogReportPrinting(QWidget *parent, ui::UserInterface &ui) : parent_(parent), ui_(ui) {}
    bool printWithSetup(Report &report) override { return printReportWithDialog(report, parent_, ui_); }

private:
    QWidget *parent_;
    ui::UserInterface &ui_;
};

}  // namespace tarlo::reports
