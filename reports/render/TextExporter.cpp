/*
 * Lays pages out as fixed-width text. pageAsText takes the visual lines of a page and pads each
 * run to a column worked out from its position; write puts a form feed between pages and commits
 * the pending file once the stream is closed.
 */
#include "reports/render/TextExporter.h"

#include <QString>
#include <fstream>

#include "core/base/PendingFile.h"
#include "reports/render/TextLines.h"

namespace tarlo::reports {

namespace {
constexpr double kUnitsPerColumn = 6.0;  // about one character of an 8-point font
}

std::string pageAsText(const Page &page) {
    std::string out;
    for (const VisualLine &line : visualLines(page)) {
        QString s;
        for (const TextRun *r : line.runs) {
            // A left edge at 120 gives column 20. A right-aligned text starts further right if
            // needed to end at its right edge: 300 gives 50, so six characters start at 44.
            int col = int(r->rect.left() / kUnitsPerColumn);
            const QString t = QString::fromStdString(r->text);
            if (r->alignment == HAlign::Right)
                col = std::max(col, int(r->rect.right() / kUnitsPerColumn) - int(t.size()));
            // Keeps at least one space between runs: a text whose column is already taken moves
            // right rather than being cut.
            if (!s.isEmpty() && s.size() + 1 > col) col = int(s.size()) + 1;
            s = s.leftJustified(col, ' ');
            s += t;
        }
        out += s.toStdString();
        out += '\n';
    }
    return out;
}

void TextExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    const auto out = pendingExportFile(path);
    {
        std::ofstream f(out->tempPath(), std::ios::binary | std::ios::trunc);
        if (!f) throw ExportError(exportFailureText(path, "the file could not be opened"));
        Page page;
        int n = 0;
        while (pages.next(page)) {
            if (n > 0) f << '\f';
            f << pageAsText(page);
            ++n;
            if (info.pageWritten) info.pageWritten(n);
        }
        f.flush();
        if (!f) throw ExportError(exportFailureText(path, "the file could not be written"));
    }
    commitExportFile(*out);
}

}  // namespace tarlo::reports
