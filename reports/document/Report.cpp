/*
 * Holds the bands of a report definition and finds bands and controls by name. The band makers
 * fill one slot each on first use, and addGroup() appends header and footer bands; allBands()
 * walks them all with their children. Lookups go through a name index built on demand: adding a
 * band, group or control clears indexed_, and the next lookup rebuilds both maps.
 */
#include "reports/document/Report.h"

#include <stdexcept>

#include "core/base/Text.h"

namespace tarlo::reports {

std::string foldName(std::string_view name) { return core::lowerAscii(name); }

Report::Report() = default;
Report::~Report() = default;

// A second call for the same slot returns the band already there and ignores the new name and
// height.
Band &Report::make(std::unique_ptr<Band> &slot, std::string name, BandKind kind, double height) {
    if (!slot) {
        slot = std::make_unique<Band>(std::move(name), kind, height);
        slot->changed = [this] { indexed_ = false; };
        indexed_ = false;
    }
    return *slot;
}

Band &Report::titleBand(std::string name, double height) {
    return make(title_, std::move(name), BandKind::Title, height);
}
Band &Report::pageHeader(std::string name, double height) {
    return make(pageHeader_, std::move(name), BandKind::PageHeader, height);
}
Band &Report::columnHeader(std::string name, double height) {
    return make(columnHeader_, std::move(name), BandKind::ColumnHeader, height);
}
Band &Report::detail(std::string name, double height) {
    return make(detail_, std::move(name), BandKind::Detail, height);
}
Band &Report::summary(std::string name, double height) {
    return make(summary_, std::move(name), BandKind::Summary, height);
}
Band &Report::pageFooter(std::string name, double height) {
    return make(pageFooter_, std::move(name), BandKind::PageFooter, height);
}

// groupBands_ owns the bands and a ReportGroup only points at them. The returned reference lies
// inside groups_, so rely on it only until the next addGroup(); the band pointers stay good.
ReportGroup &Report::addGroup(std::string headerName, std::string expression, double headerHeight,
                              std::string footerName, double footerHeight) {
    ReportGroup g;
    groupBands_.push_back(std::make_unique<Band>(std::move(headerName), BandKind::GroupHeader, headerHeight));
    g.header = groupBands_.back().get();
    g.header->groupExpression = std::move(expression);
    g.header->changed = [this] { indexed_ = false; };
    if (!footerName.empty()) {
        groupBands_.push_back(std::make_unique<Band>(std::move(footerName), BandKind::GroupFooter, footerHeight));
        g.footer = groupBands_.back().get();
        g.footer->changed = [this] { indexed_ = false; };
    }
    groups_.push_back(g);
    indexed_ = false;
    return groups_.back();
}

std::vector<Band *> Report::allBands() const {
    std::vector<Band *> out;
    auto chain = [&](Band *b) {
        // A null band, such as a missing footer, ends the loop at once and adds nothing.
        for (; b; b = b->child()) out.push_back(b);
    };
    chain(title_.get());
    chain(pageHeader_.get());
    chain(columnHeader_.get());
    for (const auto &g : groups_) {
        chain(g.header);
        chain(g.footer);
    }
    chain(detail_.get());
    chain(summary_.get());
    chain(pageFooter_.get());
    return out;
}

void Report::index() const {
    if (indexed_) return;
    controls_.clear();
    bands_.clear();
    for (Band *b : allBands()) {
        // emplace keeps the first entry, so of two bands named Total and TOTAL the one met first
        // in allBands() order is found; the same goes for controls.
        bands_.emplace(foldName(b->name()), b);
        for (const auto &c : b->controls()) controls_.emplace(foldName(c->name()), c.get());
    }
    indexed_ = true;
}

Control *Report::findControl(std::string_view name) {
    index();
    auto it = controls_.find(foldName(name));
    return it == controls_.end() ? nullptr : it->second;
}

Control &Report::control(std::string_view name) {
    if (Control *c = findControl(name)) return *c;
    throw std::out_of_range("Report \"" + title + "\" has no control named \"" + std::string(name) + "\"");
}

Band *Report::findBand(std::string_view name) {
    index();
    auto it = bands_.find(foldName(name));
    return it == bands_.end() ? nullptr : it->second;
}

Band &Report::band(std::string_view name) {
    if (Band *b = findBand(name)) return *b;
    throw std::out_of_range("Report \"" + title + "\" has no band named \"" + std::string(name) + "\"");
}

// Looks at the controls as they stand at the call. A disabled control does not count, but the
// enabled flag of its band is not looked at.
bool Report::usesPageTotal() const {
    for (Band *b : allBands())
        for (const auto &c : b->controls())
            if (c->kind() == ControlKind::PageNumber && c->pageNumberKind == PageNumberKind::PageOfTotal && c->enabled)
                return true;
    return false;
}

}  // namespace tarlo::reports
