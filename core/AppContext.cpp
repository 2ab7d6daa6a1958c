/*
 * Settles the program folder and the TARLO.INI folder, and passes a changed table password on to
 * each module in dataModules.
 */
#include "core/AppContext.h"

#include <filesystem>

namespace tarlo::core {

AppContext::AppContext(std::string appDirectory, std::string iniDirectory) {
    // Must come before the next line, which moves appDirectory away.
    folders.IniDirectory = iniDirectory.empty() ? appDirectory : std::move(iniDirectory);
    folders.AppDirectory = std::move(appDirectory);
}

std::string AppContext::programDirectory() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Where the link cannot be read, the current directory stands in.
    return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}

void AppContext::setTablePassword(std::string password) {
    tablePassword_ = std::move(password);
    for (DataModule *m : dataModules()) m->setTablePassword(tablePassword_);
}

std::vector<DataModule *> AppContext::dataModules() {
    return {&dmLookup, &dmSettings,  &dmImport, &dmPupilData,        &dmComparative,
            &dmAudit,  &dmTemporary, &dmLck,    &dmSchoolDataReturns};
}

}  // namespace tarlo::core
