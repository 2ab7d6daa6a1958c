#include "import/pupils/InterimPupils.h"

#include <functional>
#include <memory>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/LookupLists.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TableFileWriter.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
using ui::MessageKind;

// Deletes every record the test picks; the table is left unfiltered at its first record. The
// number of records left.
std::size_t dropWhere(core::TableComponent &t, const std::function<bool()> &picks) {
    std::vector<std::uint32_t> doomed;
    std::size_t seen = 0;
    // Read a block of records at a time: the walk only reads.
    t.setSequential(true);
    try {
        for (bool on = t.first(); on; on = t.next(), ++seen)
            if (picks()) doomed.push_back(t.recno());
    } catch (...) {
        t.setSequential(false);
        throw;
    }
    t.setSequential(false);
    for (std::uint32_t recno : doomed) {
        t.goTo(recno);
        t.deleteRecord();
    }
    t.first();
    return seen - doomed.size();
}

}  // namespace

bool zapInterim(core::TableComponent &interim, ui::UserInterface &ui) {
    // Made anew rather than zapped: a zap would build every tag of the empty table, and each
    // staged pupil would then be added to five indexes that the import reads later or never.
    // Each tag is built when the import first reads it, from the records as they are then.
    interim.close();
    {
        const std::unique_ptr<core::TableWriter> file = core::newTableFile(interim);
        file->buildOnly({});
        file->finish();
    }
    interim.open();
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

std::size_t dropPupilsOffRoll(core::TableComponent &t, const InterimFacts &f) {
    t.setOrder("");
    const int ncYearAt = t.fieldIndex(I::NC_YEAR.name), dobAt = t.fieldIndex(I::DOB.name),
              doaAt = t.fieldIndex(I::DOA.name), dolAt = t.fieldIndex(I::DOL.name);
    const auto dtosAt = [&t](int at) {
        const dbf::Date d = t.field(at).asDate();
        return d.isBlank() ? std::string(8, ' ') : d.toDtos();
    };
    const std::string leftBefore = f.previousYear + "0815";
    const std::string today = f.today.toDtos();
    const std::string blank(8, ' ');
    // One pass over the records, each dropped for the first of these that holds.
    return dropWhere(t, [&] {
        // Left before 15 August of the year the academic year began.
        const std::string dol = dtosAt(dolAt);
        if (dol != blank && dol < leftBefore) return true;
        // Not admitted yet (admitted today stays).
        const std::string doa = dtosAt(doaAt);
        if (doa == blank || doa > today) return true;
        // Early years.
        const std::string y = core::trimmedRight(t.field(ncYearAt).asText());
        if (y == "E1" || y == "E2") return true;
        // On roll beyond Y14 by date of birth, when the source gave no usable year.
        const bool doubtful = y > "Y14" || y == "N/A" || y.empty();
        return doubtful && dol == blank && core::DobToNcYear(t.field(dobAt).asDate(), f.effectiveYear) > "Y14";
    });
}

}  // namespace tarlo::imports::pupils
