/*
 * Lays a report out into pages, one data row at a time. next() steps through rows until a closed
 * page waits in pending_. Each band goes through placeBand(), which runs its hooks, turns its
 * controls into pieces with buildPieces() and has emitPieces() move them onto the current page.
 * Opening a page places the headers and closing it places the footer, with placingHeaders_ and
 * inFooter_ keeping those bands out of the paging logic. ReportPages lays the report out twice
 * when a page total is needed.
 */
#include "reports/document/ReportLayout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <variant>

#include "reports/document/TextMetrics.h"

namespace tarlo::reports {

namespace {
constexpr double kEpsilon = 0.01;

// The font that sets every line within width: the control's own, or one made smaller (in
// quarter points, to three quarters of the size at most) until the widest line fits or the
// smallest size is reached.
FontSpec fittedFont(const FontSpec &font, const std::vector<std::string> &lines, double width) {
    TextMetrics &tm = TextMetrics::instance();
    const auto widest = [&](const FontSpec &f) {
        double w = 0;
        for (const std::string &l : lines) w = std::max(w, tm.width(f, l));
        return w;
    };
    const double w = widest(font);
    if (w <= width) return font;
    // Rounded up to a quarter point so the size does not drop below three quarters: 9.5 gives
    // 7.125 and so 7.25.
    const double smallest = std::ceil(font.pointSize * 0.75 * 4) / 4;
    FontSpec f = font;
    // Widths grow almost in proportion to the size: start there and step down.
    f.pointSize = std::max(smallest, std::floor(font.pointSize * width / w * 4) / 4);
    while (f.pointSize > smallest && widest(f) > width) f.pointSize = std::max(smallest, f.pointSize - 0.25);
    return f;
}
}  // namespace

// One item of a band before it is placed, in band coordinates, with the vertical range that
// decides on which page fragment it falls.
struct ReportLayout::Piece {
    double top = 0, bottom = 0;
    std::variant<TextRun, LineItem, BoxItem, ImageItem, PictureItem> item;
};

ReportLayout::ReportLayout(Report &report, RenderTarget target, int pageTotal)
    : report_(report), target_(target), pageTotal_(pageTotal) {}

ReportLayout::~ReportLayout() = default;

bool ReportLayout::start() {
    beginReport();
    return state_ != State::Done || !pending_.empty();
}

// One row can close several pages, so they queue in pending_ and are handed out before the next
// row is read.
bool ReportLayout::next(Page &page) {
    if (state_ == State::NotStarted && !start()) return false;
    while (pending_.empty() && state_ != State::Done) step();
    if (pending_.empty()) return false;
    page = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

double ReportLayout::progress() const {
    if (state_ == State::Done) return 1.0;
    RowSource *src = report_.rowSource();
    return src ? src->progress() : -1;
}

void ReportLayout::step() {
    if (state_ == State::Rows) processRow();
}

void ReportLayout::beginReport() {
    state_ = State::Done;
    pending_.clear();
    page_.reset();
    pageNumber_ = 0;
    groupPage_ = 0;
    restartGroupPages_ = false;
    ReportEvent ev(target_);
    if (report_.beforePrint && !report_.beforePrint(ev)) return;
    RowSource *src = report_.rowSource();
    // hasRows_ must be set and the first row current before ensurePage(), because the title and
    // headers placed there may read data fields.
    hasRows_ = src && src->first();
    if (!hasRows_ && !report_.page.printIfEmpty) return;
    ensurePage();
    if (hasRows_) {
        if (!src->supportsGroups() && !report_.groups().empty())
            throw std::logic_error("Report \"" + report_.title + "\": groups need a data source that can step back");
        readGroupKeys(groupKeys_);
        openFrom_ = 0;
        state_ = State::Rows;
    } else {
        finishReport();
    }
}

void ReportLayout::readGroupKeys(std::vector<std::string> &keys) {
    keys.clear();
    RowSource *src = report_.rowSource();
    for (const ReportGroup &g : report_.groups()) {
        const std::string &e = g.header->groupExpression;
        // An empty expression gives the same key for each row, so that group restarts only with an
        // outer one. Keys are compared as display text.
        keys.push_back(e.empty() ? std::string() : displayText(src->evaluate(e)));
    }
}

// Prints the headers that open with the current row, then the detail, then moves on and closes the
// groups the new row ends. With groups country and city, a new city gives changed = 1 and reprints
// only the city bands; a new country gives 0 and reprints both, even if the city is the same.
void ReportLayout::processRow() {
    const auto &groups = report_.groups();
    for (std::size_t i = openFrom_; i < groups.size(); ++i) {
        Band &h = *groups[i].header;
        // Must come before placeChain(): the header's page break happens in there, and the page
        // opened after it has to count as group page 1.
        if (h.forceNewPage && h.enabled) restartGroupPages();
        placeChain(h);
    }
    if (Band *d = report_.detailIf()) placeChain(*d);

    RowSource *src = report_.rowSource();
    if (!src->next()) {
        for (std::size_t i = groups.size(); i-- > 0;)
            if (groups[i].footer) placeChain(*groups[i].footer);
        finishReport();
        return;
    }
    openFrom_ = groups.size();
    if (groups.empty()) return;
    std::vector<std::string> keys;
    readGroupKeys(keys);
    std::size_t changed = groups.size();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != groupKeys_[i]) {
            changed = i;
            break;
        }
    if (changed == groups.size()) return;
    // The group's footers print with its last row current.
    src->prev();
    for (std::size_t i = groups.size(); i-- > changed;)
        if (groups[i].footer) placeChain(*groups[i].footer);
    // Back to the new row, whose headers and detail print in the next processRow() call. Stepping
    // back and forth is why beginReport() demands supportsGroups().
    src->next();
    groupKeys_ = std::move(keys);
    openFrom_ = changed;
}

void ReportLayout::finishReport() {
    if (Band *s = report_.summaryIf()) placeChain(*s);
    if (page_) closePage(true);
    ReportEvent ev(target_);
    if (report_.afterPrint) report_.afterPrint(ev);
    state_ = State::Done;
}

double ReportLayout::chainDesignHeight(const Band *band) const {
    double h = 0;
    for (; band; band = band->child())
        if (band->enabled) h += band->height;
    return h;
}

void ReportLayout::ensurePage() {
    if (!page_) openPage();
}

void ReportLayout::openPage() {
    const PageSetup &ps = report_.page;
    page_.emplace();
    ++pageNumber_;
    if (restartGroupPages_ || groupPage_ == 0) {
        groupPage_ = 1;
        restartGroupPages_ = false;
    } else {
        ++groupPage_;
    }
    page_->number = pageNumber_;
    page_->width = ps.widthUnits();
    page_->height = ps.heightUnits();
    y_ = unitsFromMm(ps.marginTopMm);
    // The body ends above the bottom margin and the footer's design height: a page of 1000 with a
    // margin of 50 and a footer of 30 gives 920.
    bodyBottom_ = page_->height - unitsFromMm(ps.marginBottomMm) - chainDesignHeight(report_.pageFooterIf());
    pageHasBody_ = false;
    // While this is set placeBand() neither breaks nor opens pages, so a header cannot start
    // another page while this one is being opened.
    placingHeaders_ = true;
    if (Band *h = report_.pageHeaderIf(); h && (pageNumber_ > 1 || ps.pageHeaderOnFirstPage)) placeChain(*h);
    if (Band *t = report_.titleBandIf(); t && pageNumber_ == 1) placeChain(*t);
    if (Band *c = report_.columnHeaderIf()) placeChain(*c);
    placingHeaders_ = false;
}

void ReportLayout::closePage(bool last) {
    if (!page_) return;
    if (!(last && !report_.page.pageFooterOnLastPage)) placeFooter();
    pending_.push_back(std::move(*page_));
    page_.reset();
}

void ReportLayout::placeFooter() {
    Band *f = report_.pageFooterIf();
    if (!f) return;
    // Without the flag the footer, which starts at bodyBottom_, would be paged as body, and
    // closing that page would place the footer again.
    inFooter_ = true;
    y_ = bodyBottom_;
    placeChain(*f);
    inFooter_ = false;
}

// Opens a page if none is open, despite being const, so a hook that asks right after a break gets
// the room on the new page.
double ReportLayout::spaceLeft() const {
    auto *self = const_cast<ReportLayout *>(this);
    if (!inFooter_ && !placingHeaders_) self->ensurePage();
    return bodyBottom_ - y_;
}

void ReportLayout::newPage() {
    // Never an empty page: a break on a page with nothing but headers does nothing.
    if (placingHeaders_ || inFooter_ || !page_ || !pageHasBody_) return;
    // Only closes; the next page opens when something needs it, so a break at the very end leaves
    // no blank page.
    closePage(false);
}

// On a page without body the restart applies at once; otherwise it waits for the next openPage().
// With body on page 5, page 6 becomes group page 1.
void ReportLayout::restartGroupPages() {
    if (page_ && !pageHasBody_)
        groupPage_ = 1;
    else
        restartGroupPages_ = true;
}

void ReportLayout::placeChain(Band &band) {
    for (Band *b = &band; b; b = b->child()) placeBand(*b);
}

// A disabled band skips its hooks too, while one hidden by printBand or of height 0 still runs
// afterPrint. beforePrint runs ahead of buildPieces() because it may change the height and the
// controls.
void ReportLayout::placeBand(Band &band) {
    if (!band.enabled) return;
    const bool body = !placingHeaders_ && !inFooter_;
    if (band.forceNewPage && body) newPage();
    BandEvent ev(report_, band, *this);
    if (band.beforePrint) band.beforePrint(ev);
    if (ev.printBand && band.height > 0) {
        // The page must exist before buildPieces(), which writes the current page number into
        // texts.
        if (body) ensurePage();
        double height = 0;
        std::vector<Piece> pieces = buildPieces(band, height);
        if (!body) {
            page_->bands.push_back({band.name(), y_, height});
            emitPieces(pieces, int(page_->bands.size()) - 1, y_, 0, height, false);
            y_ += height;
        } else {
            double offset = 0;
            for (;;) {
                ensurePage();
                const double avail = bodyBottom_ - y_;
                if (height - offset <= avail + kEpsilon) {
                    page_->bands.push_back({band.name(), y_, height - offset});
                    emitPieces(pieces, int(page_->bands.size()) - 1, y_, offset, height, false);
                    y_ += height - offset;
                    pageHasBody_ = true;
                    break;
                }
                // A band that does not fit first moves to a fresh page; it is split only when even
                // a page with nothing but headers is too short.
                if (pageHasBody_) {
                    closePage(false);
                    continue;
                }
                // Taller than a whole page: the lines that fit, the rest on the next page.
                double cut = offset + avail;
                // A piece that straddles the cut pulls it up to its own top. With 800 units free
                // and lines of 30, the line from 780 to 810 moves the cut to 780 and opens the
                // next page.
                for (const Piece &p : pieces)
                    if (p.top < cut - kEpsilon && p.bottom > cut + kEpsilon && p.top >= offset - kEpsilon)
                        cut = std::min(cut, p.top);
                // The cut has come back to where this fragment starts, so without clipping the
                // loop would place nothing and not advance.
                const bool clip = cut <= offset + kEpsilon;  // one piece taller than a page
                if (clip) cut = offset + avail;
                page_->bands.push_back({band.name(), y_, cut - offset});
                emitPieces(pieces, int(page_->bands.size()) - 1, y_, offset, cut, clip);
                y_ += cut - offset;
                pageHasBody_ = true;
                offset = cut;
                closePage(false);
            }
        }
    }
    if (band.afterPrint) band.afterPrint(ev);
}

void ReportLayout::emitPieces(std::vector<Piece> &pieces, int bandIndex, double top, double fromY, double toY,
                              bool clip) {
    const double left = unitsFromMm(report_.page.marginLeftMm);
    // Maps band coordinates to the page: for a fragment from 780 placed at 40, dy is -740, so the
    // piece at 780 lands at 40.
    const double dy = top - fromY;
    for (Piece &p : pieces) {
        // A piece belongs to the fragment it starts in and must end there, unless one piece is
        // taller than a page (then it is clipped). Background and frames of a band split over
        // pages therefore print only with a whole band.
        if (p.top < fromY - kEpsilon) continue;
        // The same limit ends one fragment and starts the next, so a piece is taken by one
        // fragment only, which is what allows moving its item out below.
        if (p.top >= toY - kEpsilon && !(p.top == fromY && toY == fromY)) continue;
        if (p.bottom > toY + kEpsilon && !clip) continue;
        std::visit(
            [&](auto &item) {
                using T = std::decay_t<decltype(item)>;
                item.band = bandIndex;
                if constexpr (std::is_same_v<T, TextRun>) {
                    item.rect.translate(left, dy);
                    page_->texts.push_back(std::move(item));
                } else if constexpr (std::is_same_v<T, LineItem>) {
                    item.line.translate(left, dy);
                    page_->lines.push_back(std::move(item));
                } else if constexpr (std::is_same_v<T, BoxItem>) {
                    item.rect.translate(left, dy);
                    page_->boxes.push_back(std::move(item));
                } else if constexpr (std::is_same_v<T, ImageItem>) {
                    item.rect.translate(left, dy);
                    page_->images.push_back(std::move(item));
                } else {
                    item.rect.translate(left, dy);
                    page_->pictures.push_back(std::move(item));
                }
            },
            p.item);
    }
}

// height starts at the design height and grows with the text boxes, so the caller must place the
// band by it and not by band.height.
std::vector<ReportLayout::Piece> ReportLayout::buildPieces(Band &band, double &height) {
    std::vector<Piece> pieces;
    height = band.height;
    TextMetrics &tm = TextMetrics::instance();
    RowSource *src = report_.rowSource();
    std::vector<std::pair<const Control *, double>> framed;  // control, final height

    for (const auto &cp : band.controls()) {
        const Control &c = *cp;
        if (!c.enabled) continue;
        const QRectF r = c.rect;
        switch (c.kind()) {
        case ControlKind::Text:
        case ControlKind::DataText:
        case ControlKind::PageNumber: {
            std::string text;
            if (c.kind() == ControlKind::Text) {
                text = c.text;
            } else if (c.kind() == ControlKind::DataText) {
                if (src && hasRows_) text = displayText(src->value(c.dataField));
            } else {
                switch (c.pageNumberKind) {
                case PageNumberKind::Page: text = c.text + std::to_string(pageNumber_); break;
                case PageNumberKind::PageOfTotal:
                    text = c.text + std::to_string(pageNumber_) + " of " +
                           (pageTotal_ > 0 ? std::to_string(pageTotal_) : std::string("?"));
                    break;
                case PageNumberKind::GroupPage: text = c.text + std::to_string(groupPage_); break;
                }
            }
            double controlHeight = r.height();
            if (c.rotated) {
                if (!text.empty()) {
                    TextRun run{r, text, c.font, c.color, c.alignment, true, c.name(), -1, false};
                    run.rotation = c.rotation;
                    // With equal top and bottom the piece does not count as running past the
                    // fragment, so it can hang below its band without being dropped or moving the
                    // cut.
                    pieces.push_back({r.top(), c.reachesBelowBand ? r.top() : r.bottom(), std::move(run)});
                }
            } else if (!text.empty()) {
                const bool measure = c.wordWrap || c.autoStretch;
                const bool fit = c.fit == TextFit::Fit;
                std::vector<std::string> lines = tm.lines(c.font, text, r.width(), c.wordWrap, fit);
                // The lines were broken at the full size; a smaller font does not break them anew,
                // and the line spacing stays that of the full size.
                const FontSpec font = fit ? fittedFont(c.font, lines, r.width()) : c.font;
                const double lh = measure || lines.size() > 1 ? tm.lineHeight(c.font) : r.height();
                // Three lines of 12 in a box of 20 make it 36 high.
                if (c.autoStretch) controlHeight = std::max(r.height(), lh * double(lines.size()));
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const double top = r.top() + lh * double(i);
                    // A fixed control shows the lines that fit (always the first); the last run
                    // shown says that the rest was left out.
                    if (!c.autoStretch && i > 0 && top + lh > r.top() + controlHeight + kEpsilon) {
                        // Walks back to the last run shown, since blank lines add no piece. In a
                        // box of 20 with lines of 12 the second line would end at 24, so the first
                        // is marked cut.
                        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
                            if (auto *shown = std::get_if<TextRun>(&it->item); shown && shown->control == c.name()) {
                                shown->cut = true;
                                if (fit) shown->text = tm.elided(font, shown->text, r.width(), true);
                                break;
                            }
                        break;
                    }
                    if (lines[i].empty()) continue;
                    QRectF lr(r.left(), top, r.width(), lines.size() == 1 && !measure ? r.height() : lh);
                    TextRun run{lr, lines[i], font, c.color, c.alignment, false, c.name(), -1, false};
                    if (fit) {
                        run.text = tm.elided(font, lines[i], r.width());
                        run.cut = run.text != lines[i];
                    }
                    pieces.push_back({lr.top(), lr.bottom(), std::move(run)});
                }
                // Applies to fixed boxes as well: text in a box that ends below the design height
                // makes the band taller. Shapes, images and rotated texts do not.
                height = std::max(height, r.top() + controlHeight);
            }
            if (c.frame.any()) framed.emplace_back(&c, controlHeight);
            break;
        }
        case ControlKind::Shape: {
            if (c.shape == ShapeKind::HorizontalLine) {
                const double y = r.center().y();
                pieces.push_back(
                    {r.top(), r.bottom(), LineItem{QLineF(r.left(), y, r.right(), y), c.penColor, c.penWidth, -1}});
            } else if (c.shape == ShapeKind::VerticalLine) {
                const double x = r.center().x();
                pieces.push_back(
                    {r.top(), r.bottom(), LineItem{QLineF(x, r.top(), x, r.bottom()), c.penColor, c.penWidth, -1}});
            } else {
                pieces.push_back({r.top(), r.bottom(), BoxItem{r, c.shape, c.penColor, c.fillColor, c.penWidth, -1}});
            }
            break;
        }
        case ControlKind::Image: {
            if (c.image.isNull()) break;
            QRectF target = r;
            if (c.keepAspect) {
                // An image of 100 by 50 in a box of 60 by 60 becomes 60 by 30, set at the top-left
                // corner and not centred.
                QSizeF s = QSizeF(c.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.topLeft(), s);
            }
            pieces.push_back({r.top(), r.bottom(), ImageItem{target, c.image, -1}});
            break;
        }
        case ControlKind::Chart: {
            if (!c.chart) break;
            PictureItem pic;
            pic.rect = r;
            pic.control = c.name();
            {
                // The inner block ends the painter, and with it the recording, before the picture
                // is moved. The chart draws from 0,0; pic.rect places it on the page.
                QPainter p(&pic.picture);
                c.chart(p, QRectF(0, 0, r.width(), r.height()));
            }
            pieces.push_back({r.top(), r.bottom(), std::move(pic)});
            break;
        }
        }
    }

    for (auto [c, h] : framed) {
        const QRectF r(c->rect.left(), c->rect.top(), c->rect.width(), h);
        auto add = [&](QLineF l) {
            pieces.push_back({r.top(), r.bottom(), LineItem{l, c->frameColor, c->frameWidth, -1}});
        };
        if (c->frame.top) add(QLineF(r.topLeft(), r.topRight()));
        if (c->frame.bottom) add(QLineF(r.bottomLeft(), r.bottomRight()));
        if (c->frame.left) add(QLineF(r.topLeft(), r.bottomLeft()));
        if (c->frame.right) add(QLineF(r.topRight(), r.bottomRight()));
    }
    if (band.color.isValid()) {
        const QRectF r(0, 0, report_.page.bodyWidthUnits(), height);
        // Added last because it needs the final height, but at the front so that it precedes the
        // band's own boxes.
        pieces.insert(pieces.begin(), Piece{0, height, BoxItem{r, ShapeKind::Rectangle, QColor(), band.color, 0, -1}});
    }
    return pieces;
}

int countPages(Report &report, RenderTarget target) {
    ReportLayout layout(report, target);
    Page p;
    int n = 0;
    while (layout.next(p)) ++n;
    return n;
}

ReportPages::ReportPages(Report &report, RenderTarget target) : report_(report), target_(target) {}

bool ReportPages::start() {
    // Counting is a full run, hooks included, and must finish before the real layout starts, as
    // both move the same row source; beginReport() returns it to the first row. A total of 0
    // prints as "?".
    const int total = report_.usesPageTotal() ? countPages(report_, target_) : 0;
    layout_ = std::make_unique<ReportLayout>(report_, target_, total);
    return layout_->start();
}

bool ReportPages::next(Page &page) {
    // After a failed start layout_ exists and is Done, so further calls return false without
    // starting again.
    if (!layout_ && !start()) return false;
    return layout_->next(page);
}

double ReportPages::progress() const { return layout_ ? layout_->progress() : 0; }

}  // namespace tarlo::reports
