#pragma once
// A small reader of INI files such as TARLO.INI. Sections and keys are matched without regard
// to case; values lose surrounding blanks and one pair of enclosing quotes; a repeated key keeps
// its first value, as with the Windows profile functions the files were made for.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarlo::core {

class IniFile {
public:
    // Throws std::runtime_error naming the file when it cannot be read.
    static IniFile load(const std::string &path);
    static IniFile parse(std::string_view text);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback = {}) const;

private:
    struct Entry {
        std::string section;  // upper case
        std::string key;      // upper case
        std::string value;
    };
    std::vector<Entry> entries_;
};

// Writes a new INI file of one section, key=value lines ending in LF, UTF-8, replacing a file of
// that name. False with the reason in `error`.
bool writeIniSection(const std::string &path, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>> &keys, std::string &error);

}  // namespace tarlo::core
