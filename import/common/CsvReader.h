#pragma once
// Comma-separated text as RFC 4180 writes it, read one record at a time from a stream of UTF-8
// text (the guard's working copy), so a file of any length is read in little memory.
//
// A quoted value may hold commas, line breaks and doubled quotes ("a""b" is a"b). Lines end in
// CR LF, LF or CR alone. Where files stray from the RFC the reader keeps what was typed: a quote
// inside an unquoted value is an ordinary character, and text after a closing quote joins the
// value. A quoted value still open at the end of the file is an error naming the line it began on.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "import/common/ImportFile.h"

namespace tarlo::imports {

class CsvReader {
public:
    explicit CsvReader(std::istream &in) : in_(*in.rdbuf()) {}

    // The next record's cells; false at the end. An empty line gives a record with no cells.
    // Throws ImportError for a quoted value left open.
    bool next(std::vector<std::string> &cells);
    // The line the record last returned began on, from 1.
    long recordLine() const { return recordLine_; }
    // Bytes consumed so far, for a progress bar.
    std::uint64_t position() const { return position_; }

private:
    // Straight from the stream's buffer: a character at a time through the stream itself would
    // check its state for every one.
    int get() {
        const int c = in_.sbumpc();
        if (c != std::char_traits<char>::eof()) ++position_;
        return c;
    }
    int peek() { return in_.sgetc(); }
    bool endOfLine(int c);

    std::streambuf &in_;
    long line_ = 1;
    long recordLine_ = 0;
    std::uint64_t position_ = 0;
};

// The cells of one line of text by the same rules (a line break cannot occur inside it).
std::vector<std::string> splitCsvLine(std::string_view line);

// The names of a CSV header line: cells as above, and an unquoted cell is split again at blanks,
// so "UPN, SURNAME" and "UPN SURNAME" both give UPN and SURNAME while "FORMER UPN" in quotes stays one.
std::vector<std::string> splitCsvHeader(std::string_view line);

}  // namespace tarlo::imports
