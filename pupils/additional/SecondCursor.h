#pragma once
// A cursor of its own on a table component's file, opened as the component opens it, so that a
// search or a walk over the whole table moves none of the controls that show the component (and
// is not narrowed by the component's link to the current pupil).

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class TableComponent;
}

namespace tarlo::pupils {

void openBeside(dbf::Cursor &cursor, const core::TableComponent &component, bool readOnly);

}  // namespace tarlo::pupils
