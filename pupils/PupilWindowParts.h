#pragma once
// What the per-pupil window is assembled from: its two panels and its frames, each given by a
// maker so that the window can make them once, when it is first needed. The program's makers are
// given in pupils/PupilActions.cpp (panels) and pupils/PupilFeatureActions.cpp (frames, with
// those that features above this folder hand over where the program registers them).

#include <functional>
#include <memory>

#include "pupils/PupilFrame.h"
#include "pupils/PupilHeaderPanel.h"
#include "pupils/PupilListPanel.h"

namespace tarlo::pupils {

struct PupilWindowParts {
    std::function<std::unique_ptr<PupilListPanel>()> listPanel;
    std::function<std::unique_ptr<PupilHeaderPanel>()> headerPanel;
    PupilFrames frames;
};

}  // namespace tarlo::pupils
