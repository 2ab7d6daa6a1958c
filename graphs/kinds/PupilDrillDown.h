#pragma once
// How the charts' pupil lists open the per-pupil window, which lies above the graphs: the pupil
// feature gives an opener of this shape where the program registers it, and the lists call it.

#include <functional>
#include <string>

namespace tarlo::graphs {

// How the per-pupil window is opened from a list: on taMinus0's current record, stepping only
// through the records taMinus0 shows, with this caption.
struct PupilDrillDown {
    bool edit = false;  // edit the current and historic data, else view
    std::string caption;
};
// Shows the per-pupil window modally; returns whether data were saved in it.
using PupilDataOpener = std::function<bool(const PupilDrillDown &)>;

}  // namespace tarlo::graphs
