#pragma once
// Lays a report out into pages. One run of the layout is one rendering: the report's and the
// bands' hooks run in order, and pages come out one at a time as they are finished, so that a
// preview shows the first page at once and a long report never holds all its pages.

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "reports/document/PageModel.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

class ReportLayout : public PageStream, private LayoutServices {
public:
    // pageTotal: the report's page count when known (for "Page x of y"); 0 when not.
    ReportLayout(Report &report, RenderTarget target, int pageTotal = 0);
    ~ReportLayout() override;

    // Runs the report's before-print hook and positions the data; false when the report
    // produces nothing (the hook said so, or no rows and not printed when empty).
    bool start();
    // The next finished page; false when the report is complete.
    bool next(Page &page) override;
    bool finished() const { return state_ == State::Done && pending_.empty(); }
    double progress() const override;
    int pagesMade() const { return pageNumber_; }

private:
    enum class State { NotStarted, Rows, Done };
    struct Piece;
    struct GroupState;

    // LayoutServices
    RenderTarget target() const override { return target_; }
    double spaceLeft() const override;
    void newPage() override;
    int pageNumber() const override { return pageNumber_; }
    int groupPageNumber() const override { return groupPage_; }
    void restartGroupPages() override;
    RowSource *data() override { return report_.rowSource(); }

    void step();
    void beginReport();
    void processRow();
    void finishReport();
    void openPage();
    void closePage(bool last);
    void ensurePage();
    void placeChain(Band &band);
    void placeBand(Band &band);
    void placeFooter();
    double chainDesignHeight(const Band *band) const;
    std::vector<Piece> buildPieces(Band &band, double &height);
    void emitPieces(std::vector<Piece> &pieces, int bandIndex, double top, double fromY, double toY, bool clip);
    bool groupsChanged(std::size_t &outermost);
    void readGroupKeys(std::vector<std::string> &keys);

    Report &report_;
    RenderTarget target_;
    int pageTotal_;
    State state_ = State::NotStarted;
    bool hasRows_ = false;

    std::optional<Page> page_;
    std::deque<Page> pending_;
    double y_ = 0;
    double bodyBottom_ = 0;
    bool pageHasBody_ = false;
    bool placingHeaders_ = false;
    bool inFooter_ = false;
    int pageNumber_ = 0;
    int groupPage_ = 0;
    bool restartGroupPages_ = false;
    std::vector<std::string> groupKeys_;
    std::size_t openFrom_ = 0;
};

// Counts the pages of a report by laying it out once without keeping them.
int countPages(Report &report, RenderTarget target);

// A whole rendering as a page stream: counts the pages first when the report prints a total.
class ReportPages : public PageStream {
public:
    ReportPages(Report &report, RenderTarget target);
    // False when the report produces nothing.
    bool start();
    bool next(Page &page) override;
    double progress() const override;

private:
    Report &report_;
    RenderTarget target_;
    std::unique_ptr<ReportLayout> layout_;
};

}  // namespace tarlo::reports
