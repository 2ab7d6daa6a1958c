#pragma once
// The data root named by TARLO.INI and every data path derived from it.

#include <cstdint>
#include <memory>
#include <string>

namespace tarlo::core {

class AppContext;
class IniFile;

inline constexpr int kMaxDataDirectoryLength = 88;

// Reads TARLO.INI from its folder (`IniDirectory`), checks the data root, sets the folder variables and
// the modules' database paths, reads the table password and tries to open the local settings.
// False with the reason in `message` (for the caller to show); engine errors other than those of
// the access test, and any other exception, propagate.
bool ReadDataDirectory(AppContext &ctx, std::string &message);

// The folder of TARLO.INI (any case): the program's own folder when it holds one, else the
// folder the program was started in. Every program of the suite finds its installation so.
std::string installationFolder();

// TARLO.INI's [TARLO] "Table Password", which every table of the installation opens with; the
// default password when the file names none.
std::string tablePasswordOf(const IniFile &ini);

// TARLO.INI's [TARLO] "Data Returns Address" in `iniDirectory`: where anonymised returns are
// e-mailed, the analysis provider's address that the installer writes from the setup package's
// customer settings. Empty when the file or the key is missing.
std::string dataReturnsAddress(const std::string &iniDirectory);

// The context of a running program: the program folder is where its file lies (its help, guidance
// documents and version), TARLO.INI is read from installationFolder().
std::unique_ptr<AppContext> makeProgramContext();

// Starts stretching the table password of the installation's TARLO.INI on another thread, so
// that the program's window system start-up and the key stretch run side by side. Silent: the
// real read of TARLO.INI reports what is wrong with it.
void StretchTablePasswordAhead();

// The four words of a program's version. Linux executables carry no version resource: the build
// and the installer put a file `VERSION` ("2.6.0.0") beside the programs, and a program's version
// is the one beside it. False, outputs unchanged, when the program or that file is missing or the
// file holds no such text.
bool GetFileVersion(const std::string &file, std::uint16_t &major, std::uint16_t &minor, std::uint16_t &release,
                    std::uint16_t &build);

// The computer's name for display (its host name); the machine id identifies it. A failure raises
// the operating system's error.
std::string GetWorkstationName();

// The running program's version as "major.minor.release.build", the one text every window,
// picture and report shows.
std::string ProgramVersionText();

}  // namespace tarlo::core
