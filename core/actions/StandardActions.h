#pragma once
// The guards of every action of the main window, and what an action without a handler says.

#include <string>
#include <string_view>

namespace tarlo::actions {

class ActionRegistry;

// Declares every main-window action with its frame, lock values, audit method and marks.
void declareStandardActions(ActionRegistry &actions);

// What an action without a handler tells the user, from its menu caption.
std::string notAvailableText(std::string_view caption);

}  // namespace tarlo::actions
