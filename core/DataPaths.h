#pragma once
// The data root named by TARLO.INI and every data path derived from it.

#include <cstdint>
#include <string>

namespace tarlo::core {

class AppContext;

inline constexpr int kMaxDataDirectoryLength = 88;

// Reads TARLO.INI from the program folder, checks the data root, sets the folder variables and
// the modules' database paths, reads the table password and tries to open the local settings.
// False with the reason in `message` (for the caller to show); engine errors other than those of
// the access test, and any other exception, propagate.
bool ReadDataDirectory(AppContext &ctx, std::string &message);

// The four words of a file's version. Linux executables carry no version resource, so only the
// running program's own file has one (the build's project version); any other file gives false
// and leaves the outputs unchanged.
bool GetFileVersion(const std::string &file, std::uint16_t &major, std::uint16_t &minor, std::uint16_t &release,
                    std::uint16_t &build);

// The computer's name for display (its host name); the machine id identifies it. A failure raises
// the operating system's error.
std::string GetWorkstationName();

// The running program's version as "major.minor.release.build", the one text every window,
// picture and report shows.
std::string ProgramVersionText();

}  // namespace tarlo::core
