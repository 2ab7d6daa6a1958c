#pragma once
// A working table written to a one-sheet Excel workbook (libxlsxwriter, constant memory): the
// field names in row 1, then one row per record in the table's current order, filter and scope.
// Numbers stay numbers, logicals are TRUE/FALSE, dates are dates, texts lose their trailing
// blanks. The workbook is written under a temporary name beside the target and replaces it only
// when complete, so a failure leaves an earlier workbook whole.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/table/ReportTable.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

// A field whose cells hold another text than the field's own: `text(table)` on each record.
struct WorkbookColumnText {
    std::string field;
    std::function<std::string(const dbf::Cursor &)> text;
};

// `rowWritten(done, total)` after each record. Each of `more` follows on a sheet named by its
// title: its column captions, then its rows as typed cells. Throws ExportError with a message for
// the user. The table is left on its first record.
void writeTableWorkbook(dbf::Cursor &table, const std::string &path, const std::string &sheet,
                        const std::function<void(std::uint32_t, std::uint32_t)> &rowWritten = {},
                        const std::vector<WorkbookColumnText> &texts = {},
                        const std::vector<table::ReportTable> &more = {});

}  // namespace tarlo::reports
