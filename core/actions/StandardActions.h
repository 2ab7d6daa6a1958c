#pragma once
// The guards of every action of the main window.

#include <string>
#include <string_view>

namespace tarlo::actions {

class ActionRegistry;

// Declares every main-window action with its frame, lock values, audit method and marks.
void declareStandardActions(ActionRegistry &actions);

}  // namespace tarlo::actions
