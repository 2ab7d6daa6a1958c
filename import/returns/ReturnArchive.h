#pragma once
// The checked unpacking of a data return (a school's LA archive read by its LA, an LA's Vorn
// archive read by the Vorn installation). Nothing of an archive is taken before all of it has
// passed: each entry must be one of the file names its kind may hold (letter case ignored), named
// once, a plain file (no folder, link, absolute path or ".."), AES-256 encrypted, and the archive
// must carry no comment (a restore point renamed to a return's name carries one); then every entry
// is read to its end with the archive password, and only then are the entries written, under
// the expected spelling of their names, into a private staging folder (mode 0700) below the
// returns folder. The folder goes, with everything in it, when the unpacked return goes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/RunFolder.h"

namespace tarlo::imports::returns {

// What a return may hold and how it is opened.
struct ReturnArchiveCheck {
    std::vector<std::string> names;  // the entry names it may hold, as they are to be spelt
    std::string password;            // the archive password
    // The largest entry taken (a table of the largest authority lies far below it).
    std::uint64_t maxEntryBytes = std::uint64_t(1) << 30;
};

class UnpackedReturn {
public:
    UnpackedReturn(std::unique_ptr<core::RunFolder> folder, std::map<std::string, std::string> files)
        : folder_(std::move(folder)), files_(std::move(files)) {}

    const std::string &folder() const { return folder_->path(); }
    // The staged file of an expected name (letter case ignored); empty when the return lacks it.
    std::string file(std::string_view name) const;
    // The same, relative to the staging folder's parent (the returns folder).
    std::string relative(std::string_view name) const;

private:
    std::unique_ptr<core::RunFolder> folder_;
    std::map<std::string, std::string> files_;  // lower-case name -> staged path
};

// The refusal of an archive that is not such a return, saying why (another school's pupils, an
// unsafe entry name, a damaged archive); nothing has been changed when it is shown.
std::string notAReturnText(const std::string &fileName, const std::string &why);

// Checks and unpacks `archive` into a new folder below `stagingParent` (made when missing).
// Nothing, with `why` set (told to the user through notAReturnText), when any check fails; no
// folder is left behind then.
std::unique_ptr<UnpackedReturn> unpackReturnArchive(const std::string &archive, const std::string &stagingParent,
                                                    const ReturnArchiveCheck &check, std::string &why);

}  // namespace tarlo::imports::returns
