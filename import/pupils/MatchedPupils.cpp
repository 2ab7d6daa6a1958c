/*
 * Copies the rows a cursor shows into plain MatchedPupil records, so that a report can be built
 * from them without going back to the table. The field positions are looked up by name first, then
 * one walk from the first row to the last reads every row through those positions. The rows keep
 * the cursor's order, and a cursor that shows no rows gives an empty list.
 */
#include "import/pupils/MatchedPupils.h"

#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/Text.h"
#include "core/dbf/cursor/Cursor.h"
#include "import/pupils/PupilRows.h"

namespace tarlo::imports::pupils {

namespace I = fields::Interim;

std::vector<MatchedPupil> readMatchedPupils(dbf::Cursor &t) {
    // Each field's position found once for the whole walk.
    const auto at = [&t](std::string_view name) {
        // A field the table lacks gives a negative position, and asking for it by name raises the
        // error before the walk starts, so no partial list is built.
        const int i = t.fieldIndex(name);
        if (i < 0) (void)t.field(name);  // the engine's own "no such field" error
        return i;
    };
    // Character fields of a DBF table are padded to their width; the blanks at the right are cut,
    // leading ones stay.
    const auto textAt = [&t](int i) { return dbf::trimmedRight(t.field(i).asText()); };
    const int status = at(I::STATUS.name), upn = at(I::UPN.name), former = at(I::FORMER_UPN.name),
              school = at(I::SCHOOL_NUM.name), dol = at(I::DOL.name), tarloSchool = at(I::TARLO_SCHL.name),
              surname = at(I::SURNAME.name), forename = at(I::FORENAME.name), sex = at(I::SEX.name),
              dob = at(I::DOB.name), tarloUpn = at(I::TARLO_UPN.name), tarloFormer = at(I::TARLO_FUPN.name),
              tarloSurname = at(I::TARLO_SNM.name), tarloForename = at(I::TARLO_FNM.name),
              tarloSex = at(I::TARLO_SEX.name), tarloDob = at(I::TARLO_DOB.name);
    std::vector<MatchedPupil> out;
    for (bool on = t.first(); on; on = t.next()) {
        MatchedPupil p;
        p.status = static_cast<int>(t.field(status).asNumber());
        p.upn = textAt(upn);
        p.formerUpn = textAt(former);
        p.schoolNumber = textAt(school);
        p.dol = t.field(dol).asDate();
        p.tarloSchool = textAt(tarloSchool);
        p.surname = textAt(surname);
        p.forename = textAt(forename);
        p.sex = textAt(sex);
        p.dob = t.field(dob).asDate();
        p.tarloUpn = textAt(tarloUpn);
        p.tarloFormerUpn = textAt(tarloFormer);
        p.tarloSurname = textAt(tarloSurname);
        p.tarloForename = textAt(tarloForename);
        p.tarloSex = textAt(tarloSex);
        p.tarloDob = t.field(tarloDob).asDate();
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace tarlo::imports::pupils
