#pragma once
// A report definition: page set-up, title, data source and bands, with no widget in it. A
// report is laid out once into pages (ReportLayout) that every output renders.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports/document/Band.h"
#include "reports/document/RowSource.h"

namespace tarlo::table {
class ReportTable;
}  // namespace tarlo::table

namespace tarlo::reports {

struct PageSetup {
    double pageWidthMm = 210.0;  // A4, portrait measures
    double pageHeightMm = 297.0;
    bool landscape = false;
    double marginLeftMm = 10.0;
    double marginTopMm = 10.0;
    double marginRightMm = 10.0;
    double marginBottomMm = 10.0;
    bool pageHeaderOnFirstPage = true;
    bool pageFooterOnLastPage = true;
    // With no rows the report still prints its title, headers, summary and footers.
    bool printIfEmpty = false;

    double widthUnits() const { return unitsFromMm(landscape ? pageHeightMm : pageWidthMm); }
    double heightUnits() const { return unitsFromMm(landscape ? pageWidthMm : pageHeightMm); }
    // Width between the margins: the width bands are drawn in.
    double bodyWidthUnits() const { return widthUnits() - unitsFromMm(marginLeftMm + marginRightMm); }
};

// A group: header and footer bands on one expression, nested in the order added (outermost
// first).
struct ReportGroup {
    Band *header = nullptr;
    Band *footer = nullptr;  // may be null
};

class ReportEvent {
public:
    explicit ReportEvent(RenderTarget target) : target_(target) {}
    RenderTarget target() const { return target_; }
    bool forPrinter() const { return target_ == RenderTarget::Printer; }

private:
    RenderTarget target_;
};

class Report {
public:
    Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;
    ~Report();

    // The preview's caption and the proposed file name when saving.
    std::string title;
    PageSetup page;
    // Tag 0: the printer set-up of the preview prints after it closes with OK.
    int tag = 0;

    // Runs at the start of every rendering; false: the report produces nothing (no preview,
    // no print, no file).
    std::function<bool(ReportEvent &)> beforePrint;
    std::function<void(ReportEvent &)> afterPrint;

    // The typed table a table report lays out; Excel and CSV exports write its cells instead of
    // the page texts. Null for free-form reports.
    std::shared_ptr<const table::ReportTable> table;

    void setRowSource(std::unique_ptr<RowSource> source) { source_ = std::move(source); }
    RowSource *rowSource() const { return source_.get(); }

    Band &titleBand(std::string name = "TitleBand1", double height = 0);
    Band &pageHeader(std::string name = "PageHeaderBand1", double height = 0);
    Band &columnHeader(std::string name = "ColumnHeaderBand1", double height = 0);
    // Adds a group inside the groups added before; footerName empty: no footer.
    ReportGroup &addGroup(std::string headerName, std::string expression, double headerHeight,
                          std::string footerName = {}, double footerHeight = 0);
    Band &detail(std::string name = "DetailBand1", double height = 0);
    Band &summary(std::string name = "SummaryBand1", double height = 0);
    Band &pageFooter(std::string name = "PageFooterBand1", double height = 0);

    Band *titleBandIf() const { return title_.get(); }
    Band *pageHeaderIf() const { return pageHeader_.get(); }
    Band *columnHeaderIf() const { return columnHeader_.get(); }
    const std::vector<ReportGroup> &groups() const { return groups_; }
    Band *detailIf() const { return detail_.get(); }
    Band *summaryIf() const { return summary_.get(); }
    Band *pageFooterIf() const { return pageFooter_.get(); }

    // Controls and bands by name, without regard to case. control() and band() throw
    // std::out_of_range naming what is missing.
    Control *findControl(std::string_view name);
    Control &control(std::string_view name);
    Band *findBand(std::string_view name);
    Band &band(std::string_view name);

    // Whether any page number control prints the total (layout then runs a counting pass).
    bool usesPageTotal() const;

    // Every band, in no particular order (chains included).
    std::vector<Band *> allBands() const;

private:
    Band &make(std::unique_ptr<Band> &slot, std::string name, BandKind kind, double height);
    void index() const;

    std::unique_ptr<RowSource> source_;
    std::unique_ptr<Band> title_, pageHeader_, columnHeader_, detail_, summary_, pageFooter_;
    std::vector<std::unique_ptr<Band>> groupBands_;
    std::vector<ReportGroup> groups_;
    mutable bool indexed_ = false;
    mutable std::map<std::string, Control *, std::less<>> controls_;
    mutable std::map<std::string, Band *, std::less<>> bands_;
};

// Lower-case ASCII form of a name, for lookups.
std::string foldName(std::string_view name);

}  // namespace tarlo::reports
