#pragma once
// The application context: every program-wide variable and the nine data modules, created once
// by each program and once per test. Nothing here opens a table. The variables are held by group,
// so that a routine can be given the one group it reads (`const YearGlobals &`) instead of the
// whole context; state of one edit or one import lives with that operation, not here.

#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/PupilSelection.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmLck.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/modules/TdmSettings.h"
#include "core/modules/TdmTemporary.h"

namespace tarlo::core {

class AppContext {
public:
    // `appDirectory` is the program folder and `iniDirectory` the folder of TARLO.INI (empty: the
    // program folder), both without a trailing "/".
    explicit AppContext(std::string appDirectory = programDirectory(), std::string iniDirectory = {});
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    // The folder of the running program's file.
    static std::string programDirectory();

    DataFolders folders;
    InstallationFlags installation;
    YearGlobals years;
    CurrentUser user;
    ComputerGlobals computer;
    AuditGlobals audit;
    AspectVocabulary aspects;
    TargetFlags targets;
    BackupTypeGlobals backupTypes;
    LockAndArchiveFlags flags;
    SettingsGlobals settings;
    AnalysisSettings analysis;
    LookupLists lookups;
    // The pupils last chosen in the pupil browser.
    PupilSelection pupilSelection;

    // TARLO.INI [TARLO] "Table Password"; every table of every module opens with it.
    const std::string &tablePassword() const { return tablePassword_; }
    void setTablePassword(std::string password);
    // TARLO.INI [TARLO] "Archive Password": the key of encrypted archives (guest data and returns).
    std::string archivePassword{kDefaultArchivePassword};

    // Class names of the modules in the order they were created.
    const std::vector<std::string_view> &moduleCreationOrder() const { return moduleCreationOrder_; }
    // The modules in creation order.
    std::vector<DataModule *> dataModules();

private:
    // What the modules read of the context; they know none of the rest.
    ModuleEnvironment moduleEnvironment() {
        return {installation, years, lookups, tablePassword_, moduleCreationOrder_};
    }

    std::string tablePassword_{kDefaultTablePassword};
    std::vector<std::string_view> moduleCreationOrder_;

public:
    // In creation order; declared after everything a module reads while it is made.
    TdmLookup dmLookup{moduleEnvironment()};
    TdmSettings dmSettings{moduleEnvironment()};
    TdmImport dmImport{moduleEnvironment()};
    TdmPupilData dmPupilData{moduleEnvironment()};
    TdmComparative dmComparative{moduleEnvironment()};
    TdmAudit dmAudit{moduleEnvironment()};
    TdmTemporary dmTemporary{moduleEnvironment()};
    TdmLck dmLck{moduleEnvironment()};
    TdmSchoolDataReturns dmSchoolDataReturns{moduleEnvironment()};
};

}  // namespace tarlo::core
