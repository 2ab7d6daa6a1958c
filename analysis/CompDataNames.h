#pragma once
// The name a report, an export or a pupil list shows for a row of CompData.dbf (or of a table
// copied from it, as SpreadData.dbf is). The row's FULLNAME is
// "SURNAME, FORENAME" cut to the field's 50 characters, and it sorts the rows as it stands; but a
// surname and forename may take 72 characters together, so the name shown is read whole from the
// pupil's own record of the current-year table (the row's RECNO), when that record's name, cut as
// the analysis cuts it, is the row's FULLNAME. Otherwise (no year table, a record since removed or
// renamed, a table being edited) the row's own FULLNAME is shown.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::analysis {

// Where the whole names are read: the current-year table the analysis read (null: nowhere), and
// whether a name is the surname alone (a Vorn module), as the analysis made them.
struct CompDataNameSource {
    core::TableComponent *currentYear = nullptr;
    bool surnameOnly = false;
};

class CompDataNames {
public:
    // The year table's records are read in its sequential mode, which moves neither the tables
    // that follow it nor the windows that show it; it is put back on its record, and out of that
    // mode, when this object goes. Without a table every row shows its FULLNAME.
    explicit CompDataNames(CompDataNameSource source = {});
    ~CompDataNames();
    CompDataNames(const CompDataNames &) = delete;
    CompDataNames &operator=(const CompDataNames &) = delete;

    // The name of the pupil of the row `compData` stands on, without surrounding blanks.
    std::string of(const dbf::Cursor &compData);
    // The same from the row's FULLNAME and RECNO as a caller read them.
    std::string of(std::string_view fullName, double recnoField);

private:
    // The year table's name of the record; empty when it cannot be read.
    std::string wholeName(std::uint32_t recno);

    core::TableComponent *year_;
    bool surnameOnly_;
    bool moved_ = false;
    std::uint32_t keptRecord_ = 0;
    struct Whole {
        std::string name;  // empty when it cannot be read
        std::string cut;   // the name cut as the analysis cuts it, without surrounding blanks
    };
    std::unordered_map<std::uint32_t, Whole> read_;  // by RECNO
};

}  // namespace tarlo::analysis
