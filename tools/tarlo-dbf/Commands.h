#pragma once
// The commands of tarlo-dbf, writing to the streams they are given so that tests can run them.

#include <ostream>
#include <optional>
#include <string>

namespace tarlo::tools {

struct CommandOptions {
    std::string file;
    std::string password;
    std::optional<std::string> filter;  // dump: only records for which it is true
    bool showDeleted = false;
};

// Each throws DbfError for engine faults.
void info(const CommandOptions &options, std::ostream &out);
void dump(const CommandOptions &options, std::ostream &out);
void eval(const CommandOptions &options, const std::string &expression, std::ostream &out);

}  // namespace tarlo::tools
