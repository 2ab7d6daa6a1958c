#include "reports/render/XlsxExporter.h"

#include <xlsxwriter.h>

#include <QFileInfo>
#include <algorithm>
#include <map>

namespace tarlo::reports {

namespace {

struct Cell {
    double left;
    std::string control;
    std::string text;
    const TextRun *first;
};

class Workbook {
public:
    Workbook(const std::string &file, const std::string &tmpdir) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        tmpdir_ = tmpdir;
        options.tmpdir = tmpdir_.data();
        book_ = workbook_new_opt(file.c_str(), &options);
    }
    ~Workbook() {
        if (book_) workbook_close(book_);  // nothing useful to report from a destructor
    }
    lxw_workbook *get() { return book_; }
    lxw_error close() {
        lxw_error e = workbook_close(book_);
        book_ = nullptr;
        return e;
    }

private:
    lxw_workbook *book_ = nullptr;
    std::string tmpdir_;
};

}  // namespace

void XlsxExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    PendingFile out(path);
    const std::string dir = QFileInfo(QString::fromStdString(path)).path().toStdString();
    Workbook book(out.tempPath(), dir);
    if (!book.get()) throw ExportError(exportFailureText(path, "the workbook could not be created"));
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), "Report");
    if (!sheet) throw ExportError(exportFailureText(path, "the worksheet could not be created"));
    std::map<std::string, lxw_format *> formats;
    auto formatFor = [&](const TextRun &r) -> lxw_format * {
        const bool coloured = r.color.isValid() && r.color != Qt::black;
        std::string key = std::string(r.font.bold ? "b" : "") + (r.font.italic ? "i" : "") +
                          (r.font.underline ? "u" : "") + (coloured ? r.color.name().toStdString() : "");
        if (key.empty()) key = "plain";
        auto it = formats.find(key);
        if (it != formats.end()) return it->second;
        lxw_format *f = workbook_add_format(book.get());
        format_set_text_wrap(f);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (r.font.bold) format_set_bold(f);
        if (r.font.italic) format_set_italic(f);
        if (r.font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (coloured) format_set_font_color(f, lxw_color_t(r.color.rgb() & 0xFFFFFF));
        formats.emplace(key, f);
        return f;
    };
    worksheet_set_column(sheet, 0, 0, 40, nullptr);

    lxw_row_t row = 0;
    Page page;
    int n = 0;
    while (pages.next(page)) {
        for (int b = 0; b < int(page.bands.size()); ++b) {
            std::vector<Cell> cells;
            for (const TextRun &t : page.texts) {
                if (t.band != b) continue;
                auto it =
                    std::find_if(cells.begin(), cells.end(), [&](const Cell &c) { return c.control == t.control; });
                if (it != cells.end() && !t.control.empty()) {
                    it->text += "\n" + t.text;
                } else {
                    cells.push_back({t.rect.left(), t.control, t.text, &t});
                }
            }
            if (cells.empty()) continue;
            std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &c) { return a.left < c.left; });
            for (std::size_t i = 0; i < cells.size(); ++i) {
                lxw_error e =
                    worksheet_write_string(sheet, row, lxw_col_t(i), cells[i].text.c_str(), formatFor(*cells[i].first));
                if (e != LXW_NO_ERROR) throw ExportError(exportFailureText(path, lxw_strerror(e)));
            }
            ++row;
        }
        ++n;
        if (info.pageWritten) info.pageWritten(n);
    }
    if (lxw_error e = book.close(); e != LXW_NO_ERROR) throw ExportError(exportFailureText(path, lxw_strerror(e)));
    out.commit();
}

}  // namespace tarlo::reports
