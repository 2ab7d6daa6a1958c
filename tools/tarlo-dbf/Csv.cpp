/*
 * Builds a record one field at a time: field() writes the comma ahead of later values, and
 * endRecord() starts the count afresh.
 */
#include "Csv.h"

namespace tarlo::tools {

void CsvWriter::field(std::string_view value) {
    if (!first_) out_ << ',';
    first_ = false;
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out_ << value;
        return;
    }
    out_ << '"';
    for (char c : value) {
        if (c == '"') out_ << '"';
        out_ << c;
    }
    out_ << '"';
}

void CsvWriter::endRecord() {
    out_ << "\r\n";
    first_ = true;
}

}  // namespace tarlo::tools
