#pragma once
// What a demo tree is made of: the installation type and its identity, the effective year, the
// size of the population and the table password.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"

namespace tarlo::mkdemo {

enum class InstallType { School, Classroom, Guest, La, Vorn };

// A pupil's names as --names gives them.
struct DemoName {
    std::string surname, forename;
    bool operator==(const DemoName &) const = default;
};
// The widest surname and forename the pupil tables hold, in characters.
inline constexpr std::size_t kNameCharacters = 35;

// A tree the options cannot make; the message is for the user as it stands.
class DemoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using core::kDefaultTablePassword;
// Demo accounts written with --users all take this password.
inline constexpr const char *kDemoUserPassword = "tarlodemo";

// The year tables a shipped tree holds: the newest system year the installer offers and back.
inline constexpr int kShippedYear = 2026;
inline constexpr int kShippedFirstYear = 2009;

struct DemoOptions {
    std::string outDir;
    InstallType type = InstallType::School;
    std::string school = "9991234";               // school-level installations
    std::string la = "999";                       // the LA; for a Vorn tree, an LA of the Vorn group
    int year = 2011;                              // the effective (installed) academic year
    int pupils = 0;                               // pupils in Pupils.dbf; 0: the type's default
    int las = 0;                                  // Vorn only: member LAs; 0: the default
    std::string password{kDefaultTablePassword};  // empty: plain DBF files
    int historyYears = 5;                         // year tables before the effective year
    bool users = false;                           // write demo accounts instead of leaving USERS.DBF empty
    bool force = false;                           // write into a folder that is not empty
    std::string dataDir;                          // reference CSV folder; empty: the repository's
    // The tree a setup package ships (TARLOData of a new installation): every folder and table,
    // reference data, year tables 2009-2026, PData1.dbf; no pupils, users, history, settings
    // rows or TARLO.INI (the installer writes those).
    bool shipped = false;
    // Also writes the installer's tables there: AllSystemSettings, AllSchools, AllAuths from the
    // reference data and an empty Til.dbf.
    std::string installerTablesDir;
    // Also writes files to import (from the tree's own pupils) and hostile variants there.
    std::string importFilesDir;
    // Names the pupils take in turn instead of the generated ones (--names).
    std::vector<DemoName> names;
    unsigned long long seed = 1;

    bool schoolLevel() const {
        return type == InstallType::School || type == InstallType::Classroom || type == InstallType::Guest;
    }
    int pupilCount() const;
    int laCount() const;
};

std::string typeName(InstallType type);     // "school", "classroom", ..., as --type takes it
std::string displayName(InstallType type);  // "school", ..., "LA", "Vorn"
std::string systemType(InstallType type);   // SYS_TYPE: "MAIN", "CLASSROOM", "GUEST"

// Parses the command line (without the program name). An error text when it is not valid;
// the options when it is. `help` is set by --help.
struct ParsedOptions {
    std::optional<DemoOptions> options;
    std::string error;
    bool help = false;
};
ParsedOptions parseOptions(const std::vector<std::string> &args);

// The names of a --names file: UTF-8, a line "SURNAME<TAB>FORENAME" a pupil; empty lines are
// skipped. An error text instead when the file cannot be read, a line has no tab or a name is
// empty or wider than the tables hold.
struct ParsedNames {
    std::vector<DemoName> names;
    std::string error;
};
ParsedNames readNames(const std::string &path);

extern const char *const kUsage;

}  // namespace tarlo::mkdemo
