#include "import/pupils/MatchedPupils.h"

#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "import/pupils/PupilRows.h"

namespace tarlo::imports::pupils {

namespace I = fields::Interim;

std::vector<MatchedPupil> readMatchedPupils(dbf::Cursor &t) {
    std::vector<MatchedPupil> out;
    for (bool on = t.first(); on; on = t.next()) {
        MatchedPupil p;
        p.status = core::integerField(t, I::STATUS.name);
        p.upn = text(t, I::UPN.name);
        p.formerUpn = text(t, I::FORMER_UPN.name);
        p.schoolNumber = text(t, I::SCHOOL_NUM.name);
        p.dol = t.field(I::DOL.name).asDate();
        p.tarloSchool = text(t, I::TARLO_SCHL.name);
        p.surname = text(t, I::SURNAME.name);
        p.forename = text(t, I::FORENAME.name);
        p.sex = text(t, I::SEX.name);
        p.dob = t.field(I::DOB.name).asDate();
        p.tarloUpn = text(t, I::TARLO_UPN.name);
        p.tarloFormerUpn = text(t, I::TARLO_FUPN.name);
        p.tarloSurname = text(t, I::TARLO_SNM.name);
        p.tarloForename = text(t, I::TARLO_FNM.name);
        p.tarloSex = text(t, I::TARLO_SEX.name);
        p.tarloDob = t.field(I::TARLO_DOB.name).asDate();
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace tarlo::imports::pupils
