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
    std::optional<std::string> tag;     // dump: the order
    bool showDeleted = false;
};

// Each throws DbfError for engine faults.
void info(const CommandOptions &options, std::ostream &out);
void dump(const CommandOptions &options, std::ostream &out);
void eval(const CommandOptions &options, const std::string &expression, std::ostream &out);
// The records whose key in the tag starts with `key` (numeric and date tags: equals it).
void seek(const CommandOptions &options, const std::string &tag, const std::string &key, std::ostream &out);
void reindex(const CommandOptions &options, std::ostream &out);
// Prints each fault found; true when there was none.
bool check(const CommandOptions &options, std::ostream &out);

}  // namespace tarlo::tools
