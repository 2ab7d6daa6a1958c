#pragma once
// The school's Common Transfer File of pupils (CTF, XML from its MIS): the file must be named for
// the school and carry a CTF version and every pupil's history at this school; each pupil is
// staged in INTERIM.DBF from the latest entry at this school, the current SEN provision, the
// current needs by rank and the current free-school-meals entry. The XML is read through the
// mapping files "CtfVersion.xtr" and "CtfPupilData.xtr" of the program folder; nothing is staged
// until the whole file has been read and checked.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audit/ImportLog.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/Value.h"
#include "import/common/Importer.h"
#include "import/common/XmlRecordSets.h"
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

// The file's name (without folder) begins with the school's DfE number, letter case counting.
bool ctfFileNamedForSchool(std::string_view path, std::string_view schoolNumber);

// Empty when the document's outermost element is <CTfile> (any namespace); else the message.
std::string ctfRootFault(const std::string &root, const std::string &path);
// Empty when the version reads "<major>.<minor>" with a major number above 0; else the message.
std::string ctfVersionFault(const std::string &version, const std::string &path);
int ctfMajorVersion(const std::string &version);

// The refusal when fewer pupils than the file holds have a history at this school; empty when
// every pupil has one. `withHistory` is H, `pupils` the pupils in the file.
std::string ctfSchoolHistoryFault(std::size_t withHistory, std::size_t pupils, const std::string &version,
                                  const std::string &path);

// One need row of a pupil (its dates already filtered to today).
struct CtfNeedRow {
    std::string rank, type, start, end;
};
// Up to three census needs from the current need rows: by rank, the most recent need of each
// rank, legacy codes mapped ("BESD" to "SEMH"), each need once.
std::vector<std::string> ctfCensusNeeds(std::vector<CtfNeedRow> rows, const std::vector<std::string> &needCodes,
                                        const std::vector<std::string> &legacyNeedCodeMap);

// What the CTF reader uses of the program.
struct CtfPupilReading {
    core::TableComponent *interim = nullptr;  // INTERIM.DBF, open and exclusive
    std::string mappingFolder;                // where "CtfVersion.xtr" and "CtfPupilData.xtr" lie
    std::string schoolNumber, currentYear;
    int auditMethodId = 0;  // of "AUD_PupilsCTF"
    const core::NcYearTable *ncYears = nullptr;
    const std::vector<std::string> *ncYearComboItems = nullptr;
    const std::vector<std::string> *needCodes = nullptr;
    const std::vector<std::string> *legacyNeedCodeMap = nullptr;  // "BESD=SEMH"
    // The records of the current year table (a refresh must hold at least as many pupils).
    std::function<std::size_t()> currentYearRecords;
    // "PreInterimData" over the file's pupils; false after the error list was shown.
    std::function<bool(validation::ValidationDataSet &pupils)> validatePupils;
    dbf::Date today;
};

class CtfPupilImporter : public Importer {
public:
    CtfPupilImporter(ui::UserInterface &ui, CtfPupilReading reading, PupilImportMode mode);
    const ImportFormat &format() const override { return format_; }
    // The file must be named for the school.
    void check(ImportRunState &run) override;
    std::optional<ImportLogKind> logKind() const override;
    const EarlierImportTexts *refreshQuestion() const override;
    void read(ImportRunState &run) override;

private:
    // The steps of read(): each shows its own refusal or question and ends the import on it.
    // The file's CTF version, after its outermost element and the version's form are checked.
    std::string readVersion(ImportRunState &run);
    // A refresh from fewer pupils than the year holds is asked about first.
    void askIfFewerThanHeld(std::size_t pupils);
    // A file with no current SEN provision or no current needs at all is asked about.
    void askAboutMissingSen(const std::string &path, bool anyProvision, bool anyNeeds);
    // Shows the message with the Aborting caption, then ends the import.
    [[noreturn]] void abort(const std::string &text, int help);

    ui::UserInterface &ui_;
    CtfPupilReading reading_;
    PupilImportMode mode_;
    ImportFormat format_;
    EarlierImportTexts refreshQuestion_;
};

}  // namespace tarlo::imports::pupils
