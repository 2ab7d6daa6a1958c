#pragma once
// The school pupil import: one run creates, refreshes or rolls forward the pupil list from a
// source file. The run holds the system lock, checks the data's integrity before and after, and
// composes the shared import path (ImportRunner): the source's reader stages the file in
// INTERIM.DBF, the load step filters and validates it, the UPN matching shows every doubtful
// match and asks before anything is written, a restore point is made, and the update writes
// Pupils.dbf and the year tables; a failed update puts the restore point back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/audit/ImportLog.h"
#include "core/dbf/Value.h"
#include "core/ui/UserInterface.h"
#include "import/common/Importer.h"
#include "core/base/DayNumber.h"
#include "core/maintenance/BulkWriteSteps.h"
#include "core/tables/TableUtilities.h"
#include "import/pupils/PupilImportParts.h"
#include "import/pupils/PupilImportSource.h"

namespace tarlo::core {
class TdmImport;
class TdmSettings;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::validation {
class MatchServices;
class ValidationDataSet;
}

namespace tarlo::imports::pupils {

// The data areas a pupil import checks before and after it writes: audit, pupil data, import (134).
inline constexpr core::TDataAreas kPupilImportCheckedAreas = core::daAudit | core::daPupilData | core::daImport;

// Validation of a data set in a mode ("PreInterimData", "InterimData"); false after the error
// list refused it. `run` is the import's run, whose source texts the captions name; null while
// the file is only being read.
using ValidatePupils =
    std::function<bool(validation::ValidationDataSet &data, std::string_view mode, const core::ImportRun *run)>;

// One run's state, from the source and mode to what the stages found.
struct PupilImportRun {
    const PupilImportSource *source = nullptr;
    PupilImportMode mode = PupilImportMode::Refresh;
    dbf::Date today;
    bool ncYearXUsed = false;  // a staged pupil came with NC year "X"
};

// The reader of the run's source; null for a source whose reader this program does not have.
std::unique_ptr<Importer> makePupilReader(const PupilImportParts &parts, ui::UserInterface &ui,
                                          const PupilImportRun &run, const ValidatePupils &validate,
                                          const std::string &mappingFolder = {}, const std::string &simsFolder = {});

// INTERIM.DBF emptied before the reader (false after its message).
bool prepareInterim(core::TdmImport &dmImport, ui::UserInterface &ui);
// Closes the staging table after a run and gives up its exclusive use. Staging is rebuilt by every
// run and read by nothing after it, so a close that cannot flush (a full disk) is let pass.
void releaseInterim(core::TdmImport &dmImport);
// The load step after the reader: NC year "X", the filters, then "InterimData" validation, told
// the source through `importRun`; false when nothing is left or the validation refused.
bool finishInterimLoad(const PupilImportParts &parts, ui::UserInterface &ui, PupilImportRun &run,
                       core::ImportRun &importRun, const ValidatePupils &validate);

struct MatchUpnShown;
struct PupilMatchServices;
struct PupilImportFollowUps;

// What the import asks of the rest of the program.
struct PupilImportServices {
    // The main window's exclusive-use question; only Yes goes on.
    std::function<bool()> confirmExclusiveUse;
    // Whether an update check is due for a last check on that day (blank: never), and the
    // update action that runs one.
    std::function<bool(dbf::Date lastUpdate, dbf::Date today)> updateCheckDue;
    std::function<void()> checkForUpdates;
    // The main window's pupil data state (0 to 3) and its menus.
    std::function<int()> pupilDataState;
    std::function<void()> configureMainMenus;
    core::DayClock clock = core::localDayNumberNow;
    ValidatePupils validate;
    // The restore point of the pupil data, its putting back, and a test's failure before a record.
    core::BulkWriteSteps bulk;
    // Previews a named report: "BasicRep" with the source kind.
    std::function<void(std::string_view report, std::string_view parameter)> previewReport;
    // Previews the UPN matching report of the pupils the matching shows (import/pupils/MatchedPupils.h).
    std::function<void(std::string_view report, const MatchUpnShown &shown)> previewMatchReport;
    validation::MatchServices *confirmMatches = nullptr;
    std::function<void(std::string_view kind, std::string_view report)> showReportSelection;
    std::function<void()> selectForAssessment;
    std::uint64_t importLimitMb = 64;
    // Where the XML readers' mapping files lie (the program's folder).
    std::string mappingFolder;
    // The user's configuration folder (a SIMS.INI there names the SIMS .net folder), and the
    // import folder dialog in its SIMS mode: the folder chosen, nothing when cancelled.
    std::string configFolder;
    std::function<std::optional<std::string>(const std::string &fileName)> chooseSimsFolder;
};

// An update check that is due is offered first; false when the user stops there.
bool updateCheckAnswered(core::TdmSettings &dmSettings, ui::UserInterface &ui, const PupilImportServices &s,
                         dbf::Date today);
dbf::Date lastUpdateCheck(core::TdmSettings &dmSettings);

// The menus follow the pupil tables and the progress window of a run goes, whatever happened.
class InnerCleanUp {
public:
    InnerCleanUp(ui::Progress &progress, ui::ProgressHandle handle, const std::function<void()> &menus)
        : progress_(progress), handle_(handle), menus_(menus) {}
    ~InnerCleanUp() {
        try {
            if (menus_) menus_();
        } catch (...) {
        }
        progress_.HideProgress(handle_);
    }
    InnerCleanUp(const InnerCleanUp &) = delete;
    InnerCleanUp &operator=(const InnerCleanUp &) = delete;

private:
    ui::Progress &progress_;
    ui::ProgressHandle handle_;
    const std::function<void()> &menus_;
};


// The question before a pupil import: has the file been prepared for the academic year as the
// guidance note `guidance` (its caption) describes? No tells the user the note will be shown,
// calls `showGuidance` and ends there. True on Yes.
bool confirmPreparedPupilFile(ui::UserInterface &ui, std::string_view sourceKind, const std::string &yearLabel,
                              const std::string &guidance, const std::function<void()> &showGuidance);

// The one entry of the school pupil import, for a source kind ("CSVData"); tells the user every
// outcome. True when the pupil data was updated.
bool ImportPupilData(const PupilImportParts &parts, ui::UserInterface &ui, std::string_view sourceKind,
                     const PupilImportServices &services);

}  // namespace tarlo::imports::pupils
