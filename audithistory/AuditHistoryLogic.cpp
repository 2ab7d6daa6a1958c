/*
 * Turns audit rows into the text, colours and sizes of the history grid, and also places its
 * window and runs its cell hint. The grid's constructor does all the reading: it fills cells_ with
 * a header and one line per row and, for target kinds, keeps each row's method in methods_. Sizes
 * and colours are then worked out from that stored state without going back to the table. Rows are
 * taken as newest first, which both the choice of scoring scheme and the red marking rely on.
 */
#include "audithistory/AuditHistoryLogic.h"
#include "core/base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/components/binding/CursorRows.h"
#include "core/components/binding/FieldText.h"

namespace tarlo::audithistory {

using core::AuditGlobals;
using core::LevelTable;

namespace {

using core::trimmed;

// The whole trimmed text must be one number: "12" gives 12, while "12a", an empty string or a
// value too large for the type gives nothing.
std::optional<long long> asInteger(std::string_view s) {
    const std::string t = trimmed(s);
    long long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
    return v;
}

// A method's id is its position in the list. A missing name gives -1, so the callers check for a
// non-negative id before trusting a match.
int methodId(const AuditGlobals &audit, std::string_view name) {
    const auto it = std::find(audit.AuditMethodList.begin(), audit.AuditMethodList.end(), name);
    return it == audit.AuditMethodList.end() ? -1 : static_cast<int>(it - audit.AuditMethodList.begin());
}

std::string entry(const std::vector<std::string> &list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : std::string();
}

// The order must match the field names handed to CursorRows in the constructor, as these values
// serve as its column numbers.
enum Field { OldValue, NewValue, TimeStamp, Method, User, Computer };

}  // namespace

std::optional<AuditHistoryMode> auditHistoryModeFromText(std::string_view text) {
    if (text == "Summary") return AuditHistoryMode::Summary;
    if (text == "Detail") return AuditHistoryMode::Detail;
    if (text == "NeedsSummary") return AuditHistoryMode::NeedsSummary;
    if (text == "NeedsDetail") return AuditHistoryMode::NeedsDetail;
    return std::nullopt;
}

// Entries have the form key=value. Keys match as numbers or as trimmed text, so "007" finds
// "7=...". The first match wins, and its value is everything after the first equals sign,
// including any later ones.
std::string nameListValue(const std::vector<std::string> &list, std::string_view key) {
    const std::optional<long long> number = asInteger(key);
    for (const std::string &e : list) {
        const auto eq = e.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view name = std::string_view(e).substr(0, eq);
        const std::optional<long long> n = asInteger(name);
        if ((number && n && *number == *n) || trimmed(name) == trimmed(key)) return e.substr(eq + 1);
    }
    return {};
}

std::string formatTimeStamp(double dayNumber) {
    // Whole milliseconds first, so that 23:59:59.9996 does not show as 24:00:00.
    const auto ms = static_cast<long long>(std::llround(dayNumber * 86400000.0));
    // Rounds down for times before day 0, where plain division would round towards zero. For -1 ms
    // this gives day -1 and 86399999 ms into it, so the time of day is never negative; 1.5 gives
    // day 1 at 12:00:00.
    const long long day = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
    const long long inDay = ms - day * 86400000;
    const dbf::Date date{static_cast<std::int32_t>(2415019 + day)};  // 30/12/1899 is day 0
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    const long long seconds = inDay / 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02lld:%02lld:%02lld", d, m, y, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buf;
}

AuditHistoryGrid::AuditHistoryGrid(const AuditHistoryRequest &request, const AuditHistoryLookups &lookups)
    : mode_(request.mode), targetKind_(request.targetKind == "Targets1" || request.targetKind == "Targets2") {
    const bool needs = mode_ == AuditHistoryMode::NeedsSummary || mode_ == AuditHistoryMode::NeedsDetail;
    const bool detail = mode_ == AuditHistoryMode::Detail || mode_ == AuditHistoryMode::NeedsDetail;
    autoTargets_ = methodId(lookups.audit, "AUD_AutoTargets");
    scoreConversion_ = methodId(lookups.audit, "AUD_ScoreConversion");
    const int systemChange = methodId(lookups.audit, "AUD_SystemChange");

    std::vector<std::string> header = {"From", "To", "Time-stamp", "Type of change"};
    if (detail) {
        header.push_back("Changed by");
        header.push_back("Computer");
    }
    cells_.push_back(std::move(header));

    components::CursorRows rows({"OLD_VALUE", "NEW_VALUE", "TIMESTAMP", "METHOD_ID", "USER_ID", "COMP_ID"});
    // Without a table the grid holds just its header line.
    if (request.table) rows.reload(*request.table);

    auto text = [&](int row, Field f) { return trimmed(rows.value(row, f).asText()); };
    auto number = [&](int row, Field f) { return rows.value(row, f).asNumber(); };
    auto code = [&](int row, Field f) { return static_cast<int>(std::lround(number(row, f))); };
    // User and computer ids may be stored as text or as numbers. A number is rounded to a plain
    // integer text so that it can match a key in the name lists, and a blank one gives an empty
    // key.
    auto idText = [&](int row, Field f) {
        const dbf::Value &v = rows.value(row, f);
        if (v.type() == dbf::ValueType::Text) return trimmed(v.asText());
        return v.isBlank() ? std::string() : std::to_string(std::llround(v.asNumber()));
    };

    // Set once the loop has passed a score conversion; every later row is older and was recorded
    // under the previous scheme.
    bool olderThanConversion = false;
    for (int r = 0; r < rows.size(); ++r) {
        const int method = code(r, Method);
        std::vector<std::string> line;
        if (needs) {
            const std::string from = text(r, OldValue), to = text(r, NewValue);
            line.push_back(from.empty() ? "NULL" : from);
            line.push_back(to.empty() ? "NULL" : to);
        } else {
            const bool conversion = method == scoreConversion_ && scoreConversion_ >= 0;
            // The conversion row itself straddles the schemes: its From code is read in the old
            // one and its To code in the current one. For a change, a conversion and an earlier
            // change, the pairs are current/current, old/current and old/old.
            const LevelTable &fromScheme = olderThanConversion || conversion ? lookups.oldLevels : lookups.levels;
            const LevelTable &toScheme = olderThanConversion ? lookups.oldLevels : lookups.levels;
            const int from = code(r, OldValue), to = code(r, NewValue);
            line.push_back(from == 0 ? "NULL" : LevelNameOfCode(fromScheme, from));
            line.push_back(to == 0 ? "NULL" : LevelNameOfCode(toScheme, to));
            if (conversion) olderThanConversion = true;
        }
        line.push_back(formatTimeStamp(number(r, TimeStamp)));
        line.push_back(entry(lookups.audit.MethodDescriptions, method));
        if (detail) {
            if (method == systemChange && systemChange >= 0) {
                line.push_back("SYSTEM");
                line.push_back("SYSTEM");
            } else {
                line.push_back(nameListValue(lookups.audit.UserNameList, idText(r, User)));
                line.push_back(nameListValue(lookups.audit.ComputerNameList, idText(r, Computer)));
            }
        }
        if (targetKind_) {
            // Grid row r has its method at r - 1, because cells_ also holds the header. For other
            // kinds methods_ stays empty, so redText() must test targetKind_ before looking in it.
            methods_.push_back(method);
            if (method == autoTargets_ && autoTargets_ >= 0) hasAutoTarget_ = true;
        }
        cells_.push_back(std::move(line));
    }
}

// These counts must agree with the header built in the constructor, which adds two columns in the
// detail modes.
int AuditHistoryGrid::columnCount() const {
    return mode_ == AuditHistoryMode::Summary || mode_ == AuditHistoryMode::NeedsSummary ? 4 : 6;
}

const std::string &AuditHistoryGrid::cell(int gridRow, int column) const {
    static const std::string none;
    if (gridRow < 0 || gridRow >= static_cast<int>(cells_.size()) || column < 0 ||
        column >= static_cast<int>(cells_[static_cast<std::size_t>(gridRow)].size()))
        return none;
    return cells_[static_cast<std::size_t>(gridRow)][static_cast<std::size_t>(column)];
}

// Each column takes one extra pixel for its grid line.
int AuditHistoryGrid::gridWidth() const {
    int w = 0;
    for (int c = 0; c < columnCount(); ++c) w += columnWidth(c) + 1;
    return w;
}

int AuditHistoryGrid::clientWidth() const { return gridWidth() + (scrolls() ? kScrollBarRoom : 0); }

int AuditHistoryGrid::clientHeight() const {
    // Both cases allow a header line and one pixel of grid line per row; a scrolling grid simply
    // stops at kVisibleRows data rows.
    return scrolls() ? kRowHeight * (kVisibleRows + 1) + kVisibleRows + 1 : (rowCount() + 1) * (kRowHeight + 1);
}

// Marks values that came from automatic targets, in the From and To columns only. A conversion
// directly above an automatic row passes the mark on. With row 1 a manual change, row 2 a
// conversion and row 3 automatic, red falls on From in row 1, both values in row 2 and To in row
// 3.
bool AuditHistoryGrid::redText(int gridRow, int column) const {
    if (!targetKind_ || gridRow < 1 || gridRow > rowCount() || column > 1 || autoTargets_ < 0) return false;
    // methods_[r - 1] is grid row r; the next older row is r + 1.
    auto method = [&](int r) { return r >= 1 && r <= rowCount() ? methods_[static_cast<std::size_t>(r - 1)] : -1; };
    auto isAuto = [&](int r) { return method(r) == autoTargets_; };
    auto isConversion = [&](int r) { return scoreConversion_ >= 0 && method(r) == scoreConversion_; };
    if (column == 0) {
        // The oldest row has no earlier change to show where its From value came from.
        if (gridRow == rowCount()) return false;
        return isAuto(gridRow + 1) || (isConversion(gridRow + 1) && isAuto(gridRow + 2));
    }
    return isAuto(gridRow) || (isConversion(gridRow) && isAuto(gridRow + 1));
}

CellLook AuditHistoryGrid::look(int gridRow, int column, bool selected) const {
    const bool red = redText(gridRow, column);
    if (!selected) return {red ? CellColour::Red : CellColour::WindowText, CellColour::Window};
    // A selected red cell swaps its colours, so it still differs from an ordinary selected cell.
    if (red) return {CellColour::Window, CellColour::Red};
    return {CellColour::HighlightText, CellColour::Highlight};
}

// Screens up to 1024 wide get a centred window and the wanted position is ignored. On wider ones
// the window moves above or to the left of that position when it would cross the work area's edge:
// top 900 and height 200 with the bottom at 1040 gives 900 - 200 + 21 = 721.
WindowPlace placeAuditHistory(int wantedTop, int wantedLeft, int width, int height, const ScreenRect &screen,
                              const ScreenRect &workArea) {
    if (screen.width <= 1024)
        return {screen.left + (screen.width - width) / 2, screen.top + (screen.height - height) / 2};
    WindowPlace p{wantedLeft, wantedTop};
    if (p.top + height > workArea.bottom()) p.top = p.top - height + 21;
    if (p.left + width > workArea.right()) p.left = p.left - width - 72;
    return p;
}

void CellHint::mouseMove(std::optional<Cell> cell, const std::string &text, bool wider) {
    // Leaving a cell hides its hint before the new cell is considered, so a cell whose text fits
    // ends up with none.
    if (cell != last_) release();
    last_ = cell;
    if (!cell || text.empty() || !wider) return;
    const bool changed = !visible_ || !(shown_ == *cell) || text_ != text;
    visible_ = true;
    shown_ = *cell;
    text_ = text;
    // Every move over a cell with cut-off text restarts the time, so the hint goes only after the
    // mouse has rested. The listener hears only of real changes, not of each restart.
    timer_.start(AuditHistoryGrid::kHintMilliseconds);
    if (changed && onChange) onChange();
}

void CellHint::timerFired() {
    timer_.stop();
    release();
}

void CellHint::release() {
    // The timer may still fire after the hint has gone; returning here keeps the listener from
    // being told twice.
    if (!visible_) return;
    visible_ = false;
    text_.clear();
    shown_ = {};
    // Called after the state is cleared, so a listener that reads the hint back finds it hidden.
    if (onChange) onChange();
}

}  // namespace tarlo::audithistory
