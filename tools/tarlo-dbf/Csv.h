#pragma once
// RFC 4180 output: fields separated by commas, records ended by CRLF, a field quoted when it
// holds a comma, a quote, CR or LF, its quotes doubled.

#include <ostream>
#include <string_view>

namespace tarlo::tools {

class CsvWriter {
public:
    explicit CsvWriter(std::ostream &out) : out_(out) {}
    void field(std::string_view value);
    void endRecord();

private:
    std::ostream &out_;
    bool first_ = true;
};

}  // namespace tarlo::tools
