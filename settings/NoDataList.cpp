/*
 * Walks the schools in school-number order and seeks each number in the pupil table; a failed seek
 * puts that school on the list. Both tables change order for the walk and get their former order
 * back at the end, so the caller's view of them is kept.
 */
#include "settings/NoDataList.h"

#include "core/GlobalVariables.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"

namespace tarlo::settings {

namespace Schools = fields::Schools;
namespace Year = fields::Year;

NoDataList findSchoolsWithoutData(const core::YearGlobals &years, core::TdmLookup &lookupTables,
                                  core::TdmPupilData &pupilData) {
    NoDataList list;
    const std::string year = years.yearText();
    list.caption = "Schools for whom there are no pupil records for " + year;
    list.lblIntroText = "There are no pupil records for " + year + " for the following schools:";

    core::TableComponent &schools = lookupTables.taSchools;
    core::TableComponent &pupils = pupilData.taLookupLists;
    core::OpenedTable openSchools(schools);
    core::OpenedTable openPupils(pupils);
    const std::string schoolsOrder = schools.order();
    const std::string pupilsOrder = pupils.order();
    schools.setOrder(Schools::SCHOOL_NUM.name);
    // A seek searches the current order, so the pupil table must be in school-number order before
    // the loop starts.
    pupils.setOrder(Year::SCHOOL_NUM.name);
    for (schools.first(); !schools.eof(); schools.next()) {
        // The trimmed number is both the seek key and the first column of the line.
        const std::string number = core::trimmedText(schools, Schools::SCHOOL_NUM.name);
        if (!pupils.seek(dbf::Value::text(number)))
            list.lines.push_back(number + "\t" + core::trimmedText(schools, Schools::NAME.name));
    }
    schools.setOrder(schoolsOrder);
    pupils.setOrder(pupilsOrder);
    return list;
}

}  // namespace tarlo::settings
