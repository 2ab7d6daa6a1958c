#pragma once
// Whether a saved PDF shows every row of the table it was laid out from: the rows whose cells
// pdftotext -layout does not read back on one line, in order and apart (so the layout neither
// dropped nor merged a cell). A header row is found by its caption.

#include <regex>
#include <string>
#include <vector>

#include "core/table/ReportTable.h"

namespace tarlo::reports::test {

inline std::string regexQuoted(const std::string &s) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

inline std::vector<std::string> rowsMissingFromPdf(const table::ReportTable &table, const std::string &pdfText) {
    std::vector<std::string> missing;
    for (const table::TableRow &row : table.rows()) {
        std::vector<std::string> cells;
        if (row.kind == table::RowKind::GroupHeader) {
            if (!row.caption.empty()) cells.push_back(row.caption);
        } else {
            for (std::size_t c = 0; c < table.columns.size(); ++c)
                if (const std::string d = row.cell(c).display(); !d.empty()) cells.push_back(d);
        }
        if (cells.empty()) continue;
        std::string pattern, shown;
        for (const std::string &c : cells) {
            // Two cells side by side are at least one blank apart; a cell is never part of a word.
            pattern += (pattern.empty() ? "(^|\\s)" : " +") + regexQuoted(c);
            shown += (shown.empty() ? "" : " | ") + c;
        }
        pattern += "($|\\s)";
        if (!std::regex_search(pdfText, std::regex(pattern))) missing.push_back(shown);
    }
    return missing;
}

}  // namespace tarlo::reports::test
