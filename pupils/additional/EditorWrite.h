#pragma once
// How the editors write one record: the append or edit, the fields, the post, with nothing left
// behind when any step fails. A record another user holds is reported in the engine's words
// ("Record is locked by another user.") as a warning, any other failure as an error.

#include <functional>

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

// Runs `write` (which appends or edits, fills and posts); false, after the message, when it
// failed. An unposted append or edit is cancelled.
bool writeRecord(ui::UserInterface &ui, dbf::Cursor &table, const std::function<void()> &write, int helpContext);

}  // namespace tarlo::pupils
