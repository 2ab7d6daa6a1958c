/*
 * Turns INI text into a flat list of section, key and value entries and answers lookups by
 * scanning it. Loading reads the whole file into memory and hands it to the parser, which fills
 * the list in file order. Names are upper-cased both when stored and when looked up, so the two
 * sides must fold them alike. Writing is separate and uses no parsed entries.
 */
#include "core/IniFile.h"
#include "core/base/Text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tarlo::core {

namespace {

// Counting '\r' as blank lets CRLF files parse like LF ones, since lines are split at '\n' alone.
std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

IniFile IniFile::load(const std::string &path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    std::string text(ec ? 0 : size, '\0');
    // A file that shrinks after its size was taken fails here too; an empty file loads with no
    // entries.
    if (ec || !in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
        throw std::runtime_error("Cannot read " + path);
    return parse(text);
}

IniFile IniFile::parse(std::string_view text) {
    // A UTF-8 byte order mark left in place would hide the '[' of a header on the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    IniFile ini;
    std::string section;
    bool inSection = false;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const std::string_view line = trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // For "[TARLO]" the bracket is at 6, so 5 characters are taken from position 1;
            // without a bracket the rest of the line is the name.
            section = upperAscii(trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
            inSection = true;
            continue;
        }
        const auto eq = line.find('=');
        if (!inSection || eq == std::string_view::npos) continue;
        std::string key = upperAscii(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        // Quotes go after trimming, so blanks inside them survive; the size test spares a lone
        // quote.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        const bool known = std::any_of(ini.entries_.begin(), ini.entries_.end(),
                                       [&](const Entry &e) { return e.section == section && e.key == key; });
        if (!known) ini.entries_.push_back({section, std::move(key), std::string(value)});
    }
    return ini;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const std::string s = upperAscii(trim(section));
    const std::string k = upperAscii(trim(key));
    for (const Entry &e : entries_)
        if (e.section == s && e.key == k) return e.value;
    return std::nullopt;
}

// The fallback serves only a missing key: "Key=" yields an empty string.
std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const {
    return value(section, key).value_or(std::string(fallback));
}

bool writeIniSection(const std::string &path, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>> &keys, std::string &error) {
    // Every pair is checked before the file is opened, because opening truncates it.
    for (const auto &[key, value] : keys) {
        // A line break would start another key: nothing outside may add settings this way.
        if (key.find_first_of("\r\n=[") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
            error = "The value of " + key + " holds a line break";
            return false;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << '[' << section << "]\n";
    for (const auto &[key, value] : keys) out << key << '=' << value << '\n';
    // Flushing first lets the test below catch errors in buffered output.
    out.flush();
    if (!out) {
        error = "Cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tarlo::core
