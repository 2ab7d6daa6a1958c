#pragma once
// Reading fields and finding pupils in the pupil and staging tables: the small helpers the pupil
// imports' matching, record updates and matching reports share.

#include <string>
#include <string_view>

#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableComponent.h"

namespace tarlo::imports::pupils {

// A character field without its trailing blanks.
inline std::string text(const dbf::Cursor &t, std::string_view field) { return core::rightTrimmedText(t, field); }

// Moves to the pupil's record, in PUPIL_ID order; false when the table holds none.
inline bool seekPupil(core::TableComponent &t, double pupilId) {
    if (t.order() != "PUPIL_ID") t.setOrder("PUPIL_ID");
    return t.seek(core::pupilKey(pupilId));
}

}  // namespace tarlo::imports::pupils
