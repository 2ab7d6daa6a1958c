#pragma once
// An engine error as a user reads it. The engine names a table by the path it opened, which tells
// a user nothing and shows where the data lie; messages name the table by its file name instead.

#include <exception>
#include <regex>
#include <string>

namespace tarlo::pupils {

inline std::string userMessage(const std::string &engineText) {
    // A path starts after a blank (or at the start) and ends in a table or index file.
    static const std::regex path(R"((^|\s)(/[^/\n]+)*/([^/\s]+\.(dbf|nsx)))", std::regex::icase);
    return std::regex_replace(engineText, path, "$1$3");
}

inline std::string userMessage(const std::exception &e) { return userMessage(std::string(e.what())); }

}  // namespace tarlo::pupils
