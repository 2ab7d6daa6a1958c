#pragma once
// A report panel of the per-pupil window without its widgets: every label of the header (column
// headings, NC years, the spans over progress pairs) and of the rows (captions, cells, the target
// panel's ticks and key), with its place, visibility, text and colour. The headings routine
// places and shows the columns for the target settings; the fill routine writes a pupil's table
// into the cells. The Qt panel makes one label per item, named as the item.

#include <string>
#include <string_view>
#include <vector>

#include "progress/ProgressTable.h"

namespace tarlo::progress {

enum class PanelItemKind { Text, Tick, Square };

struct PanelItem {
    std::string name;  // "lblPRepREADINGMinus2", "lblPRepHead3", "imgTgtRepREADING" ...
    PanelItemKind kind = PanelItemKind::Text;
    bool header = false;  // in the header panel; else in the scroll box
    int tag = 0;          // the column; 0 for captions and the key
    double left = 0, top = 0, width = 0, height = 16;
    std::string text;
    CellColour colour = CellColour::Normal;
    bool visible = true;
    bool bold = false;
    bool centred = false;
    bool wrap = false;
};

class ProgressPanel {
public:
    static constexpr double kHeaderHeight = 106;  // the column headings
    static constexpr double kRowHeight = 18;

    ProgressPanel(ProgressView view, std::vector<ProgressRow> rows);

    ProgressView view() const { return view_; }
    // The tab's caption, the page's hint and its help context.
    static const char *caption(ProgressView view);
    static const char *hint(ProgressView view);
    static int helpContext(ProgressView view);

    // The headings routine: column places and visibility for the target settings.
    void SetUpHeadings(bool currentTargetsOn, bool yearAheadTargetsOn);
    // The fill routine: the pupil's headings, notes and cells.
    void Fill(const ProgressTable &table);

    const std::vector<PanelItem> &items() const { return items_; }
    const PanelItem *item(std::string_view name) const;  // any case
    double contentHeight() const { return contentHeight_; }

    std::string title, basisLine, basisNote;
    bool unverifiedNote = false;

private:
    PanelItem &add(PanelItem item);
    PanelItem *find(std::string_view name);

    ProgressView view_;
    std::vector<ProgressRow> rows_;
    std::vector<PanelItem> items_;
    double contentHeight_ = 0;
    bool currentTargetsOn_ = true, yearAheadTargetsOn_ = true;
};

}  // namespace tarlo::progress
