#pragma once
// The audit history window without its widgets: the rows of one value's history (newest first)
// as the cells of a string grid, their colours, the window's size and place, and the hint that
// shows a cell's whole text for a while. TfmAuditHistory renders it.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::audithistory {

enum class AuditHistoryMode { Summary, Detail, NeedsSummary, NeedsDetail };

// "Summary", "Detail", "NeedsSummary", "NeedsDetail"; nothing for any other text.
std::optional<AuditHistoryMode> auditHistoryModeFromText(std::string_view text);

// What the caller sets before the window opens.
struct AuditHistoryRequest {
    AuditHistoryMode mode = AuditHistoryMode::Summary;
    // "Targets1" or "Targets2" for a target; anything else otherwise.
    std::string targetKind;
    // The History or NeedsHistory table, ordered and filtered so that its view holds exactly the
    // rows to show, newest first. The window reads it and leaves it on the record it was on.
    dbf::Cursor *table = nullptr;
    int top = 0, left = 0;  // wanted screen position
    std::string caption;
};

// The program's lists the rows are told through.
struct AuditHistoryLookups {
    const core::AuditGlobals &audit;    // AuditMethodList, MethodDescriptions, UserNameList, ComputerNameList
    const core::LevelTable &levels;     // the current scoring scheme
    const core::LevelTable &oldLevels;  // the previous one, for rows older than a scheme conversion
};

// The value of `key` in a list of "key=value" entries, keys compared as numbers when both are.
std::string nameListValue(const std::vector<std::string> &list, std::string_view key);

// A day number (days since 30/12/1899, the time as the fraction) as "dd/mm/yyyy hh:mm:ss".
std::string formatTimeStamp(double dayNumber);

enum class CellColour { Window, WindowText, Red, Highlight, HighlightText };

struct CellLook {
    CellColour text = CellColour::WindowText;
    CellColour background = CellColour::Window;
};

class AuditHistoryGrid {
public:
    static constexpr int kRowHeight = 18;
    static constexpr std::array<int, 6> kColumnWidths = {40, 40, 110, 130, 120, 120};
    static constexpr int kVisibleRows = 10;  // data rows before the grid scrolls
    static constexpr int kScrollBarRoom = 18;
    static constexpr int kHelpContext = 5450;
    static constexpr int kHintMilliseconds = 2500;
    static constexpr int kTextInset = 2;  // the cell's text from its top left corner
    inline static const std::string kGridHint = "Double-click to close audit history window";

    // Reads the rows of the request's table.
    AuditHistoryGrid(const AuditHistoryRequest &request, const AuditHistoryLookups &lookups);

    AuditHistoryMode mode() const { return mode_; }
    bool targetKind() const { return targetKind_; }
    int columnCount() const;
    int columnWidth(int column) const { return kColumnWidths.at(static_cast<std::size_t>(column)); }
    // Data rows; grid row 0 is the header, data row r is grid row r.
    int rowCount() const { return static_cast<int>(cells_.size()) - 1; }
    const std::string &cell(int gridRow, int column) const;
    // METHOD_ID of each data row, newest first (target kinds).
    const std::vector<int> &methods() const { return methods_; }
    // Some row was written by automatic target generation (target kinds).
    bool hasAutoTarget() const { return hasAutoTarget_; }

    // The grid's client size: every shown column and its grid line; at most eleven rows high,
    // with room for the scroll bar beyond that.
    int gridWidth() const;
    int clientWidth() const;
    int clientHeight() const;
    bool scrolls() const { return rowCount() > kVisibleRows; }

    // How a cell is drawn; only the From and To columns of target kinds ever differ.
    CellLook look(int gridRow, int column, bool selected) const;
    bool redText(int gridRow, int column) const;

private:
    AuditHistoryMode mode_;
    bool targetKind_ = false;
    std::vector<std::vector<std::string>> cells_;
    std::vector<int> methods_;
    bool hasAutoTarget_ = false;
    int autoTargets_ = -1, scoreConversion_ = -1;
};

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

struct WindowPlace {
    int left = 0, top = 0;
};

// Beside the wanted point on screens wider than 1024 pixels (above it, or to its left, when the
// window would leave the work area); centred on smaller screens.
WindowPlace placeAuditHistory(int wantedTop, int wantedLeft, int width, int height, const ScreenRect &screen,
                              const ScreenRect &workArea);

// The hint of the cell under the mouse: shown over a cell whose text is wider than its column,
// released when the mouse reaches another cell or when the timer fires.
class HintTimer {
public:
    virtual ~HintTimer() = default;
    virtual void start(int milliseconds) = 0;  // no effect while running
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

class CellHint {
public:
    struct Cell {
        int row = -1, column = -1;
        bool operator==(const Cell &) const = default;
    };

    explicit CellHint(HintTimer &timer) : timer_(timer) {}

    // The mouse moved onto `cell` (nothing: outside the cells) whose text is `text`;
    // `wider` when the text does not fit its column.
    void mouseMove(std::optional<Cell> cell, const std::string &text, bool wider);
    void timerFired();
    // Releases the hint (the window closing).
    void release();

    bool visible() const { return visible_; }
    const std::string &text() const { return text_; }
    Cell cell() const { return shown_; }
    // The hint appeared or went.
    std::function<void()> onChange;

private:
    HintTimer &timer_;
    std::optional<Cell> last_;
    Cell shown_;
    bool visible_ = false;
    std::string text_;
};

}  // namespace tarlo::audithistory
