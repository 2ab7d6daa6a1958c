#pragma once
// The diagnostics window's logic, without Qt: what an installation is (version, type, folders,
// information system, external source), the three settings tables field by field, the import log
// with its filter and detail, and the configuration files for the support team. It reads tables
// only. The same logic serves the main program (System | Diagnostics) and the Diagnostics
// program; each host gives it the narrow services below.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/base/Year.h"

namespace tarlo::core {
class MailComposer;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::diagnostics {

inline constexpr int kDiagnosticsHelpContext = 4820;

// What the window needs of the program that shows it.
class DiagnosticsHost {
public:
    virtual ~DiagnosticsHost() = default;
    // Reads TARLO.INI and sets the data folders (folders()); false with the reason.
    virtual bool readDataDirectory(std::string &message) = 0;
    virtual const core::DataFolders &folders() const = 0;
    virtual std::string tablePassword() const = 0;
    // The oldest academic year with data (the main program's LowestYear; the Diagnostics program
    // works it out the same way); the empty year when unknown.
    virtual core::Year lowestYear() const = 0;
    // The effective year the host works in; the empty year when it has none (the Diagnostics
    // program, which then takes the system settings' year).
    virtual core::Year effectiveYear() const = 0;
    // The version of the program in the application folder, empty when it has none.
    virtual std::string programVersion() const = 0;
    // Ends the host after a data folder that cannot be read.
    virtual void terminate() = 0;
};

struct FilterEntry {
    std::string display;
    std::string value;  // empty for "All"
};

struct ImportDetail {
    std::string importType, methodType, user, computer, importDate, fileName, filePath, fileDateStamp;
};

struct InformationPage {
    std::string programTitle;  // "TARLO 2011"
    std::string versionLabel;  // "Build 1.2.3.4", with the module prefix
    std::string installationType, applicationLocation, dataLocation;
    std::string previousInstall;  // its group is hidden when empty
    bool showMisLines = true;     // hidden on an LA module
    std::string misType, externalSource;
    std::string schoolName;  // not looked up on an LA module
    std::string supportHeading1, supportText1, supportHeading2, supportText2;
    bool showSecondSupport = false;
};

enum class SettingsTable { System, Site, Local };
enum class ConfigurationFile { Users, System, Local, Site };

class Diagnostics {
public:
    Diagnostics(DiagnosticsHost &host, ui::UserInterface &ui, core::MailComposer &mail);

    // `FormCreate`: false after a data folder that cannot be read (the user was told and the host
    // asked to end).
    bool FormCreate();

    const InformationPage &information() const { return info_; }
    // Field name and value of each field of the table's one record, in field order.
    const std::vector<std::pair<std::string, std::string>> &settings(SettingsTable t) const;

    const std::vector<FilterEntry> &typeList() const { return types_; }
    const std::vector<FilterEntry> &yearList() const { return years_; }
    const std::vector<FilterEntry> &methodList() const { return methods_; }

    // ---- import log: header row (field names), then a row per record, at least one row
    const std::vector<std::string> &logColumns() const { return columns_; }
    const std::vector<std::vector<std::string>> &logRows() const { return rows_; }
    // `ImportLogFilterChange`: the list positions (0 = "All").
    void setFilter(int typeIndex, int methodIndex, int yearIndex);
    // `btnResetImportLogFiltersClick`.
    void resetFilter();
    const std::string &filterExpression() const { return filter_; }
    int typeIndex() const { return typeIndex_; }
    int methodIndex() const { return methodIndex_; }
    int yearIndex() const { return yearIndex_; }
    // `sgImportLogClick`: the detail of a data row (from 0); empty values for none.
    ImportDetail detail(int row) const;

    // `btnLocateDBFClick`: the folder to list and the one file to show in it. The user file is
    // never shown itself: a copy without its password fields is written into Support.
    struct Located {
        std::string folder;
        std::string fileName;
    };
    std::optional<Located> locate(ConfigurationFile which);
    const std::optional<Located> &located() const { return located_; }
    // `btnLaunchUserDBFEmail_oldClick`: an e-mail to the support team with the located file.
    void emailRequest();

    // The user file copy for the support team: every field but the passwords, plain DBF.
    static std::string redactedUsersName() { return "Users.dbf"; }

private:
    void loadSettings();
    void loadInstallation();
    void loadFilterLists();
    void fillImportLog();
    std::string path(const char *folder, const char *file) const;
    std::string supportFolder() const;

    DiagnosticsHost &host_;
    ui::UserInterface &ui_;
    core::MailComposer &mail_;
    InformationPage info_;
    std::map<SettingsTable, std::vector<std::pair<std::string, std::string>>> settings_;
    std::vector<FilterEntry> types_, years_, methods_;
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    bool hasData_ = false;
    std::string filter_;
    int typeIndex_ = 0, methodIndex_ = 0, yearIndex_ = 0;
    std::string schoolNumber_;
    std::optional<Located> located_;
    core::Year effectiveYear_;
};

// The version of the main program in an application folder as "2.6.0.0"; "Not identified" when
// it has none; empty when the folder holds no main program.
std::string installedProgramVersion(const std::string &appDirectory);

// The filter of the import log for a method id, type code and year (each empty for all).
std::string importLogFilter(const std::string &methodId, const std::string &typeCode, const std::string &year);

}  // namespace tarlo::diagnostics
