#include "import/pupils/InterimPupils.h"

#include <functional>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/LookupLists.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
using ui::MessageKind;

std::string dtos(const dbf::Cursor &t, std::string_view field) {
    const dbf::Date d = t.field(field).asDate();
    return d.isBlank() ? std::string(8, ' ') : d.toDtos();
}

// Deletes every record the test picks; the table is left unfiltered at its first record.
void dropWhere(core::TableComponent &t, const std::function<bool()> &picks) {
    std::vector<std::uint32_t> doomed;
    for (bool on = t.first(); on; on = t.next())
        if (picks()) doomed.push_back(t.recno());
    for (std::uint32_t recno : doomed) {
        t.goTo(recno);
        t.deleteRecord();
    }
    t.first();
}

}  // namespace

bool zapInterim(core::TableComponent &interim, ui::UserInterface &ui) {
    interim.zap();
    interim.first();
    if (!(interim.bof() && interim.eof())) {
        ui.inform(MessageKind::Error, "Failed to zap INTERIM.DBF - process aborted");
        return false;
    }
    return true;
}

bool filterInterimPupils(core::TableComponent &t, ui::UserInterface &ui, const InterimFacts &f, bool &ncYearXUsed) {
    t.setOrder("");
    const auto ncYear = [&t] { return core::rightTrimmedText(t, I::NC_YEAR.name); };
    const auto dobYear = [&t, &f] { return core::DobToNcYear(t.field(I::DOB.name).asDate(), f.effectiveYear); };

    ncYearXUsed = false;
    for (bool on = t.first(); on && !ncYearXUsed; on = t.next()) ncYearXUsed = ncYear() == "X";
    if (ncYearXUsed) {
        ui.inform(MessageKind::Information,
                  "TARLO has detected one or more pupils with a 'Year taught in' value of 'X'; TARLO requires all "
                  "pupils to be assigned to a year group for analysis purposes and will assign each pupil with a 'Year "
                  "taught in' code of 'X' to their chronological year group in TARLO.");
        ui::Progress &progress = ui.progress();
        const std::uint32_t count = t.recordCount();
        std::uint32_t done = 0;
        for (bool on = t.first(); on; on = t.next()) {
            ++done;
            if (count) progress.SetProgressPosition(static_cast<int>(done * 100 / count));
            if (ncYear() != "X") continue;
            const std::string year = dobYear();
            t.edit();
            core::EditGuard unfinished(t);
            core::CursorRecord r(t);
            r.set(I::NC_YEAR, year);
            if (f.ncYears && f.ncYearComboItems && core::listIndexOfName(*f.ncYearComboItems, year, '\t') >= 0)
                r.set(I::YEAR_GRP, core::integerOf(core::trimmed(core::NcYearToYearGroup(*f.ncYears, year))));
            t.post();
        }
    }

    if (!dropPupilsOffRoll(t, f)) {
        ui.inform(MessageKind::Error, "Your " + f.sourceTag + " pupil data file does not include any pupils whose " +
                                          "leaving date is after 15th August " + f.previousYear +
                                          " or whose NC Year is Y14 " + "or below - import of data from " +
                                          f.sourceTag + " file aborted");
        return false;
    }
    t.setOrder("NAME");
    t.first();
    return true;
}

bool dropPupilsOffRoll(core::TableComponent &t, const InterimFacts &f) {
    t.setOrder("");
    const auto ncYear = [&t] { return core::rightTrimmedText(t, I::NC_YEAR.name); };
    const auto dobYear = [&t, &f] { return core::DobToNcYear(t.field(I::DOB.name).asDate(), f.effectiveYear); };
    const std::string leftBefore = f.previousYear + "0815";
    const std::string today = f.today.toDtos();
    const std::string blank(8, ' ');
    // Left before 15 August of the year the academic year began.
    dropWhere(t, [&] {
        const std::string dol = dtos(t, I::DOL.name);
        return dol != blank && dol < leftBefore;
    });
    // Not admitted yet (admitted today stays).
    dropWhere(t, [&] {
        const std::string doa = dtos(t, I::DOA.name);
        return doa == blank || doa > today;
    });
    // Early years.
    dropWhere(t, [&] { return ncYear() == "E1" || ncYear() == "E2"; });
    // On roll beyond Y14 by date of birth, when the source gave no usable year.
    dropWhere(t, [&] {
        const std::string y = ncYear();
        const bool doubtful = y > "Y14" || y == "N/A" || y.empty();
        return doubtful && dtos(t, I::DOL.name) == blank && dobYear() > "Y14";
    });

    return t.first();
}

}  // namespace tarlo::imports::pupils
