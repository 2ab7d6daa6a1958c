#include "import/common/CsvReader.h"
#include "core/base/UnicodeCompose.h"

#include <sstream>

namespace tarlo::imports {

namespace {
constexpr int kEof = std::char_traits<char>::eof();
}

// A CR followed by LF is one line end; the LF is taken with it.
bool CsvReader::endOfLine(int c) {
    if (c == '\n') {
        ++line_;
        return true;
    }
    if (c == '\r') {
        if (peek() == '\n') get();
        ++line_;
        return true;
    }
    return false;
}

bool CsvReader::next(std::vector<std::string> &cells) {
    // Each cell is read into the string the last record left in its place, so that a file of
    // many rows does not allocate its cells anew for every row.
    std::size_t count = 0;
    bool nonAscii = false;
    const auto newCell = [&]() -> std::string & {
        if (count == cells.size()) cells.emplace_back();
        std::string &cell = cells[count++];
        cell.clear();
        nonAscii = false;
        return cell;
    };
    const auto endCell = [&](std::string &cell) {
        // Imported text is composed at the border, whatever form the exporting system wrote.
        if (nonAscii) cell = core::composedText(cell);
    };
    const auto done = [&] {
        cells.resize(count);
        return true;
    };

    int c = get();
    if (c == kEof) {
        cells.clear();
        return false;
    }
    recordLine_ = line_;
    if (endOfLine(c)) return done();

    for (;;) {
        std::string &cell = newCell();
        if (c == '"') {
            const long opened = line_;
            for (;;) {
                c = get();
                if (c == kEof)
                    throw ImportError("The quoted value that begins on line " + std::to_string(opened) +
                                      " is not closed before the end of the file.");
                if (c == '"') {
                    if (peek() == '"') {
                        get();
                        cell += '"';
                        continue;
                    }
                    break;
                }
                if (c == '\r' && peek() == '\n') {
                    get();
                    cell += "\r\n";
                    ++line_;
                    continue;
                }
                if (c == '\n' || c == '\r') ++line_;
                nonAscii = nonAscii || c >= 0x80;
                cell += static_cast<char>(c);
            }
            c = get();
        }
        // Unquoted text, or what follows a closing quote, up to the next comma or line end.
        while (c != kEof && c != ',' && c != '\n' && c != '\r') {
            nonAscii = nonAscii || c >= 0x80;
            cell += static_cast<char>(c);
            c = get();
        }
        endCell(cell);
        if (c == ',') {
            c = get();
            if (c == kEof || c == '\n' || c == '\r') {
                newCell();  // a line ending in a comma has an empty last cell
                if (c != kEof) endOfLine(c);
                return done();
            }
            continue;
        }
        if (c != kEof) endOfLine(c);
        return done();
    }
}

std::vector<std::string> splitCsvLine(std::string_view line) {
    std::istringstream in{std::string(line)};
    CsvReader reader(in);
    std::vector<std::string> cells;
    reader.next(cells);
    return cells;
}

std::vector<std::string> splitCsvHeader(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    std::vector<std::string> names;
    std::size_t i = 0;
    for (;;) {
        // One comma-separated field: blanks, then either a quoted name or names between blanks.
        std::vector<std::string> field;
        std::string word;
        while (i < line.size() && line[i] != ',') {
            const char c = line[i];
            if (c == '"' && word.empty()) {
                ++i;
                while (i < line.size()) {
                    if (line[i] == '"') {
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            word += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    word += line[i++];
                }
                field.push_back(std::move(word));
                word.clear();
                continue;
            }
            ++i;
            if (c == ' ' || c == '\t') {
                if (!word.empty()) field.push_back(std::move(word));
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) field.push_back(std::move(word));
        if (field.empty()) field.emplace_back();  // nothing between two commas: an empty name
        names.insert(names.end(), field.begin(), field.end());
        if (i >= line.size()) break;
        ++i;  // the comma
    }
    if (names.size() == 1 && names.front().empty()) names.clear();
    return names;
}

}  // namespace tarlo::imports
