#pragma once
// What the record updates of the school's and the LA's pupil imports share: a staged pupil as
// the update reads it, the numbering of the new pupils, the walk over the staged pupils with its
// progress, the Pupils.dbf row and the names carried into the earlier years. Each import writes
// its own current-year row.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::pupils {

class PupilUpdateTables;
struct PupilImportParts;

// The staged pupil INTERIM.DBF's cursor stands on, as the update writes it.
struct PupilToWrite {
    double id = 0;
    int status = 0;
    dbf::Date doa, dol;
    int yearGroup = 0;
    bool admitted = false;  // admitted on or before today
    bool onRoll = false;    // admitted and not left
};
PupilToWrite readPupilToWrite(const dbf::Cursor &interim, const dbf::Date &today);

struct StagedPupilWalk {
    // The numbered pupils are written in name order; otherwise in the order they were staged.
    bool nameOrder = true;
    // The posts to Pupils.dbf and the year tables are gathered and written together when the
    // walk ends (the tables are held exclusively under the import's restore point): a failure to
    // write them fails the walk.
    bool gatherWrites = false;
    // Called before each staged pupil with its number in the walk (tests make the write fail).
    std::function<void(int)> beforeRecord;
};

// Numbers the new pupils on roll (no number, matched to nobody, no leaving date) in name order
// from the pupil counter, then calls `apply` with each numbered staged pupil current, showing the
// progress of both. False when the counter could not be taken (the user was told); errors of the
// data engine pass on.
bool walkStagedPupils(const PupilImportParts &parts, ui::UserInterface &ui, const PupilUpdateTables &tables,
                      const StagedPupilWalk &how, const std::function<void()> &apply);

// Pupils.dbf's row of an admitted pupil, added only for a pupil on roll, with the staged
// details, the LA's number and `schoolNumber`; ethnicity and language codes the maps do not list
// are left blank.
void writePupilRow(const PupilImportParts &parts, const PupilToWrite &pupil, const std::string &schoolNumber);

// The earlier years' rows of an update that alone writes them: each table's pupil numbers and
// names read in one pass over its records when first needed, rather than sought pupil by pupil.
class EarlierYearRows {
public:
    struct Found {
        std::uint32_t recno = 0;
        std::string_view surname, forename;
    };
    // The row a seek in PUPIL_ID order finds in earlier year `n` (its lowest visible record).
    std::optional<Found> find(core::TableComponent &year, int n, double pupilId);
    // After a row was written: its names as they now are, or a new row.
    void written(int n, double pupilId, std::uint32_t recno, const std::string &surname, const std::string &forename);

private:
    struct Row {
        std::uint32_t recno = 0;
        std::uint32_t names = 0;  // where the surname and then the forename start in the year's text
        std::uint32_t surnameLength = 0, forenameLength = 0;
    };
    // The rows of one earlier year by the pupil key's eight bytes (never all zero: the key is
    // printable text), in a table of open places: the pupil's first row, or the one this update added.
    struct Year {
        bool read = false;
        std::vector<std::uint64_t> keys;  // 0: a free place
        std::vector<Row> rows;            // beside their keys
        std::size_t used = 0;
        std::string text;
    };
    static std::uint64_t keyOf(double pupilId);
    static Found found(const Year &year, const Row &row);
    static Row keep(Year &year, std::uint32_t recno, std::string_view surname, std::string_view forename);
    // The place of `key`, taken for it when it has none (`added` then).
    static Row &place(Year &year, std::uint64_t key, bool &added);
    static const Row *rowOf(const Year &year, std::uint64_t key);
    static void makeRoom(Year &year, std::size_t rows);
    std::vector<Year> years_;
};

// The staged names carried into the earlier years' rows the pupil has (the first `earlier`
// year tables); a pupil on roll gets rows back to two years before reception. With `rows`, the
// rows are found through it (and it is kept up to date); else each is sought.
void writeEarlierYearNames(const PupilImportParts &parts, const PupilToWrite &pupil, int earlier,
                           EarlierYearRows *rows = nullptr);

}  // namespace tarlo::imports::pupils
