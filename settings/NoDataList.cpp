#include "settings/NoDataList.h"

#include "core/AppContext.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"

namespace tarlo::settings {

namespace Schools = fields::Schools;
namespace Year = fields::Year;

NoDataList findSchoolsWithoutData(core::AppContext &ctx) {
    NoDataList list;
    const std::string year = ctx.years.yearText();
    list.caption = "Schools for whom there are no pupil records for " + year;
    list.lblIntroText = "There are no pupil records for " + year + " for the following schools:";

    core::TableComponent &schools = ctx.dmLookup.taSchools;
    core::TableComponent &pupils = ctx.dmPupilData.taLookupLists;
    core::OpenedTable openSchools(schools);
    core::OpenedTable openPupils(pupils);
    const std::string schoolsOrder = schools.order();
    const std::string pupilsOrder = pupils.order();
    schools.setOrder(Schools::SCHOOL_NUM.name);
    pupils.setOrder(Year::SCHOOL_NUM.name);
    for (schools.first(); !schools.eof(); schools.next()) {
        const std::string number = core::trimmedText(schools, Schools::SCHOOL_NUM.name);
        if (!pupils.seek(dbf::Value::text(number)))
            list.lines.push_back(number + "\t" + core::trimmedText(schools, Schools::NAME.name));
    }
    schools.setOrder(schoolsOrder);
    pupils.setOrder(pupilsOrder);
    return list;
}

}  // namespace tarlo::settings
