/*
 * Lays out a progress panel as a flat list of named items, without drawing anything. The
 * constructor creates the items and fixes their vertical places; SetUpHeadings then sets the
 * horizontal places and shows or hides columns, and Fill puts in the texts, colours and ticks of
 * one pupil. An item's tag is its column, counted from 1, with 0 for items that belong to none.
 * Names tie items to the table's cells, so both sides must form them alike. After SetUpHeadings,
 * Fill has to run again.
 */
#include "progress/ProgressPanel.h"

#include <array>

#include "core/base/Text.h"

namespace tarlo::progress {

namespace {

// Builds the name of a heading item. The constructor, SetUpHeadings and Fill all depend on it
// giving the same name for the same column.
std::string headName(ProgressView v, const char *what, int tag) {
    return std::string(labelPrefix(v)) + what + std::to_string(tag);
}

constexpr double kTickLeft = 456;  // every tick of the target panel
constexpr double kSpanTop = 0, kCaptionTop = 38, kNcYearTop = 88;  // spans take three lines, captions four

double cellWidth(ProgressView v) { return v == ProgressView::Results ? 46 : 58; }

}  // namespace

const char *ProgressPanel::caption(ProgressView v) {
    switch (v) {
    case ProgressView::Results: return "'End of year' progress";
    case ProgressView::CurrentYear: return "Current-year progress";
    case ProgressView::Targets: return "Target vs. actual";
    }
    // Reached only with a value outside the enumeration.
    return "";
}

const char *ProgressPanel::hint(ProgressView v) {
    switch (v) {
    case ProgressView::Results: return "TARLO 'end of year' progress report";
    case ProgressView::CurrentYear: return "TARLO current-year progress report";
    case ProgressView::Targets: return "TARLO 'target versus actual' progress report";
    }
    return "";
}

int ProgressPanel::helpContext(ProgressView v) {
    switch (v) {
    case ProgressView::Results: return 5810;
    case ProgressView::CurrentYear: return 5870;
    case ProgressView::Targets: return 5820;
    }
    return 0;
}

ProgressPanel::ProgressPanel(ProgressView view, std::vector<ProgressRow> rows) : view_(view), rows_(std::move(rows)) {
    const int columns = columnCount(view_);
    const double w = cellWidth(view_);
    for (int c = 1; c <= columns; ++c) {
        // Only the 'end of year' view has spans, each over its own column and the next: 2 and 3, 5
        // and 6, 8 and 9. The left of 0 and the width given here are placeholders that
        // SetUpHeadings replaces.
        if (view_ == ProgressView::Results && (c == 2 || c == 5 || c == 8))
            add({headName(view_, "Span", c), PanelItemKind::Text, true, c, 0, kSpanTop, w * 2 + 4, 36, "",
                 CellColour::Normal, true, true, true, true});
        add({headName(view_, "Head", c), PanelItemKind::Text, true, c, 0, kCaptionTop, w + 6, 48, "",
             CellColour::Normal, true, false, true, true});
        if (view_ == ProgressView::Results && (c == 1 || c == 4 || c == 7 || c == 10))
            add({headName(view_, "NcYear", c), PanelItemKind::Text, true, c, 0, kNcYearTop, w + 6, 16, "",
                 CellColour::Normal, true, false, true, false});
    }
    double top = 4;
    bool inGroups = false;
    for (const ProgressRow &row : rows_) {
        // The gap is added once, before the first group row, to set the group rows apart from
        // those above.
        if (row.group && !inGroups) {
            top += 8;
            inGroups = true;
        }
        add({std::string(labelPrefix(view_)) + "Caption" + row.key, PanelItemKind::Text, false, 0, 8, top, 216,
             kRowHeight, row.caption, CellColour::Normal, true, row.group, false, false});
        for (int c = 1; c <= columns; ++c) {
            // The item takes the name of the table cell it will show, which is how Fill finds its
            // value.
            PanelItem cell{cellLabelName(view_, row, c), PanelItemKind::Text, false, c, 0, top, w, kRowHeight};
            cell.bold = row.group;
            cell.centred = true;
            add(cell);
        }
        if (view_ == ProgressView::Targets) {
            // The tick shares its row with the text cells and carries tag 4, so column 4 decides
            // whether it may show. It starts hidden until Fill meets a cell with a tick.
            PanelItem tick{tickImageName(row), PanelItemKind::Tick, false, 4, kTickLeft, top, 16, kRowHeight};
            tick.visible = false;
            add(tick);
        }
        top += kRowHeight;
    }
    if (view_ == ProgressView::Targets) {
        // The key: the tick one pixel left of the green square, both above the red one.
        top += 10;
        const double square = 300;
        add({"lblTgtRepKey", PanelItemKind::Text, false, 0, 8, top, 200, kRowHeight,
             "Key to colour coding:", CellColour::Normal, true, true});
        add({"imgTgtRepKey", PanelItemKind::Tick, false, 0, square - 1, top, 16, kRowHeight});
        add({"lblTgtRepKeyTick", PanelItemKind::Text, false, 0, square + 22, top, 300, kRowHeight,
             "Progress meets target"});
        top += kRowHeight;
        add({"shpTgtRepKeyGreen", PanelItemKind::Square, false, 0, square, top + 2, 14, 14, "", CellColour::Green});
        add({"lblTgtRepKeyGreen", PanelItemKind::Text, false, 0, square + 22, top, 300, kRowHeight,
             "Progress exceeds target or expectation"});
        top += kRowHeight;
        add({"shpTgtRepKeyRed", PanelItemKind::Square, false, 0, square, top + 2, 14, 14, "", CellColour::Red});
        add({"lblTgtRepKeyRed", PanelItemKind::Text, false, 0, square + 22, top, 300, kRowHeight,
             "Progress below target or expectation"});
        top += kRowHeight;
    }
    contentHeight_ = top + 8;
    // Both kinds of target are taken as on until the owner says otherwise, so the items have
    // usable places from the start.
    SetUpHeadings(true, true);
}

// The returned reference holds only until the next add, which may move the items to new storage.
PanelItem &ProgressPanel::add(PanelItem item) {
    items_.push_back(std::move(item));
    return items_.back();
}

// Finds an item by name without regard to ASCII case, or gives null. Callers rely on the null, as
// many columns have no span or NC year heading.
PanelItem *ProgressPanel::find(std::string_view name) {
    const std::string wanted = core::lowerAscii(name);
    for (PanelItem &i : items_)
        if (core::lowerAscii(i.name) == wanted) return &i;
    return nullptr;
}

const PanelItem *ProgressPanel::item(std::string_view name) const {
    // The cast lets the const version share the search; find itself changes nothing.
    return const_cast<ProgressPanel *>(this)->find(name);
}

void ProgressPanel::SetUpHeadings(bool ct, bool ya) {
    currentTargetsOn_ = ct;
    yearAheadTargetsOn_ = ya;
    // Headings are a little wider than their cells, but never reach over a neighbour's.
    const double w = cellWidth(view_);
    // Columns count from 1, so the arrays have one place more than the columns and place 0 stays
    // unused.
    std::array<double, kMaxColumns + 1> centres{};
    std::array<bool, kMaxColumns + 1> shown{};
    for (int c = 1; c <= columnCount(view_); ++c) {
        centres[static_cast<std::size_t>(c)] = columnLeft(view_, c, true, ct, ya) + w / 2;
        shown[static_cast<std::size_t>(c)] = columnShown(view_, c, ct, ya);
    }
    const auto boxes = headingBoxes(centres, shown, 2, w + 6);
    // The NC years stand under every third column only and may take the room between.
    std::array<bool, kMaxColumns + 1> ncShown{};
    for (int c : {1, 4, 7, 10}) ncShown[static_cast<std::size_t>(c)] = shown[static_cast<std::size_t>(c)];
    // The limit is two cell widths, 92 in the 'end of year' view, where the other headings may
    // take 52.
    const auto ncBoxes = headingBoxes(centres, ncShown, 2, 2 * w);
    for (PanelItem &i : items_) {
        // Row captions and the colour key belong to no column and keep the places the constructor
        // gave them.
        if (i.tag == 0) continue;
        // A tick has a fixed place, and its visibility is left to Fill, which alone knows whether
        // the cell has one.
        if (i.kind == PanelItemKind::Tick) {
            i.left = kTickLeft;
            continue;
        }
        const HeadingBox &box = boxes[static_cast<std::size_t>(i.tag)];
        if (!i.header) {
            i.left = columnLeft(view_, i.tag, false, ct, ya);
        } else if (i.name == headName(view_, "Span", i.tag)) {
            // Over the progress pair: this column and the next.
            const bool pair = i.tag < kMaxColumns && shown[static_cast<std::size_t>(i.tag + 1)];
            i.left = box.left;
            // A span reaches to the right edge of the next column's heading when that column is
            // shown, else it ends with its own.
            i.width = (pair ? boxes[static_cast<std::size_t>(i.tag + 1)].right() : box.right()) - box.left;
        } else if (i.name == headName(view_, "NcYear", i.tag)) {
            i.left = ncBoxes[static_cast<std::size_t>(i.tag)].left;
            i.width = ncBoxes[static_cast<std::size_t>(i.tag)].width;
        } else {
            i.left = box.left;
            i.width = box.width;
        }
        // This shows every text of a shown column, also cells an earlier Fill had hidden, which is
        // why Fill must follow.
        if (!shown[static_cast<std::size_t>(i.tag)])
            i.visible = false;
        else if (i.kind == PanelItemKind::Text)
            i.visible = true;
    }
}

// Takes over one pupil's table. Column switches come from the last SetUpHeadings, so that call
// must come first when the settings have changed.
void ProgressPanel::Fill(const ProgressTable &t) {
    title = t.title;
    basisLine = t.basisLine;
    basisNote = t.basisNote;
    unverifiedNote = t.unverifiedNote;
    for (int c = 1; c <= columnCount(view_); ++c) {
        const ColumnHeading &h = t.headings[static_cast<std::size_t>(c)];
        if (PanelItem *i = find(headName(view_, "Span", c))) i->text = h.span;
        if (PanelItem *i = find(headName(view_, "Head", c))) i->text = h.caption;
        // An empty year clears the text, so the prefix never stands alone or keeps an earlier
        // pupil's year.
        if (PanelItem *i = find(headName(view_, "NcYear", c)))
            i->text = h.ncYear.empty() ? std::string() : "NC Yr " + h.ncYear;
    }
    for (PanelItem &i : items_) {
        if (i.header || i.tag == 0) continue;
        const ProgressCell *cell = t.cell(i.name);
        // An item the table has no cell for keeps its present text and visibility.
        if (!cell) continue;
        const bool columnOn = columnShown(view_, i.tag, currentTargetsOn_, yearAheadTargetsOn_);
        if (i.kind == PanelItemKind::Tick) {
            i.visible = columnOn && cell->shown && cell->tick;
            continue;
        }
        // A cell with a tick shows no text: the text item is emptied and hidden, and the tick item
        // of the row, where there is one, takes its place.
        i.text = cell->tick ? std::string() : cell->text;
        i.colour = cell->colour;
        i.visible = columnOn && cell->shown && !cell->tick;
    }
}

}  // namespace tarlo::progress
