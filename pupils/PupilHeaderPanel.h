#pragma once
// The two panels above the per-pupil window's pages: the pupil header (name, year group, class,
// leaving date) and the needs panel (SEN status, provision, School Census needs, the analysis
// needs with their audit history, the notes button). The header panel also keeps the pupil's
// basis-need list (PupilFrame.h's BasisNeed) that the report and graph pages read through the
// window.

#include <string>

#include "pupils/PupilFrame.h"

class QWidget;

namespace tarlo::pupils {

// The window as the header panel sees it.
class PupilHeaderHost {
public:
    virtual ~PupilHeaderHost() = default;
    virtual const PupilWindowModes &modes() const = 0;
    // A needs combo put taMinus0 into edit (or it left it): Save, Cancel and Close follow.
    virtual void UpdateSaveState() = 0;
    // A need edit changed the basis-need list or choice: the visible graphs page is redrawn.
    virtual void basisNeedChanged() = 0;
};

class PupilHeaderPanel {
public:
    virtual ~PupilHeaderPanel() = default;
    // Once, when the window is made: the combos' items.
    virtual void initialise(PupilHeaderHost &host) = 0;
    // At each showing: bind to taMinus0, needs captions' colour (purple while running as an
    // earlier year), editability by mode and school type, the header's colour (red in historic
    // edit), the basis need locked on "Ignore" when BasisNeedSetting is 0.
    virtual void prepare(const PupilWindowModes &modes) = 0;
    // The header part of RefreshPupilHeader: notes button, header text, basis-need list. `resync`
    // is set for the periodic re-read, which keeps the basis choice when it is still listed.
    virtual void refresh(bool resync) = 0;
    // The header text of the current pupil (empty when there is none); the window's caption ends
    // with it.
    virtual std::string headerText() const = 0;
    // The window's caption, shown as the header's tool tip.
    virtual void setCaptionHint(const std::string &caption) = 0;
    virtual const BasisNeed &basisNeed() const = 0;
    virtual void chooseBasisNeed(int index) = 0;
    // The window closes: unbind from taMinus0.
    virtual void release() = 0;
    virtual QWidget *widget() = 0;
};

}  // namespace tarlo::pupils
