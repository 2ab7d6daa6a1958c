#pragma once
// The left panel of the per-pupil window: the pupil filter, the surname search and the list of
// the pupils of taMinus0 (with the navigator and the paging keys). Choosing a pupil moves
// taMinus0; the pupil data module then tells the window, which repaints itself - the panel never
// calls the window to repaint.

#include <string>

#include "pupils/PupilFrame.h"

class QWidget;

namespace tarlo::pupils {

// The window as the list panel sees it.
class PupilListHost {
public:
    virtual ~PupilListHost() = default;
    virtual const PupilWindowModes &modes() const = 0;
    // The window's Save, run before the filter changes; false when a post was refused (its
    // message shown), which stops the change.
    virtual bool savePendingChanges() = 0;
    // Whether the filter left any pupil: the main pages, the two page actions and the go-to list
    // are enabled exactly while one is listed.
    virtual void setPupilsListed(bool listed) = 0;
    // The chosen filter's read-only rules, passed on to the frames.
    virtual void filterChanged(const FilterRules &rules) = 0;
};

enum class PagingKey { Next, Last, Prior, First };

class PupilListPanel {
public:
    virtual ~PupilListPanel() = default;
    // Once, when the window is made: the filter captions.
    virtual void initialise(PupilListHost &host) = 0;
    // At each showing: the pupil-premium filter entry for the current years, the list's node text
    // for the mode, which parts are hidden (Vorn-id look-up, drill-downs), the list's hint.
    virtual void prepare(const PupilWindowModes &modes) = 0;
    // After prepare, when the window is shown: the list starts with "All pupils" applied (the
    // chart drill-downs keep the query their opener set), and the list takes the focus unless
    // in chart drill-down edit.
    virtual void start() = 0;
    // PageDown, Ctrl+PageDown, PageUp, Ctrl+PageUp (and their other shift states) from the window.
    virtual void page(PagingKey key) = 0;
    // The window closes.
    virtual void release() = 0;
    virtual QWidget *widget() = 0;
};

}  // namespace tarlo::pupils
