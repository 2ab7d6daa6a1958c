#pragma once
// The SIMS .net pupil export ("TARLO Pupil Data <year>.xml"): found in the SIMS .net folder that
// SIMS.INI names, or in a folder the user picks; read through the mapping file "SimsData.xtr"
// (one record per pupil and need); admitted pupils staged once each in INTERIM.DBF with their
// first three needs by rank, old need codes mapped to the year's.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audit/ImportLog.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/Value.h"
#include "import/common/Importer.h"
#include "import/pupils/PupilImportSource.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::validation {
class ValidationDataSet;
}

namespace tarlo::imports::pupils {

std::string simsExportFileName(const std::string &currentYear);    // "TARLO Pupil Data 2011.xml"
std::string simsExportReportName(const std::string &currentYear);  // "TARLO Pupil Data 2011"

// The SIMS .net folder: [Setup] SIMSDotNetDirectory of SIMS.INI in the program folder, else in the
// user's configuration folder; empty when neither names one.
std::string simsDotNetFolder(const std::string &programFolder, const std::string &configFolder);

// The staged NC year of the export's NcYearActual: "7" "Y07", "11" "Y11"; "0", "15A" "N/A".
std::string simsNcYear(std::string_view ncYear);
// The staged SEN status of the export's SENStatus text.
std::string simsSenStatus(std::string_view senStatus);

// Finds the export file: in the SIMS .net folder when there is one (a missing file is told), else
// after the user's OK in a folder the user picks. The path, or nothing after a message or cancel.
std::optional<std::string> locateSimsExport(ui::UserInterface &ui, const std::string &simsFolder,
                                            const std::string &currentYear, int modeHelp,
                                            const std::function<std::optional<std::string>()> &chooseFolder);

struct SimsPupilReading {
    core::TableComponent *interim = nullptr;  // INTERIM.DBF, open and exclusive
    std::string mappingFolder;                // where "SimsData.xtr" lies
    std::string simsFolder;                   // the SIMS .net folder, empty when unknown
    std::string schoolNumber, currentYear;
    int auditMethodId = 0;  // of "AUD_PupilsSIMS"
    const core::NcYearTable *ncYears = nullptr;
    const std::vector<std::string> *ncYearComboItems = nullptr;
    const std::vector<std::string> *needCodes = nullptr;
    const std::vector<std::string> *legacyNeedCodeMap = nullptr;
    std::function<bool(validation::ValidationDataSet &rows)> validateRows;  // "PreInterimData"
    dbf::Date today;
};

class SimsPupilImporter : public Importer {
public:
    SimsPupilImporter(ui::UserInterface &ui, SimsPupilReading reading, PupilImportMode mode);
    const ImportFormat &format() const override { return format_; }
    std::optional<ImportLogKind> logKind() const override;
    const EarlierImportTexts *refreshQuestion() const override;
    void read(ImportRunState &run) override;

private:
    [[noreturn]] void abort(const std::string &text, int help);

    ui::UserInterface &ui_;
    SimsPupilReading reading_;
    PupilImportMode mode_;
    ImportFormat format_;
    EarlierImportTexts refreshQuestion_;
};

}  // namespace tarlo::imports::pupils
