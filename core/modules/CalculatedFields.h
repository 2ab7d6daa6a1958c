#pragma once
// The calculated fields that several modules share.

#include <string>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

// SURNAME + ", " + FORENAME; SURNAME alone on a Vorn module, whose data are anonymised.
std::string pupilFullName(const dbf::Cursor &table, bool vornModule);
// FORENAME + " " + SURNAME, so a user without a forename gets a leading blank.
std::string userFullName(const dbf::Cursor &table);
// "Created:" CR date, then CR "Updated:" CR date when the note was updated.
std::string noteDates(const dbf::Cursor &table);
// "05 Mar 2011"; empty for a blank date.
std::string dayMonthYear(dbf::Date date);

}  // namespace tarlo::core
