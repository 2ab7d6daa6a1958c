/*
 * Offers the years from the system year down to the first usable one and runs the program as the
 * chosen one. The constructor builds the list without gaps, which lets bbOKClick turn a list index
 * back into a year by subtraction. An earlier year must first pass pupilsOnRoll, which looks into
 * that year's own table; only then does runAsYear switch the program, and the menus are set up
 * after it.
 */
#include "settings/SetTarloYr.h"

#include <algorithm>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableFile.h"
#include "core/modules/TdmPupilData.h"
#include "core/ui/UserInterface.h"

namespace tarlo::settings {

namespace Year = fields::Year;
using ui::MessageKind;

SetTarloYr::SetTarloYr(SetTarloYrParts parts, ui::UserInterface &ui, SettingsRefresh refresh)
    : parts_(std::move(parts)), ui_(ui), refresh_(std::move(refresh)), systemYear_(parts_.years.SystemYear) {
    const int lowest = std::max(parts_.settings.YearOfFirstUse, kEarliestTarloYear);
    // With system year 2012 and first use in 2010 the list is 2012, 2011, 2010. A first-use year
    // below 2008, such as 0, stops at 2008.
    for (int year = systemYear_; year >= lowest; --year) years_.push_back("TARLO " + std::to_string(year));
}

// Names the same lowest year as the list, but calls it the year of first use only when it is not
// below the limit.
std::string SetTarloYr::intro1() const {
    const std::string start = "This release of TARLO allows you to view data exactly as if you were using any of the "
                              "previous annual releases of TARLO back to TARLO ";
    if (parts_.settings.YearOfFirstUse >= kEarliestTarloYear)
        return start + std::to_string(parts_.settings.YearOfFirstUse) + ", the year in which you first used " +
               "TARLO" + ".";
    return start + std::to_string(kEarliestTarloYear) + ".";
}

std::string SetTarloYr::intro2() const {
    const std::string previous = parts_.years.yearText(-1);
    return "When running as TARLO " + previous + ", for example, " +
           "you will be able to view and report on assessment histories for all pupils " + "on roll at Summer " +
           previous + ", whereas running as " + "TARLO" + " " + parts_.years.systemYearText() +
           " will allow you to maintain, view and report on assessment histories for all " +
           "pupils on roll in the current academic year.";
}

// Index 2 under system year 2012 means 2010. An index outside the list, such as -1 for no
// selection, is refused without a message.
bool SetTarloYr::bbOKClick(int index) {
    if (index < 0 || index >= static_cast<int>(years_.size())) return false;
    const int chosen = systemYear_ - index;
    // Compares with the year the program runs as now, which may differ from the system year.
    if (chosen == parts_.years.EffectiveYear) {
        ui_.inform(MessageKind::Information,
                   "Effective year selection has not been changed - please either make a new selection, or click "
                   "'Cancel' to retain your current selection.");
        return false;
    }
    // Going back to the system year needs no pupil check.
    if (chosen != systemYear_ && !pupilsOnRoll(chosen)) return false;

    parts_.runAsYear(chosen, refresh_.yearView);
    if (refresh_.configureMainMenus) refresh_.configureMainMenus();
    return true;
}

// Prepares one message for two cases: the year has no table, or its table has no pupil of this
// school on roll.
bool SetTarloYr::pupilsOnRoll(int year) {
    const std::string yearText = std::to_string(year);
    const std::string never = "TARLO cannot be run as TARLO " + yearText +
                              " because data for pupils on roll in the academic year " + std::to_string(year - 1) +
                              "/" + yearText + " was never imported into " + "TARLO" + " " + yearText + "." + "\r\r" +
                              "Please make a different year selection, or press Cancel to exit.";
    core::TableComponent &current = parts_.pupilData.taMinus0;
    dbf::Cursor table;
    bool found = false;
    try {
        // The year's table gets a cursor of its own; taMinus0 lends the database path, to which
        // the year is added, as in "2010.dbf".
        core::openTableFile(table, current, current.module().databasePath() + yearText + ".dbf",
                            {.tableName = yearText + ".DBF"});
        // A typed seek on the school's number, then its rows in turn.
        table.setOrder(Year::SCHOOL_NUM.name);
        // In this order the school's rows lie together, so the loop can end at the first other
        // number, and one pupil on roll settles the answer.
        if (table.seek(dbf::Value::text(parts_.installation.SchoolNumber)))
            for (; !table.eof() && core::trimmedText(table, Year::SCHOOL_NUM.name) == parts_.installation.SchoolNumber;
                 table.next())
                if (core::logicalField(table, Year::ON_ROLL.name)) {
                    found = true;
                    break;
                }
    } catch (const dbf::DbfError &e) {
        // A year never installed has no table: as good as no pupils. Any other fault names the
        // table, and the user may choose again.
        ui_.inform(MessageKind::Error, e.code() == dbf::ErrorCode::NotFound ? never : e.what());
        return false;
    }
    if (!found) ui_.inform(MessageKind::Error, never);
    return found;
}

}  // namespace tarlo::settings
