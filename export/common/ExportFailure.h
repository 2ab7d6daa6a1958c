#pragma once
// An export stopped: the message is the error box the user sees, as it stands. The exporter
// shows it once, where the run unwinds to, after every file of the run is gone.

#include <stdexcept>

namespace tarlo::exports {

class ExportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tarlo::exports
