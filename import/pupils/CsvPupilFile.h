#pragma once
// The school's own CSV pupil file: a fixed header (the fields of InterimCSV.dbf in order, the last
// four only at a virtual school), then one pupil a line. The file is staged by position into
// InterimCSV.dbf, validated there, and each row is checked and copied into INTERIM.DBF, the
// staging table every pupil import shares; the first bad row stops the import with its message.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/audit/ImportLog.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/Value.h"
#include "import/common/Importer.h"
#include "import/pupils/CsvPupilColumns.h"
#include "import/pupils/PupilImportSource.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class Progress;
class UserInterface;
}

namespace tarlo::imports::pupils {

// Empty when the header line names the columns in order (letter case aside); otherwise the
// message for the user. `file` is the path shown in the message.
std::string CheckCsvHeaderRow(std::string_view headerLine, std::string_view file, bool virtualSchool);
// The same check of the LA's file against InterimCSVLA.dbf.
std::string CheckCsvColumnStructure(std::string_view headerLine, std::string_view file);

// The file's NCYEAR as the staging table keeps it: "E1", "E2", "N1", "N2", "R" and "X" as they
// are, "1" to "14" as "Y01" to "Y14", anything else "N/A".
std::string stagedNcYear(std::string_view ncYear);

// One pupil as the reader stages it in INTERIM.DBF.
struct StagedPupil {
    std::string schoolNumber;  // the LA's file gives each pupil's school
    std::string upn, formerUpn, surname, forename, adno, sex;
    dbf::Date dob, doa, dol;
    std::string ncYear;
    std::optional<int> yearGroup;
    bool fsm = false, inCare = false;
    std::string ethnicity, firstLang, senStatus, className;
    std::string need1, need2, need3;
    std::string learnDiff, otherNeed1, otherNeed2, provision;  // a virtual school's
};

struct CsvRowRules {
    bool virtualSchool = false;  // the needs and provision columns are read (a virtual school's or the LA's file)
    std::vector<std::string> provisions;
    // What the provision message says is expected; empty: the accepted values joined by "/".
    std::string provisionsExpected;
    bool schoolColumn = false;  // each row names its school (the LA's file)
    const core::NcYearTable *ncYears = nullptr;
    const std::vector<std::string> *ncYearComboItems = nullptr;  // NC_YEAR <TAB> YEAR
    // The year group of each staged NC year met so far in the file, found in the lists once.
    mutable std::map<std::string, std::optional<int>, std::less<>> yearGroups;
};

// A row of InterimCSV.dbf, each column's text (right-trimmed) by name, checked and converted;
// the message for the user when a value is not allowed.
std::variant<StagedPupil, std::string> csvPupilRow(const std::function<std::string(std::string_view)> &column,
                                                   const CsvRowRules &rules);

// Throws ImportError naming the pupil when one of its texts is wider than its INTERIM.DBF (open)
// field: a fault of the file, said before anything is staged, never cut.
void requireStagedPupilFits(const core::TableComponent &interim, const StagedPupil &pupil);

// What every pupil format's reading ends with: its pupils, read and checked whole, appended to
// INTERIM.DBF (open) in their order and counted as staged, the bar following.
void stagePupils(core::TableComponent &interim, const std::vector<StagedPupil> &pupils, std::string_view schoolNumber,
                 ImportRunState &run, ui::Progress &progress);

// The year group of a staged NC year that the NC year list holds ("Y05" 5); none for another.
std::optional<int> stagedYearGroup(const std::string &ncYear, const core::NcYearTable *ncYears,
                                   const std::vector<std::string> *ncYearComboItems);

// What the CSV reader uses of the program.
struct CsvPupilReading {
    // The LA's file (InterimCSVLA.dbf, a school number on every row, the repeat and refresh
    // questions in every run) instead of the school's.
    bool laModule = false;
    int helpContext = 0;  // of the LA's row and header messages
    core::TableComponent *interimCsv = nullptr;  // InterimCSV.dbf, or InterimCSVLA.dbf
    core::TableComponent *interim = nullptr;     // INTERIM.DBF, open and exclusive
    std::string schoolNumber, schoolType, currentYear;
    bool virtualSchool = false;
    int auditMethodId = 0;  // of "AUD_PupilsCSV"
    const core::NcYearTable *ncYears = nullptr;
    const std::vector<std::string> *ncYearComboItems = nullptr;
    // "PreInterimData" over InterimCSV.dbf (open), which holds `rows` records; false after the
    // error list was shown.
    std::function<bool(std::uint32_t rows)> validateCsv;
    dbf::Date today;
};

// The reader: its file dialog's words, check() reads the header of the chosen file, its refresh
// question's words, and read() stages the file into INTERIM.DBF. A row or header message is shown
// here and ends the import (ImportCancelled); a file that cannot be read is an ImportError.
class CsvPupilImporter : public Importer {
public:
    CsvPupilImporter(ui::UserInterface &ui, CsvPupilReading reading, PupilImportMode mode);
    const ImportFormat &format() const override { return format_; }
    void check(ImportRunState &run) override;
    std::optional<ImportLogKind> logKind() const override;
    const EarlierImportTexts *refreshQuestion() const override;
    void read(ImportRunState &run) override;

private:
    ui::UserInterface &ui_;
    CsvPupilReading reading_;
    PupilImportMode mode_;
    ImportFormat format_;
    EarlierImportTexts refreshQuestion_;
    std::optional<TextInMemory> text_;  // the checked file's text, read next
};

}  // namespace tarlo::imports::pupils
