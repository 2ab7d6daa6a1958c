#include "reports/render/TableWorkbook.h"

#include <xlsxwriter.h>

#include <QFileInfo>

#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"
#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

namespace {

// Excel's limit for the text of one cell.
constexpr std::size_t kMaxCellText = 32767;

void check(lxw_error e, const std::string &path) {
    if (e != LXW_NO_ERROR) throw ExportError(exportFailureText(path, lxw_strerror(e)));
}

}  // namespace

void writeTableWorkbook(dbf::Cursor &table, const std::string &path, const std::string &sheetName,
                        const std::function<void(std::uint32_t, std::uint32_t)> &rowWritten) {
    PendingFile out(path);
    const std::string dir = QFileInfo(QString::fromStdString(path)).path().toStdString();
    std::string tmpdir = dir;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook *book = workbook_new_opt(out.tempPath().c_str(), &options);
    if (!book) throw ExportError(exportFailureText(path, "the workbook could not be created"));
    struct Closer {
        lxw_workbook *&book;
        ~Closer() {
            if (book) workbook_close(book);
        }
    } closer{book};
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.c_str());
    if (!sheet) throw ExportError(exportFailureText(path, "the worksheet could not be created"));
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd/mm/yyyy");

    const std::vector<dbf::FieldDef> &fields = table.fields();
    for (std::size_t c = 0; c < fields.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), fields[c].name.c_str(), nullptr), path);

    const std::uint32_t total = table.count();
    std::uint32_t done = 0;
    lxw_row_t row = 1;
    for (bool on = table.first(); on && !table.eof(); on = table.next(), ++row) {
        for (std::size_t c = 0; c < fields.size(); ++c) {
            const dbf::Value v = table.field(int(c));
            const auto col = lxw_col_t(c);
            if (v.isBlank() && v.type() != dbf::ValueType::Text) continue;
            switch (v.type()) {
            case dbf::ValueType::Number: check(worksheet_write_number(sheet, row, col, v.asNumber(), nullptr), path); break;
            case dbf::ValueType::Logical: check(worksheet_write_boolean(sheet, row, col, v.asLogical(), nullptr), path); break;
            case dbf::ValueType::Date: {
                int y = 0, m = 0, d = 0;
                v.asDate().toYmd(y, m, d);
                lxw_datetime when{y, m, d, 0, 0, 0};
                check(worksheet_write_datetime(sheet, row, col, &when, dateFormat), path);
                break;
            }
            case dbf::ValueType::Text: {
                std::string text = core::trimmedRight(v.asText());
                if (text.empty()) break;
                if (text.size() > kMaxCellText) text = core::cutUtf8(text, kMaxCellText);
                check(worksheet_write_string(sheet, row, col, text.c_str(), nullptr), path);
                break;
            }
            }
        }
        ++done;
        if (rowWritten) rowWritten(done, total);
    }
    table.first();
    lxw_error e = workbook_close(book);
    book = nullptr;
    check(e, path);
    out.commit();
}

}  // namespace tarlo::reports
