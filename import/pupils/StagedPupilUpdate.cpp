/*
 * Carries staged pupils from the interim table into the pupil table and the tables of earlier
 * years. walkStagedPupils gives new pupils their ids, then moves the interim table to each
 * numbered record and runs apply there. The functions that read or write one pupil take their
 * values from the current interim record, so they depend on that position. EarlierYearRows can
 * replace seeks in the earlier years: it reads a year's table once into a hash index, and must
 * then be told of each write to stay in step.
 */
#include "import/pupils/StagedPupilUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/LookupLists.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/PupilIds.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/PendingRow.h"
#include "import/pupils/PupilImportParts.h"
#include "import/pupils/PupilRows.h"
#include "import/pupils/PupilUpdateTables.h"

namespace tarlo::imports::pupils {

namespace {

namespace SI = fields::Interim;
namespace SP = fields::Pupils;
namespace SY = fields::Year;

// Numbers the new pupils on roll, in the staged table's name order.
bool numberNewPupils(core::TdmPupilData &pupilData, ui::UserInterface &ui, core::TableComponent &interim) {
    ui::Progress &progress = ui.progress();
    progress.setStatus("Assigning unique ids");
    progress.setBarVisible(true);
    // Listed before any record is edited, because the block of ids is requested by count. Leavers
    // without an id are not numbered and stay at 0, which makes the later walk pass them over.
    std::vector<std::uint32_t> fresh;
    for (bool on = interim.first(); on; on = interim.next())
        if (value(interim, SI::PUPIL_ID).asNumber() == 0 && static_cast<int>(value(interim, SI::STATUS).asNumber()) == 0 &&
            value(interim, SI::DOL).asDate().isBlank())
            fresh.push_back(interim.recno());
    int first = 0;
    // A refused block returns before any record has been changed. Otherwise ids run on from first:
    // 501 with three new pupils gives 501, 502 and 503.
    if (!core::AllocatePupilIdBlock(pupilData, ui, static_cast<int>(fresh.size()), first)) return false;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        interim.goTo(fresh[i]);
        interim.edit();
        core::EditGuard unfinished(interim);
        core::CursorRecord(interim).set(SI::PUPIL_ID, first + static_cast<int>(i));
        interim.post();
        progress.SetProgressPosition(static_cast<int>((i + 1) * 100 / fresh.size()));
    }
    return true;
}

}  // namespace

PupilToWrite readPupilToWrite(const dbf::Cursor &interim, const dbf::Date &today) {
    PupilToWrite s;
    s.id = value(interim, SI::PUPIL_ID).asNumber();
    s.status = static_cast<int>(value(interim, SI::STATUS).asNumber());
    s.doa = value(interim, SI::DOA).asDate();
    s.dol = value(interim, SI::DOL).asDate();
    s.yearGroup = static_cast<int>(value(interim, SI::YEAR_GRP).asNumber());
    s.admitted = !s.doa.isBlank() && s.doa <= today;
    // Any leaving date takes the pupil off roll here, even a future one; the day is not compared
    // with today.
    s.onRoll = s.admitted && s.dol.isBlank();
    return s;
}

bool walkStagedPupils(const PupilImportParts &parts, ui::UserInterface &ui, const PupilUpdateTables &tables,
                      const StagedPupilWalk &how, const std::function<void()> &apply) {
    core::TableComponent &interim = parts.dmImport.taInterim;
    // The filter is cleared so that no staged record is hidden, and NAME order is set before
    // numbering because the ids follow it.
    interim.clearFilter();
    interim.setOrder("NAME");
    if (!numberNewPupils(parts.dmPupilData, ui, interim)) return false;

    ui::Progress &progress = ui.progress();
    progress.SetProgressPosition(0);
    progress.setStatus("Updating pupil records");
    if (!how.nameOrder) interim.setOrder("");
    // Built after numbering, so the new pupils are in it. Working from record numbers keeps the
    // walk independent of where apply leaves the table and its order.
    std::vector<std::uint32_t> staged;
    for (bool on = interim.first(); on; on = interim.next())
        if (value(interim, SI::PUPIL_ID).asNumber() > 0) staged.push_back(interim.recno());
    std::vector<std::unique_ptr<dbf::BulkWrite>> gathered;
    if (how.gatherWrites) {
        core::TdmPupilData &pd = parts.dmPupilData;
        gathered.push_back(std::make_unique<dbf::BulkWrite>(pd.taPupils));
        gathered.push_back(std::make_unique<dbf::BulkWrite>(pd.taMinus0Edit));
        for (int n = 1; n <= tables.earlier; ++n)
            if (pd.taMinus(n).isOpen()) gathered.push_back(std::make_unique<dbf::BulkWrite>(pd.taMinus(n)));
    }
    int done = 0;
    for (std::uint32_t recno : staged) {
        if (how.beforeRecord) how.beforeRecord(done + 1);
        interim.goTo(recno);
        apply();
        progress.SetProgressPosition(static_cast<int>(++done * 100 / static_cast<int>(staged.size())));
    }
    // Reached only when apply has returned for every record; an exception on the way skips these
    // commits.
    for (const auto &b : gathered) b->commit();
    return true;
}

void writePupilRow(const PupilImportParts &parts, const PupilToWrite &s, const std::string &schoolNumber) {
    if (!s.admitted) return;
    const core::TableComponent &interim = parts.dmImport.taInterim;
    core::TableComponent &pupils = parts.dmPupilData.taPupils;
    const bool found = seekPupil(pupils, s.id);
    // A leaver who is not in the pupil table is not added, while one already there still gets the
    // leaving date written below.
    if (!found && !s.dol.isBlank()) return;
    PendingRow r(pupils);
    if (!found) r.set(SP::PUPIL_ID, s.id);
    r.set(SP::UPN, text(interim, SI::UPN));
    r.set(SP::FORMER_UPN, text(interim, SI::FORMER_UPN));
    r.set(SP::SCHOOL_NUM, schoolNumber);
    r.set(SP::ADNO, text(interim, SI::ADNO));
    r.set(SP::SURNAME, text(interim, SI::SURNAME));
    r.set(SP::FORENAME, text(interim, SI::FORENAME));
    r.set(SP::SEX, text(interim, SI::SEX));
    r.set(SP::DOB, value(interim, SI::DOB).asDate());
    r.set(SP::DOA, s.doa);
    r.set(SP::DOL, s.dol);
    r.set(SP::LEA_NUM, parts.installation.LaNumber);
    // The value listed for the staged code is written, not the code itself; the first language
    // below is treated alike.
    r.set(SP::ETHNICITY, core::listValue(parts.lookups.EthnicityCodeMap, text(interim, SI::ETHNICITY)));
    r.set(SP::FIRST_LANG, core::listValue(parts.lookups.LanguageCodeMap, text(interim, SI::FIRST_LANG)));
    r.post(pupils, found);
}

// Reading the table and looking up a pupil both go through here, so the two branches must give the
// same key for the same id. Key 0 marks an empty place in the index and cannot stand for a pupil.
std::uint64_t EarlierYearRows::keyOf(double pupilId) {
    if (const std::optional<std::uint64_t> key = core::packedPupilKey(pupilId)) return *key;
    return core::packedKey(core::pupilKey(pupilId));
}

namespace {

// The index uses only the low bits of the result. Multiplying carries differences upwards, so the
// shift folds the high bits back down to where they count.
std::size_t spread(std::uint64_t key) {
    const std::uint64_t h = key * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

// Keeps the number of places a power of two, so a mask can replace the remainder, and at least
// twice the rows: 100 rows need 256 places. With half the places empty, every probe meets a gap
// and ends. The index never shrinks.
void EarlierYearRows::makeRoom(Year &year, std::size_t rows) {
    std::size_t places = 64;
    while (places < rows * 2) places *= 2;
    if (places <= year.keys.size()) return;
    std::vector<std::uint64_t> keys(places, 0);
    std::vector<Row> kept(places);
    const std::size_t mask = places - 1;
    for (std::size_t k = 0; k < year.keys.size(); ++k) {
        if (year.keys[k] == 0) continue;
        // The mask has changed, so each key is placed afresh. The names stay put, as a Row holds
        // only offsets into the text.
        std::size_t i = spread(year.keys[k]) & mask;
        while (keys[i] != 0) i = (i + 1) & mask;
        keys[i] = year.keys[k];
        kept[i] = year.rows[k];
    }
    year.keys = std::move(keys);
    year.rows = std::move(kept);
}

// Room is made first because growing moves the rows. The returned reference is good only until the
// next call for the same year, and a newly added row is for the caller to fill.
EarlierYearRows::Row &EarlierYearRows::place(Year &year, std::uint64_t key, bool &added) {
    makeRoom(year, year.used + 1);
    const std::size_t mask = year.keys.size() - 1;
    for (std::size_t i = spread(key) & mask;; i = (i + 1) & mask) {
        if (year.keys[i] == key) {
            added = false;
            return year.rows[i];
        }
        if (year.keys[i] == 0) {
            year.keys[i] = key;
            ++year.used;
            added = true;
            return year.rows[i];
        }
    }
}

const EarlierYearRows::Row *EarlierYearRows::rowOf(const Year &year, std::uint64_t key) {
    // An index without places has no usable mask, so it is answered before probing.
    if (year.keys.empty()) return nullptr;
    const std::size_t mask = year.keys.size() - 1;
    for (std::size_t i = spread(key) & mask;; i = (i + 1) & mask) {
        if (year.keys[i] == key) return &year.rows[i];
        if (year.keys[i] == 0) return nullptr;
    }
}

// The names are views into the year's text and become invalid when keep appends to it, so use or
// copy them before the next write is recorded.
EarlierYearRows::Found EarlierYearRows::found(const Year &year, const Row &row) {
    const std::string_view text(year.text);
    return {row.recno, text.substr(row.names, row.surnameLength),
            text.substr(row.names + row.surnameLength, row.forenameLength)};
}

EarlierYearRows::Row EarlierYearRows::keep(Year &year, std::uint32_t recno, std::string_view surname,
                                           std::string_view forename) {
    // The offset is taken before appending, and the forename follows the surname directly, so one
    // offset serves both. With 100 bytes held, "SMITH" starts at 100 and "ANN" at 105.
    Row row{recno, static_cast<std::uint32_t>(year.text.size()), static_cast<std::uint32_t>(surname.size()),
            static_cast<std::uint32_t>(forename.size())};
    year.text += surname;
    year.text += forename;
    return row;
}

std::optional<EarlierYearRows::Found> EarlierYearRows::find(core::TableComponent &t, int n, double pupilId) {
    if (years_.size() <= static_cast<std::size_t>(n)) years_.resize(static_cast<std::size_t>(n) + 1);
    Year &year = years_[static_cast<std::size_t>(n)];
    if (!year.read) {
        // The visible records in record order: among the rows of one pupil, the first is the one
        // the PUPIL_ID order puts first, and the one kept.
        const int idAt = placeOf(t, SY::PUPIL_ID), surnameAt = placeOf(t, SY::SURNAME),
                  forenameAt = placeOf(t, SY::FORENAME);
        // The names straight from the record's bytes when they are stored as text (always, in a
        // file the program made).
        const bool bytes = t.schema().field(surnameAt).type == dbf::FieldType::Character &&
                           t.schema().field(forenameAt).type == dbf::FieldType::Character;
        const std::uint32_t records = t.recordCount();
        // Room for all records at once avoids repeated rebuilding during the read.
        makeRoom(year, records);
        year.text.reserve(static_cast<std::size_t>(records) * 24);
        t.setOrder("");
        t.setSequential(true);
        try {
            for (bool on = t.first(); on; on = t.next()) {
                bool first = false;
                Row &row = place(year, keyOf(t.field(idAt).asNumber()), first);
                // The pupil already has a row from a lower record number, and that one stays.
                if (!first) continue;
                if (bytes)
                    row = keep(year, t.recno(), trimmedBytes(t, surnameAt), trimmedBytes(t, forenameAt));
                else
                    row = keep(year, t.recno(), text(t, SY::SURNAME), text(t, SY::FORENAME));
            }
        } catch (...) {
            t.setSequential(false);
            throw;
        }
        t.setSequential(false);
        // Set only after a complete pass, so a read broken off by an exception is done again on
        // the next call.
        year.read = true;
    }
    const Row *row = rowOf(year, keyOf(pupilId));
    if (!row) return std::nullopt;
    return found(year, *row);
}

void EarlierYearRows::written(int n, double pupilId, std::uint32_t recno, const std::string &surname,
                              const std::string &forename) {
    // at throws when the year has no slot yet, so find has to be called for a year before its
    // writes are recorded.
    Year &year = years_.at(static_cast<std::size_t>(n));
    const Row row = keep(year, recno, surname, forename);
    // A row written over keeps its place; a new one is the pupil's first only without another.
    bool first = false;
    Row &held = place(year, keyOf(pupilId), first);
    if (first || held.recno == recno) held = row;
}

void writeEarlierYearNames(const PupilImportParts &parts, const PupilToWrite &s, int earlier, EarlierYearRows *rows) {
    const core::TableComponent &interim = parts.dmImport.taInterim;
    const std::string surname = text(interim, SI::SURNAME), forename = text(interim, SI::FORENAME);
    for (int n = 1; n <= earlier; ++n) {
        core::TableComponent &t = parts.dmPupilData.taMinus(n);
        // The years are taken as an unbroken run: the first table that is not open ends the walk.
        if (!t.isOpen()) break;
        std::optional<std::uint32_t> row;
        bool same = false;
        if (rows) {
            if (const auto f = rows->find(t, n, s.id)) {
                row = f->recno;
                // Compared at once, while the views from find still hold; recording a write would
                // make them invalid.
                same = f->surname == surname && f->forename == forename;
            }
        } else if (seekPupil(t, s.id)) {
            row = t.recno();
            same = text(t, SY::SURNAME) == surname && text(t, SY::FORENAME) == forename;
        }
        if (row) {
            if (same) continue;
            // Needed only with the index, which gives a record number without moving the table;
            // seekPupil has already moved it.
            if (rows) t.goTo(*row);
            t.edit();
            core::EditGuard unfinished(t);
            core::CursorRecord r(t);
            r.set(SY::SURNAME, surname);
            r.set(SY::FORENAME, forename);
            t.post();
            // The names are read back from the table, so the index holds them as stored and later
            // comparisons match what is on disk.
            if (rows) rows->written(n, s.id, *row, text(t, SY::SURNAME), text(t, SY::FORENAME));
            continue;
        }
        // Only pupils on roll get new rows, and only back to a year group of -2: year group 1 gets
        // rows for n up to 3, and n = 4 gives -3 and stops. Older years would only be lower, so
        // the walk ends here.
        if (!s.onRoll || s.yearGroup - n < -2) break;
        t.append();
        core::EditGuard unfinished(t);
        core::CursorRecord r(t);
        r.set(SY::PUPIL_ID, s.id);
        r.set(SY::SURNAME, surname);
        r.set(SY::FORENAME, forename);
        t.post();
        if (rows) rows->written(n, s.id, t.recno(), text(t, SY::SURNAME), text(t, SY::FORENAME));
    }
}

}  // namespace tarlo::imports::pupils
