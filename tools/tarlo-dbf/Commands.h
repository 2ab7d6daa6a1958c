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
    bool catalogue = false;  // reindex: the catalogue's tag definitions where the index's are unreadable
};

// Each throws DbfError for engine faults.
// info and dump write a warning to `warn` and go on in natural order when the index is damaged.
void info(const CommandOptions &options, std::ostream &out, std::ostream &warn);
void dump(const CommandOptions &options, std::ostream &out, std::ostream &warn);
void eval(const CommandOptions &options, const std::string &expression, std::ostream &out);
// The records whose key in the tag starts with `key` (numeric and date tags: equals it).
void seek(const CommandOptions &options, const std::string &tag, const std::string &key, std::ostream &out);
void reindex(const CommandOptions &options, std::ostream &out);
// Prints each fault found; true when there was none.
bool check(const CommandOptions &options, std::ostream &out);

}  // namespace tarlo::tools
