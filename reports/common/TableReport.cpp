/*
 * Builds a page layout for a ReportTable once and then refills the same controls as the layout
 * moves from row to row. The row source shares the index row_ with TableReport, so when the layout
 * steps the source, the detail band's hook, fillRow, reads the row now current. fillRow leaves
 * recordStarts_, recordNotes_ and groupStarts_ behind for the hooks of the record bands and the
 * group heading, which depend on it having run for that row. The hooks capture the TableReport and
 * the control pointers belong to its Report, so the object has to stay alive while the report is
 * laid out.
 */
#include "reports/common/TableReport.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

// The table's rows as the layout walks them; the detail band's hook fills itself from the row
// the source stands on.
class TableRowSource : public RowSource {
public:
    // The row index is held by reference: moving this source changes TableReport::row_ itself,
    // which fillRow and continuedRecord read.
    TableRowSource(const ReportTable &table, std::size_t &row) : table_(table), row_(row) {}
    // Rewinds even when the table is empty, so a second run does not start from the index where
    // the last one ended.
    bool first() override {
        row_ = 0;
        return !table_.rows().empty();
    }
    // Stays on the last row when there is no next one, so row_ remains a valid index. The test
    // adds to row_ instead of subtracting from the size, which would wrap round for an empty
    // table.
    bool next() override {
        if (row_ + 1 >= table_.rows().size()) return false;
        ++row_;
        return true;
    }
    bool prev() override {
        if (row_ == 0) return false;
        --row_;
        return true;
    }
    // Values are blank because the controls get their text from fillRow, not from named fields.
    dbf::Value value(std::string_view) const override { return {}; }
    dbf::Value evaluate(const std::string &) override { return {}; }
    // Counts the current row as done: the first of four rows gives 0.25 and the last 1.0. An empty
    // table reports 1.0 and avoids dividing by zero.
    double progress() const override {
        return table_.rows().empty() ? 1.0 : double(row_ + 1) / double(table_.rows().size());
    }
    // Group headers and footers are already rows of the table, with their own page-break and
    // numbering marks, so fillRow handles grouping from the rows.
    bool supportsGroups() const override { return false; }

private:
    const ReportTable &table_;
    std::size_t &row_;
};

}  // namespace

HAlign alignmentOf(Align a) {
    switch (a) {
    case Align::Left: break;
    case Align::Center: return HAlign::Center;
    case Align::Right: return HAlign::Right;
    }
    return HAlign::Left;
}

QColor colourOf(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

// The table must not be null, as build() reads it at once. build() also needs the options and the
// Report, so it runs after the members are set.
TableReport::TableReport(std::shared_ptr<const ReportTable> table, TableReportOptions options)
    : table_(std::move(table)), options_(std::move(options)), report_(std::make_unique<Report>()) {
    build();
}

TableReport::~TableReport() = default;

// The order matters here: page settings come before the body width, column positions before the
// headings and cells that stand on them, and the detail band before the record opening that hangs
// from it.
void TableReport::build() {
    Report &r = *report_;
    const ReportTable &t = *table_;
    const TableMetrics &m = options_.metrics;
    r.title = options_.heading.title;
    r.table = table_;
    r.page.landscape = options_.landscape;
    if (options_.sideMarginsMm) r.page.marginLeftMm = r.page.marginRightMm = *options_.sideMarginsMm;
    r.page.pageFooterOnLastPage = true;
    r.page.printIfEmpty = options_.printIfEmpty;
    const double w = r.page.bodyWidthUnits();

    // Negative widths count as nothing. Columns of 100 and 300 on a body of 200 total 400, so the
    // scale is 0.5 and they become 50 and 150. With fitToWidth and a body of 800 the scale is 2. A
    // total of zero keeps the scale at 1 and avoids a division by zero.
    double total = 0;
    for (const Column &c : t.columns) total += std::max(0.0, c.width);
    const double scale = total > 0 && (options_.fitToWidth || total > w) ? w / total : 1.0;
    double x = 0;
    // Shows its effect when the columns were left narrower than the page: a total of 300 on a body
    // of 500 starts at 100. Once scaled to the full width, there is nothing left to share out and
    // x is 0.
    if (options_.centred) x = std::max(0.0, (w - total * scale) / 2);
    for (const Column &c : t.columns) {
        lefts_.push_back(x);
        widths_.push_back(std::max(0.0, c.width) * scale);
        x += widths_.back();
    }

    if (options_.recordPages) {
        // Each record's header row prints the record's own heading (buildRecordOpening).
    } else if (options_.groupHeadings) {
        ReportHeading h = options_.heading;
        // The heading is set up with the texts of the first outermost group, because it is built
        // before a row has been read. Without such a row it keeps the general heading.
        for (const TableRow &row : t.rows())
            if (row.kind == RowKind::GroupHeader && row.level == 1) {
                if (options_.groupHeading) {
                    h = options_.groupHeading(row);
                } else {
                    h.scope = row.caption;
                    h.continuationScope = row.caption + " (continued)";
                    if (!row.title.empty()) h.title = row.title;
                }
                break;
            }
        // Reading the flag also clears it, so one group start gives one true answer and the pages
        // after it get the continuation heading. An extra call for the same page would use the
        // answer up.
        addGroupReportHeading(r, h, [this] { return std::exchange(groupStarts_, false); });
        // Every run (preview, then print or file) starts with the first group's heading.
        r.beforePrint = [this, h](ReportEvent &) {
            // A finished run leaves the flag cleared and the last group's texts in the heading, so
            // both are put back here.
            groupStarts_ = true;
            setReportHeading(*report_, h);
            return true;
        };
    } else {
        Band *last = &addReportHeading(r, options_.heading);
        // The drawing goes below the deepest child of the heading, so it follows the whole heading
        // and not just its first band. Reports with group headings or record pages do not reach
        // this branch and have no drawing.
        if (options_.drawing.draw) {
            while (last->child()) last = last->child();
            options_.drawing.draw(last->addChild("DrawingBand", options_.drawing.height), w);
        }
    }

    Band &detail = r.detail("DetailBand1", m.rowHeight);
    detail_ = &detail;
    // A record's column headings stand under its opening, not at the top of every page.
    Band &head = options_.recordPages
                     ? buildRecordOpening(detail, w)
                     : r.columnHeader("ColumnHeaderBand1", options_.columnHeadings ? m.headingHeight : 0);
    // Without this option rule_ stays null, which fillRow checks before using it.
    if (m.totalRule) {
        rule_ = &detail.addShape("shpTotalRule", {0, 0, w, 1}, ShapeKind::HorizontalLine);
        rule_->penWidth = 0.5;
    }
    addColumnHeadings(head, "");
    if (options_.recordPages) {
        // A record whose rows run onto another page: that page names the record again and repeats
        // its column headings over the rows that follow.
        Band &continued = r.columnHeader("RecordContinuedBand", 0);
        addPupilPageContinuation(continued, w);
        // The banner is found by its control name, so renaming it where the continuation is built
        // would leave its text unset here.
        for (const auto &c : continued.controls())
            if (c->name() == "qrlblPRepContinuedBanner") c->text = options_.heading.systemTitle;
        // Decided from the row current when the band is about to print: on a record's own header
        // row continuedRecord() gives null, and the opening bands name the record instead.
        continued.beforePrint = [this](BandEvent &e) {
            const TableRow *record = continuedRecord();
            e.printBand = record != nullptr;
            if (record) report_->control("lblPRepContinued").text = record->caption + " (continued)";
        };
        Band &headings = continued.addChild("RecordContinuedHeaderBand", options_.columnHeadings ? m.headingHeight : 0);
        // The same test as the band above, so the repeated column headings come and go together
        // with the record's name.
        headings.beforePrint = [this](BandEvent &e) { e.printBand = continuedRecord() != nullptr; };
        addColumnHeadings(headings, "Continued");
    }
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        const std::string n = std::to_string(i + 1);
        const double pad = c.alignment == Align::Right ? m.numberPad : 0.0;
        // A right-aligned column of 60 has 60 - 4 - 8 = 48 for text with the default metrics. The
        // floor of 1 keeps a very narrow column from getting a zero or negative width.
        const double textWidth = std::max(1.0, widths_[i] - m.cellGap - pad);
        // Added for each column in step with cells_, so one index finds the column, its background
        // and its text. An invalid QColor stands for no frame. The shape starts switched off and
        // fillRow turns it on where a cell needs it.
        Control &bg = detail.addShape("shpCell" + n, {lefts_[i], 0, widths_[i], m.rowHeight});
        bg.penColor = m.cellFrames ? QColor(Qt::black) : QColor();
        bg.penWidth = m.cellFrames ? 0.5 : bg.penWidth;
        bg.enabled = false;
        backgrounds_.push_back(&bg);
        Control &cell = detail.addText("lblCell" + n, {lefts_[i], m.cellTop, textWidth, m.cellHeight});
        cell.font.pointSize = m.pointSize;
        cell.alignment = alignmentOf(c.alignment);
        cell.wordWrap = c.wrap;
        cell.autoStretch = c.wrap;
        cell.fit = TextFit::Fit;
        cells_.push_back(&cell);
    }
    // Lies over the same band as the cells. The two do not print on top of each other because
    // fillRow blanks the cells on group header rows.
    caption_ = &detail.addText("lblGroupCaption", {0, m.cellTop, w, m.cellHeight});
    caption_->font.pointSize = m.pointSize;
    caption_->font.bold = true;
    // A long caption (a section's explanation) wraps rather than running off the page.
    caption_->wordWrap = true;
    caption_->autoStretch = true;
    caption_->fit = TextFit::Fit;
    detail.beforePrint = [this](BandEvent &e) { fillRow(e); };

    // One level that restarts its numbers is enough to switch the footer of the whole report to
    // page numbers within the group.
    bool ownNumbers = false;
    for (const GroupLevel &l : t.levels) ownNumbers = ownNumbers || l.restartPageNumbers;
    addPageFooter(r, options_.footer, options_.clock, ownNumbers ? PageNumberKind::GroupPage : PageNumberKind::Page);

    r.setRowSource(std::make_unique<TableRowSource>(t, row_));
}

// Runs twice for record pages, once for the opening and once for the continuation, so the prefix
// keeps the two sets of control names apart. One rotated heading or one caption over columns
// changes where the other headings stand, so the looks are scanned before a control is placed.
void TableReport::addColumnHeadings(Band &head, const std::string &prefix) {
    const ReportTable &t = *table_;
    const TableMetrics &m = options_.metrics;
    bool anyRotated = false, anyOver = false;
    for (const ColumnLook &l : options_.columnLooks) {
        anyRotated = anyRotated || l.rotatedHeading;
        anyOver = anyOver || l.overColumns > 0;
    }
    constexpr double kOverHeight = 32;  // two lines and the line under them
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        const std::string n = std::to_string(i + 1);
        const double pad = c.alignment == Align::Right ? m.numberPad : 0.0;
        const double textWidth = std::max(1.0, widths_[i] - m.cellGap - pad);
        const ColumnLook look = lookOf(i);
        const std::string &headingText = look.heading ? *look.heading : c.heading;
        if (look.rotatedHeading) {
            // Each line of the heading on its side, side by side across the column.
            std::vector<std::string> lines;
            // Splits at line breaks: "A\nB" gives two lines, and an empty heading still gives one
            // empty line, so the division by the number of lines below is sound.
            for (std::size_t from = 0;;) {
                const std::size_t nl = headingText.find('\n', from);
                lines.push_back(headingText.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
                if (nl == std::string::npos) break;
                from = nl + 1;
            }
            // A text width of 40 with two lines gives strips of 20, the second starting 20 to the
            // right of the first.
            const double across = textWidth / double(lines.size());
            // Under captions over columns, from below them.
            const double top = anyOver ? kOverHeight : 2;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                Control &h =
                    head.addText("lbl" + prefix + "Heading" + n + (k ? "_" + std::to_string(k + 1) : std::string()),
                                 {lefts_[i] + across * double(k), top, across, m.headingHeight - top - 2}, lines[k]);
                h.enabled = options_.columnHeadings;
                h.rotated = true;
                h.font.pointSize = m.pointSize;
                h.font.bold = true;
                h.font.italic = look.italicHeading;
            }
        }
        if (look.overColumns > 0) {
            // Stops at the table's last column: a caption over three columns that starts at index
            // 4 of six ends at index 5.
            const std::size_t last = std::min(t.columns.size(), i + std::size_t(look.overColumns)) - 1;
            const double span = lefts_[last] + widths_[last] - lefts_[i] - m.cellGap;
            // With the default line height of 15 the caption runs from 2 to 28, the line lies at
            // 30 and the headings below start at 32.
            Control &o = head.addText("lbl" + prefix + "Over" + n,
                                      {lefts_[i], 2, std::max(1.0, span), 2 * m.headingLineHeight - 4}, look.over);
            o.enabled = options_.columnHeadings;
            o.font.pointSize = m.headingPointSize > 0 ? m.headingPointSize : m.pointSize;
            o.font.bold = true;
            o.alignment = HAlign::Center;
            o.wordWrap = true;
            o.fit = TextFit::Fit;
            head.addShape("shp" + prefix + "Over" + n, {lefts_[i], kOverHeight - 2, std::max(1.0, span), 0},
                          ShapeKind::HorizontalLine)
                .enabled = options_.columnHeadings;
        }
        // Beside rotated headings the others stand at the foot of the band, two lines high;
        // under captions over columns, from below them.
        const double top = anyRotated ? m.headingHeight - 2 * m.headingLineHeight - 2
                           : anyOver  ? kOverHeight
                                      : m.headingTop;
        Control &h =
            head.addText("lbl" + prefix + "Heading" + n, {lefts_[i], top, textWidth, m.headingLineHeight}, headingText);
        // A column with a rotated heading keeps its upright one switched off, so the text is not
        // printed twice.
        h.enabled = options_.columnHeadings && !look.rotatedHeading;
        h.font.italic = look.italicHeading;
        h.font.pointSize = m.headingPointSize > 0 ? m.headingPointSize : m.pointSize;
        h.font.bold = m.boldHeadings;
        h.alignment = alignmentOf(c.alignment);
        // Headings wrap between words only: a word too wide for its column is set smaller.
        h.wordWrap = true;
        h.autoStretch = true;
        h.fit = TextFit::Fit;
        h.frame.bottom = m.headingRule && !anyRotated;
    }
    // Beside rotated headings one rule runs under the whole band.
    if (anyRotated && m.headingRule && !lefts_.empty())
        head.addShape("shp" + prefix + "HeadingRule",
                      {lefts_.front(), m.headingHeight - 1, lefts_.back() + widths_.back() - lefts_.front(), 0},
                      ShapeKind::HorizontalLine);
}

// Walks back from the current row to the nearest outermost header. With a header at 5 and row_ at
// 8 it returns row 5; with row_ at 5 it returns null. Rows before the first header, and an empty
// table, give null too.
const TableRow *TableReport::continuedRecord() const {
    const std::vector<TableRow> &rows = table_->rows();
    if (!options_.recordPages || row_ >= rows.size()) return nullptr;
    for (std::size_t i = row_ + 1; i-- > 0;)
        if (rows[i].kind == RowKind::GroupHeader && rows[i].level == 1) return i == row_ ? nullptr : &rows[i];
    return nullptr;
}

// Chains the opening as child bands, each hung from the one before, so one that grows moves the
// rest down. The controls are made once, enough for the largest record, and fillRecord reuses them
// for each record.
Band &TableReport::buildRecordOpening(Band &detail, double width) {
    const RecordPageLayout &l = *options_.recordPages;
    const TableMetrics &m = options_.metrics;
    // fillRow keeps the detail band itself from printing on a record's header row; this flag lets
    // the bands below it print there and hides them on the other rows.
    const auto whileOpening = [this](Band &band) {
        band.beforePrint = [this](BandEvent &e) { e.printBand = recordStarts_; };
    };
    Band &top = detail.addChild("RecordHeadingBand", 0);
    whileOpening(top);
    // The system title, then the record's caption, which wraps when long and pushes the rest down.
    Band &intro = addPupilPageHeading(top, width, l.intro.empty() ? 0.0 : 14.0 + l.gap);
    for (const auto &c : top.controls())
        if (c->name() == "qrlblPRepTitleBanner") c->text = options_.heading.systemTitle;
    Control &introText = intro.addText("meIntro", {0, 0, width, 14}, l.intro);
    introText.wordWrap = true;
    introText.autoStretch = true;
    introText.font.pointSize = l.introPointSize;
    whileOpening(intro);

    // The block: as many places in each column as the record with the most fields there needs.
    std::vector<std::size_t> places(l.blockColumns.size(), 0);
    std::size_t notes = 0;
    for (const table::TableRow &row : table_->rows()) {
        if (row.kind != table::RowKind::GroupHeader || row.level != 1) continue;
        // Counts this record's fields by column. If one record has 3 fields in a column and
        // another 5, the column gets 5 places. Column numbers outside the block are skipped, as
        // fillRecord skips them.
        std::vector<std::size_t> used(places.size(), 0);
        for (const table::RecordField &f : row.fields)
            if (f.column >= 0 && std::size_t(f.column) < used.size()) ++used[std::size_t(f.column)];
        for (std::size_t c = 0; c < places.size(); ++c) places[c] = std::max(places[c], used[c]);
        notes = std::max(notes, row.notes.size());
    }
    Band &block = intro.addChild("RecordFieldsBand", 0);
    // Sizes the block for the current record, so fillRecord must have set the enabled flags first.
    // It counts down to the last place in use, so a blank place between two filled ones keeps its
    // room while unused ones at the foot take none. Three places give 3 * 18 + 2 * 6 = 66 by
    // default; none gives 0.
    block.beforePrint = [this](BandEvent &e) {
        std::size_t rows = 0;
        for (const auto &column : fields_) {
            std::size_t used = 0;
            for (std::size_t k = 0; k < column.size(); ++k)
                if (column[k].first->enabled || column[k].second->enabled) used = k + 1;
            rows = std::max(rows, used);
        }
        e.band.height = rows ? double(rows) * options_.recordPages->fieldHeight + 2 * options_.recordPages->gap : 0.0;
        e.printBand = recordStarts_;
    };
    for (std::size_t c = 0; c < l.blockColumns.size(); ++c) {
        const RecordPageLayout::BlockColumn &bc = l.blockColumns[c];
        // Added even for a column without places, so that an index into fields_ is also the index
        // of its block column.
        fields_.emplace_back();
        for (std::size_t k = 0; k < places[c]; ++k) {
            const std::string n = std::to_string(c + 1) + "_" + std::to_string(k + 1);
            // Kept apart from the introduction above.
            const double y = l.gap + double(k) * l.fieldHeight;
            Control &caption = block.addText("lblFieldCaption" + n, {bc.left, y, bc.captionWidth, 15});
            caption.font.pointSize = l.fieldPointSize;
            caption.fit = TextFit::Fit;
            // A long value ("Resourced provision" in the page's last column) is set smaller, not run past the page.
            Control &value = block.addText("lblFieldValue" + n, {bc.left + bc.captionWidth, y, bc.valueWidth, 15});
            value.font.pointSize = l.fieldPointSize;
            value.fit = TextFit::Fit;
            fields_.back().emplace_back(&caption, &value);
        }
    }

    // Each note on a band of its own, so that a note that wraps pushes the next one down.
    Band *last = &block;
    for (std::size_t k = 0; k < notes; ++k) {
        Band &band = last->addChild("RecordNoteBand" + std::to_string(k + 1), 14);
        Control &note = band.addText("lblRecordNote" + std::to_string(k + 1), {0, 0, width, 14});
        note.wordWrap = true;
        note.autoStretch = true;
        note.font.pointSize = l.notePointSize;
        // A record with fewer notes than the largest leaves old text in the later controls;
        // comparing with recordNotes_ keeps those bands from printing.
        band.beforePrint = [this, k](BandEvent &e) { e.printBand = recordStarts_ && k < recordNotes_; };
        last = &band;
    }
    Band &gap = last->addChild("RecordGapBand", l.gap);
    whileOpening(gap);
    Band &head = gap.addChild("RecordColumnHeaderBand", options_.columnHeadings ? m.headingHeight : 0);
    whileOpening(head);
    return head;
}

void TableReport::fillRecord(const table::TableRow &header) {
    Report &r = *report_;
    r.control("lblPRepNameClass").text = header.caption;
    // Sets every one of these properties, including the plain ones, because the control still
    // carries the style of the previous record.
    const auto paint = [](Control &c, const table::CellStyle &s) {
        c.font.bold = s.bold;
        c.font.italic = s.italic;
        c.font.underline = s.underline;
        c.color = s.colour ? colourOf(*s.colour) : QColor(Qt::black);
    };
    // The next free place in each column: fields fill their column downwards in the order they
    // have in the row.
    std::vector<std::size_t> next(fields_.size(), 0);
    // Switches off what the previous record filled, so places this record does not reach stay
    // blank.
    for (auto &column : fields_)
        for (auto &[caption, value] : column) caption->enabled = value->enabled = false;
    for (const table::RecordField &f : header.fields) {
        if (f.column < 0 || std::size_t(f.column) >= fields_.size()) continue;
        const auto c = std::size_t(f.column);
        if (next[c] >= fields_[c].size()) continue;
        // The place is taken even if the field turns out to have neither caption nor value, which
        // leaves a gap in the column.
        auto [caption, value] = fields_[c][next[c]++];
        const RecordPageLayout::BlockColumn &bc = options_.recordPages->blockColumns[c];
        caption->text = f.caption;
        paint(*caption, f.captionStyle);
        caption->enabled = !f.caption.empty();
        value->text = f.value.display();
        paint(*value, f.value.style);
        // The line to write on is drawn only while the value is empty, and it keeps the control
        // enabled without text. This is settled before the caption's width, which depends on
        // whether the value prints.
        value->frame.bottom = value->text.empty() && f.value.style.writeIn;
        value->enabled = !value->text.empty() || value->frame.bottom;
        // A caption without a value is the column's title: it may take the value's room too.
        caption->rect.setWidth(value->enabled ? bc.captionWidth : bc.captionWidth + bc.valueWidth);
        // Moves the box without changing its width, and resets it for records whose field has a
        // caption after one that had none.
        value->rect.moveLeft(caption->enabled ? bc.left + bc.captionWidth : bc.left);
    }
    recordNotes_ = header.notes.size();
    for (std::size_t k = 0; k < header.notes.size(); ++k) {
        // The control exists for each k, because the opening was built with as many note bands as
        // the record with the most notes.
        Control &note = r.control("lblRecordNote" + std::to_string(k + 1));
        note.text = header.notes[k].display();
        paint(note, header.notes[k].style);
    }
}

// columnLooks may be shorter than the table, so a missing entry gives a default look instead of
// reading past the end.
ColumnLook TableReport::lookOf(std::size_t column) const {
    return column < options_.columnLooks.size() ? options_.columnLooks[column] : ColumnLook{};
}

// Prepares the detail band for the row at row_. Header rows that open a record or a titled group
// fill other bands and return early; the rest are checked for space and written into the shared
// controls, whose earlier settings must be replaced each time.
void TableReport::fillRow(BandEvent &e) {
    const TableRow &row = table_->rows().at(row_);
    if (row.pageBreakBefore) e.newPage();
    if (row.restartPageNumbers) e.restartGroupPages();
    // Set again for each row, so the row after a record's header turns the opening bands off.
    recordStarts_ = options_.recordPages && row.kind == RowKind::GroupHeader && row.level == 1;
    if (recordStarts_) {
        fillRecord(row);
        e.printBand = false;
        return;
    }
    // The first-page heading is requested only when the group also breaks the page. A group
    // without a break changes the heading's texts but does not mark a new start.
    if (options_.groupHeadings && row.kind == RowKind::GroupHeader && row.level == 1) {
        // The group's caption goes into the heading of the pages it starts.
        if (row.pageBreakBefore) groupStarts_ = true;
        if (options_.groupHeading) {
            setReportHeading(*report_, options_.groupHeading(row));
        } else {
            ReportHeading h = options_.heading;
            h.scope = row.caption;
            h.continuationScope = row.caption + " (continued)";
            if (!row.title.empty()) h.title = row.title;
            setReportHeading(*report_, h);
        }
        e.printBand = false;
        return;
    }
    std::size_t kept = 1;  // rows from this one that must share its page
    if (options_.rowsKeptTogether &&
        (row.kind == RowKind::Detail || row.kind == RowKind::GroupHeader || row.kind == RowKind::Summary))
        kept = options_.rowsKeptTogether(row_);
    // A record's group heading (a subject on a pupil's sheet) is never the last line of a page
    // with its rows on the next: it goes over with its first row.
    if (options_.recordPages && row.kind == RowKind::GroupHeader && row_ + 1 < table_->rows().size() &&
        table_->rows()[row_ + 1].kind == RowKind::Detail)
        kept = std::max<std::size_t>(kept, 2);
    // Three rows of 16 need 48, so with 40 left the page ends before this row. A row with nothing
    // to be kept with is not tested here.
    if (kept > 1 && double(kept) * options_.metrics.rowHeight > e.spaceLeft()) e.newPage();
    const bool header = row.kind == RowKind::GroupHeader;
    const bool total = row.kind == RowKind::GroupFooter || row.kind == RowKind::GrandTotal;
    // Reset to no colour when the row has none, or the previous row's background would carry on.
    detail_->color = row.style.background ? colourOf(*row.style.background) : QColor();
    if (rule_) rule_->enabled = total;
    caption_->enabled = header && !row.caption.empty();
    caption_->text = row.caption;
    caption_->font.bold = row.style.bold;
    caption_->font.italic = row.style.italic;
    caption_->color = row.style.colour ? colourOf(*row.style.colour) : QColor(Qt::black);
    const TableMetrics &m = options_.metrics;
    // Index of the first column not yet covered by a spanning cell. A cell at index 1 with a span
    // of 3 sets it to 4, so indexes 2 and 3 are switched off.
    std::size_t covered = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        Control &c = *cells_[i];
        Control &bg = *backgrounds_[i];
        const Cell &cell = row.cell(i);
        const CellStyle s = row.styleOf(i);
        // A spanning cell takes the widths of the columns it covers; they print nothing.
        const std::size_t span = std::min<std::size_t>(std::size_t(cell.span()), cells_.size() - i);
        // Adds up the columns covered, with the span already cut at the last column: widths 50, 60
        // and 70 with a span of 2 from index 1 give 130.
        const double width = std::accumulate(widths_.begin() + long(i), widths_.begin() + long(i + span), 0.0);
        const Column &col = table_->columns[i];
        // A summary row may use its own alignment. The padding below follows the alignment chosen,
        // so a left-aligned summary cell in a right-aligned column gets the number padding back as
        // text room.
        const std::optional<Align> summaryAlignment = lookOf(i).summaryAlignment;
        const Align align = row.kind == RowKind::Summary && summaryAlignment ? *summaryAlignment : col.alignment;
        c.alignment = alignmentOf(align);
        const double pad = align == Align::Right ? m.numberPad : 0.0;
        const double cellWidth = lookOf(i).cellWidth;
        // A set cellWidth narrows a cell that does not span, but cannot widen it: in a
        // right-aligned column of 50, which has 38 for text by default, 30 stays 30 and 45 becomes
        // 38.
        c.rect.setWidth(span == 1 && cellWidth > 0 ? std::min(cellWidth, std::max(1.0, width - m.cellGap - pad))
                                                   : std::max(1.0, width - m.cellGap - pad));
        bg.rect.setWidth(width);
        if (i < covered) {
            // Both controls may still be on from the previous row, so they are switched off before
            // the column is skipped.
            c.enabled = bg.enabled = false;
            continue;
        }
        covered = i + span;
        // A group header prints its caption across the band, so its cells are left blank.
        c.text = header ? std::string() : cell.display();
        c.enabled = !c.text.empty();
        c.font.bold = s.bold;
        c.font.italic = s.italic;
        c.font.underline = s.underline;
        c.frame.bottom =
            row.kind == RowKind::Detail && c.text.empty() && (lookOf(i).lineUnderEmptyCells || s.writeIn);
        // An empty cell with a line under it still prints (its line).
        if (c.frame.bottom) c.enabled = true;
        c.color = s.colour ? colourOf(*s.colour) : QColor(Qt::black);
        // Tests the cell's own background, since the row's colour is already on the band. With
        // cell frames, a cell that holds something gets its frame without a fill.
        bg.enabled = !header && (cell.style.background.has_value() || (m.cellFrames && !cell.isEmpty()));
        bg.fillColor = cell.style.background ? colourOf(*cell.style.background) : QColor();
    }
}

}  // namespace tarlo::reports
