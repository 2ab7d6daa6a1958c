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
    cells.clear();
    int c = get();
    if (c == kEof) return false;
    recordLine_ = line_;
    if (endOfLine(c)) return true;

    std::string cell;
    for (;;) {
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
                cell += static_cast<char>(c);
            }
            c = get();
        }
        // Unquoted text, or what follows a closing quote, up to the next comma or line end.
        while (c != kEof && c != ',' && c != '\n' && c != '\r') {
            cell += static_cast<char>(c);
            c = get();
        }
        // Imported text is composed at the border, whatever form the exporting system wrote.
        cells.push_back(core::composedText(cell));
        cell.clear();
        if (c == ',') {
            c = get();
            if (c == kEof || c == '\n' || c == '\r') {
                cells.emplace_back();  // a line ending in a comma has an empty last cell
                if (c != kEof) endOfLine(c);
                return true;
            }
            continue;
        }
        if (c != kEof) endOfLine(c);
        return true;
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
