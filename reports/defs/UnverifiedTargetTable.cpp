/*
 * Copies the rows that a cursor shows into a four-column report table, then returns the cursor to
 * the record it stood on.
 */
#include "reports/defs/UnverifiedTargetTable.h"

#include <cmath>

#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::reports {

using namespace tarlo::table;

ReportTable unverifiedTargetTable(dbf::Cursor &year, const core::NcYearTable *ncYears) {
    ReportTable t;
    // Shares of the portrait page as the report has always had them.
    t.columns = {Column::text("Surname", 36), Column::text("Forename", 31), Column::text("NC Year", 13),
                 Column::text("Class", 20)};
    // Without rows the caller still gets a table with its columns.
    if (!year.isOpen() || year.isEmpty()) return t;
    const std::uint32_t at = year.recno();
    const auto text = [&](const char *field) {
        std::string s = core::trimmedRight(year.field(field).asText());
        return s.empty() ? Cell() : Cell::text(std::move(s));
    };
    for (year.first(); !year.eof(); year.next()) {
        const dbf::Value group = year.field(fields::Year::YEAR_GRP.name);
        // The number is rounded to a whole one before it becomes text, since the conversion is
        // keyed by text such as "6", and std::to_string of a double would give "6.000000".
        std::string ncYear = ncYears && !group.isBlank()
                                 ? core::YearGroupToNcYear(*ncYears, std::to_string(std::lround(group.asNumber())))
                                 : std::string();
        t.addRow({text("SURNAME"), text("FORENAME"), ncYear.empty() ? Cell() : Cell::text(std::move(ncYear)),
                  text("CLASS")});
    }
    // The loop leaves the cursor at the end, so the caller's position is restored; 0 is taken as
    // no record to go back to.
    if (at != 0) year.goTo(at);
    return t;
}

}  // namespace tarlo::reports
