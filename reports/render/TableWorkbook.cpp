/*
 * Copies a table to a workbook: a row of field names, then a row per record reached by first() and
 * next(), then a further sheet for each extra table. The writes go through Workbook, which takes
 * rows in order and replaces the target at commit(), the last step; an exception before it leaves
 * the target alone.
 */
#include "reports/render/TableWorkbook.h"

#include "core/dbf/cursor/Cursor.h"
#include "reports/render/Workbook.h"

namespace tarlo::reports {

void writeTableWorkbook(dbf::Cursor &table, const std::string &path, const std::string &sheetName,
                        const std::function<void(std::uint32_t, std::uint32_t)> &rowWritten,
                        const std::vector<WorkbookColumnText> &texts, const std::vector<table::ReportTable> &more) {
    Workbook book(path);
    book.addSheet(sheetName);
    std::vector<std::string> names;
    for (const dbf::FieldDef &f : table.fields()) names.push_back(f.name);
    book.addTextRow(names);
    // Each field's other text, if it has one.
    std::vector<const WorkbookColumnText *> other(names.size(), nullptr);
    // A name that is not in the table, or an entry without a function, is ignored; when two name
    // the same field, the later wins. The pointers refer to `texts`, which outlives them.
    for (const WorkbookColumnText &t : texts) {
        const int at = table.fieldIndex(t.field);
        if (at >= 0 && t.text) other[std::size_t(at)] = &t;
    }
    const std::uint32_t total = table.count();
    std::uint32_t done = 0;
    for (bool on = table.first(); on && !table.eof(); on = table.next()) {
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (other[c])
                book.writeValue(unsigned(c), dbf::Value::text(other[c]->text(table)));
            else
                book.writeValue(unsigned(c), table.field(int(c)));
        }
        book.endRow();
        ++done;
        if (rowWritten) rowWritten(done, total);
    }
    table.first();
    for (const table::ReportTable &t : more) {
        book.addSheet(t.title);
        std::vector<std::string> captions;
        for (const table::Column &c : t.columns) captions.push_back(c.heading);
        book.addTextRow(captions);
        for (const table::TableRow &row : t.rows()) book.addRow(row.cells, row.style);
    }
    book.commit();
}

}  // namespace tarlo::reports
