#pragma once
// The four chart pages of the per-pupil window, given to its frame slots where the program is
// assembled: the one place the pages take their parts from the context. The pages share one set
// of options for as long as the program runs.

#include "pupils/graphpages/ChartPages.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::pupils {

class PupilFrames;

void addGraphPages(PupilFrames &frames, core::AppContext &ctx, ui::UserInterface &ui, GraphPageServices services);

}  // namespace tarlo::pupils
