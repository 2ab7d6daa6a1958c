// Every output on the class-list fixture, read back by real readers: pdfinfo/pdftotext, unrtf,
// the HTML and text files, the workbook's sheet XML; pictures one file per page; the save flow's
// questions, cancelling, and failures that leave earlier files untouched.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "core/ui/UserInterface.h"
#include "reports/common/SaveReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/HtmlExporter.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "reports/render/RtfExporter.h"
#include "reports/render/TextExporter.h"
#include "reports/render/XlsxExporter.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::reports {
namespace {

// Each test builds a small report, turns it into files and reads the result back from disk. The
// format tests go through writeWith straight to one exporter, then bring the output into a shape
// where a name ends in a blank or a newline, so that expectInOrder can tell Pupil 2 from Pupil 25.
// The save tests queue the user's answers in a ScriptedUserInterface before they call saveReport,
// and hand it a factory that lays the pages out. Every test has an output folder of its own name,
// so their files do not mix.
std::string readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// The texts appear in this order in the output.
void expectInOrder(const std::string &out, const std::vector<std::string> &texts, const std::string &what) {
    // Where the next search begins. It moves past each text found, so one place in the output
    // cannot serve for two texts: after a match of 8 characters at 100 the next search starts at
    // 108.
    std::size_t from = 0;
    for (const std::string &t : texts) {
        const std::size_t pos = out.find(t, from);
        // An ASSERT in a helper leaves the helper alone; the test that called it runs on.
        ASSERT_NE(pos, std::string::npos) << what << ": \"" << t << "\" missing or out of order";
        from = pos + t.size();
    }
}

// The newline after each name keeps "Pupil 1" from being found inside "Pupil 10". Callers must
// therefore turn the end of a cell or span into a newline before they compare.
std::vector<std::string> fixtureTexts(int rows) {
    std::vector<std::string> t = {"Fixture class list"};
    for (int i = 1; i <= rows; ++i) t.push_back("Pupil " + std::to_string(i) + "\n");
    return t;
}

// Lays the report out anew on each call, so one report can be written in several formats in turn.
// Its title goes along with the pages; the PDF and HTML tests look for it in the document's
// information and in the title element.
void writeWith(ReportExporter &e, Report &r, const std::string &path) {
    ReportPages pages(r, RenderTarget::File);
    e.write(pages, path, {r.title, {}});
}

// Counts with the Preview target while writeWith uses File, so comparing the two shows that both
// targets break the pages alike.
int previewPageCount(Report &r) { return countPages(r, RenderTarget::Preview); }

TEST(Exporters, PdfHasThePreviewsPageCountAndSearchableText) {
    // 25 pupils in classes of 8 make the classes 8, 8, 8 and 1, each on a page of its own: four
    // pages.
    auto r = test::classListReport(25, 8);
    const std::string dir = test::outputFolder("export-pdf");
    PdfExporter pdf;
    writeWith(pdf, *r, dir + "/report.pdf");
    EXPECT_EQ(test::pdfPages(dir + "/report.pdf"), previewPageCount(*r));
    std::string text = test::pdfText(dir + "/report.pdf");
    // Each round drops one blank of the first pair found, until no two stand together; a gap of
    // three takes two rounds. The width of the gaps between columns then makes no difference to
    // the search.
    for (std::string::size_type p; (p = text.find("  ")) != std::string::npos;) text.erase(p, 1);
    // The blank after each number matters: without it "Pupil 2" would also be found in "Pupil 25".
    expectInOrder(text, {"Fixture class list", "Pupil 1 ", "Pupil 2 ", "Pupil 9 ", "Pupil 25 "}, "pdf");
    const std::string info = test::runCommand("pdfinfo '" + dir + "/report.pdf'");
    EXPECT_NE(info.find("Fixture class list"), std::string::npos) << info;
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;  // landscape
}

TEST(Exporters, RtfReadsBackInOrderWithUnrtf) {
    auto r = test::classListReport(25, 8);
    const std::string dir = test::outputFolder("export-rtf");
    RtfExporter rtf;
    writeWith(rtf, *r, dir + "/report.rtf");
    // Starts as a failure, so the check below passes only if the command really ran and its status
    // was stored as 0.
    int status = -1;
    const std::string raw = test::runCommand("unrtf --text '" + dir + "/report.rtf' 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    // unrtf breaks lines at tabs as it likes: compare with blanks collapsed.
    std::string text;
    for (char c : raw) {
        // isspace is undefined for negative values other than EOF, and the bytes of a non-ASCII
        // letter can be negative in a plain char, hence the cast.
        const char b = std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
        // A blank is kept only when the character kept before it is not one, so a tab, a newline
        // and a space in a row come out as a single space.
        if (b != ' ' || text.empty() || text.back() != ' ') text += b;
    }
    std::vector<std::string> rows = {"Fixture class list"};
    for (int i = 1; i <= 25; ++i) rows.push_back("Pupil " + std::to_string(i) + " ");
    expectInOrder(text, rows, "rtf");
    // Searches again from the start, this time for the group bands: with 8 pupils to a class,
    // Pupil 8 is the last of C1, its footer follows, and Pupil 9 opens C2.
    expectInOrder(text, {"C1", "Pupil 8", "End of class", "C2", "Pupil 9"}, "rtf groups");
}

TEST(Exporters, RtfEscapesSpecialsAndKeepsUnicode) {
    Report r;
    // The report has a title band and no rows; this setting lets it still give a page to write.
    r.page.printIfEmpty = true;
    // Holds the three characters with a meaning in RTF, both braces and the backslash, beside
    // letters outside ASCII.
    r.titleBand("TitleBand1", 20).addText("lblName", {0, 0, 400, 16}, "{Łucja} O'Neill-Nguyễn \\ test");
    const std::string dir = test::outputFolder("export-rtf-unicode");
    RtfExporter rtf;
    writeWith(rtf, r, dir + "/u.rtf");
    const std::string raw = readFile(dir + "/u.rtf");
    // The braces must be escaped or a reader would take them for a group. Ł is U+0141, decimal
    // 321, and the question mark after it is what a reader without Unicode support shows instead.
    EXPECT_NE(raw.find("\\{\\u321?ucja\\}"), std::string::npos) << raw;
    // Doubled once for C++ and once for RTF: the file holds two backslashes, which a reader shows
    // as one.
    EXPECT_NE(raw.find("\\\\ test"), std::string::npos);
}

TEST(Exporters, HtmlAndTextHoldTheTextsInOrder) {
    auto r = test::classListReport(25, 8);
    const std::string dir = test::outputFolder("export-html-text");
    HtmlExporter html;
    writeWith(html, *r, dir + "/report.html");
    std::string h = readFile(dir + "/report.html");
    EXPECT_NE(h.find("<title>Fixture class list</title>"), std::string::npos);
    // Every closing span becomes a newline, so "Pupil 1</span>" reads "Pupil 1" and a line end,
    // the form fixtureTexts gives. The loop ends because each replacement takes one tag away.
    for (std::string::size_type p; (p = h.find("</span>")) != std::string::npos;) h.replace(p, 7, "\n");
    expectInOrder(h, fixtureTexts(25), "html");

    TextExporter txt;
    writeWith(txt, *r, dir + "/report.txt");
    const std::string t = readFile(dir + "/report.txt");
    // The year is the last text on its line, so "7" and "8" with their newlines show that each
    // stands behind its own pupil.
    expectInOrder(t, {"Fixture class list", "Name", "NC Year", "C1", "Pupil 1", "7\n", "Pupil 2", "8\n"}, "text");
    // A form feed stands between pages and not after the last: four pages, three form feeds.
    EXPECT_EQ(std::count(t.begin(), t.end(), '\f'), 3);
}

TEST(Exporters, XlsxHasOneRowPerBandWithItsTextsInCells) {
    auto r = test::classListReport(25, 8);
    const std::string dir = test::outputFolder("export-xlsx");
    XlsxExporter xlsx;
    writeWith(xlsx, *r, dir + "/report.xlsx");
    int status = -1;
    // A workbook is a zip archive; -p sends the sheet's XML to standard output, so nothing is
    // unpacked into the folder.
    const std::string sheet = test::runCommand("unzip -p '" + dir + "/report.xlsx' xl/worksheets/sheet1.xml", &status);
    ASSERT_EQ(status, 0);
    // Constant-memory mode writes inline strings in row order.
    std::vector<std::string> cells;
    // Looks for "<t" without the closing bracket, so a text element with attributes is found too.
    // The text runs from the next ">" to "</t>", and the search goes on from there.
    for (std::size_t p = 0; (p = sheet.find("<t", p)) != std::string::npos;) {
        p = sheet.find('>', p) + 1;
        cells.push_back(sheet.substr(p, sheet.find("</t>", p) - p));
    }
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), "Fixture class list");
    std::string joined;
    for (const std::string &c : cells) joined += c + "\n";
    expectInOrder(joined, fixtureTexts(25), "xlsx");
    EXPECT_NE(sheet.find("<c r=\"B"), std::string::npos);  // the NC year beside the name
}

TEST(Exporters, PicturesOneFilePerPageAfterTheNotice) {
    auto r = test::classListReport(25, 8);
    const std::string dir = test::outputFolder("export-pictures");
    tarlo::test::ScriptedUserInterface ui;
    Exporters list = pageSaveExporters();
    // Must stop the test on failure, as the lines below index the list up to 2.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->extension(), "pdf");
    EXPECT_TRUE(list[1]->filePerPage());
    EXPECT_EQ(list[2]->extension(), "rtf");
    EXPECT_EQ(exporterFilter(list),
              "Adobe PDF Files (*.pdf)|*.pdf|SVG Pictures, one per page (*.svg)|*.svg|Rich Text Format (*.rtf)|*.rtf");
    // The number picks a file type by its place in the filter list, counted from 1: here 2, the
    // SVG pictures.
    ui.answerFile(ui::FileAnswer{dir + "/graph.svg", 2});
    // The lambda is called by saveReport when it needs the pages, so the layout is not made
    // beforehand.
    SaveResult res = saveReport(ui, list, {r->title, "TARLO graph", dir, 1},
                                [&] { return std::make_unique<ReportPages>(*r, RenderTarget::File); });
    ASSERT_EQ(res.outcome, SaveOutcome::Saved);
    EXPECT_EQ(res.pages, 4);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(
        ui.messages()[0].text,
        "Each page of your report will be saved as a separate file, with the page number appended to the file name you "
        "chose; any existing saved pages with same name will be over-written.");
    // The page number goes between name and extension: graph.svg becomes graph1.svg to graph4.svg,
    // and there is no plain graph.svg to look for.
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/graph" + std::to_string(i) + ".svg"))) << i;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/graph5.svg")));
    // The title is found as characters, so the picture keeps its texts as text and not as
    // outlines.
    EXPECT_NE(readFile(dir + "/graph1.svg").find("Fixture class list"), std::string::npos);
    // The save dialog: its title, folder, proposed name and filters.
    const ui::FileChoice &asked = ui.asked().at(0).file;
    EXPECT_EQ(asked.title, "Save report");
    EXPECT_EQ(asked.folder, dir);
    EXPECT_EQ(asked.fileName, "TARLO graph");

    PictureExporter png(PictureExporter::Format::Png);
    // Called directly, the exporter numbers the files in the same way: page.png becomes page1.png
    // and so on.
    writeWith(png, *r, dir + "/page.png");
    QImage img(QString::fromStdString(dir + "/page1.png"));
    // An image that could not be loaded has width 0, so this also fails when page1.png is missing.
    EXPECT_EQ(img.width(), 1754);
}

TEST(Exporters, CancelledSaveWritesNothing) {
    auto r = test::classListReport(5, 8);
    const std::string dir = test::outputFolder("export-cancel");
    tarlo::test::ScriptedUserInterface ui;
    // No value stands for a dialog closed without a choice.
    ui.answerFile(std::nullopt);
    Exporters list = allExporters();
    SaveResult res = saveReport(ui, list, {r->title, {}, dir, 1},
                                [&] { return std::make_unique<ReportPages>(*r, RenderTarget::File); });
    EXPECT_EQ(res.outcome, SaveOutcome::Cancelled);
    // Hidden files are listed as well, so a temporary file with a leading dot would be noticed.
    EXPECT_TRUE(QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Exporters, OverwriteIsAskedAndNoKeepsTheFile) {
    auto r = test::classListReport(5, 8);
    const std::string dir = test::outputFolder("export-overwrite");
    writeFile(dir + "/old.pdf", "earlier report");
    tarlo::test::ScriptedUserInterface ui;
    // The answers are queued in the order of the questions: first the file dialog, then whether to
    // replace the file.
    ui.answerFile(ui::FileAnswer{dir + "/old.pdf", 1}).answer(ui::Button::No);
    Exporters list = allExporters();
    auto pages = [&] { return std::make_unique<ReportPages>(*r, RenderTarget::File); };
    // Refusing to replace the file ends the whole save as Cancelled, not as Failed.
    EXPECT_EQ(saveReport(ui, list, {r->title, {}, dir, 1}, pages).outcome, SaveOutcome::Cancelled);
    EXPECT_EQ(ui.lastMessage().text, dir + "/old.pdf already exists.\rDo you want to replace it?");
    EXPECT_EQ(readFile(dir + "/old.pdf"), "earlier report");
    // The same interface goes on with two more answers, so this second save asks both questions
    // again.
    ui.answerFile(ui::FileAnswer{dir + "/old.pdf", 1}).answer(ui::Button::Yes);
    EXPECT_EQ(saveReport(ui, list, {r->title, {}, dir, 1}, pages).outcome, SaveOutcome::Saved);
    // Five pupils fill one class and so one page. That pdfPages can count it shows the plain text
    // has given way to a real PDF.
    EXPECT_EQ(test::pdfPages(dir + "/old.pdf"), 1);
}

TEST(Exporters, FailingExportLeavesTheEarlierFileUntouched) {
    auto r = test::classListReport(25, 8);
    const std::string dir = test::outputFolder("export-failure");
    writeFile(dir + "/report.pdf", "earlier report");
    // A report whose layout fails on its 20th row.
    int row = 0;
    // The hook counts the rows as they are laid out. Row 20 lies in the third class, pupils 17 to
    // 24, so the export breaks off after two whole pages and not at the start. It holds row by
    // reference, so row must live as long as the report is laid out.
    r->detail().beforePrint = [&](BandEvent &) {
        if (++row == 20) throw ExportError("The data could not be read.");
    };
    tarlo::test::ScriptedUserInterface ui;
    // The user agrees to replace the file, so it is the failure and not a refusal that keeps the
    // old one.
    ui.answerFile(ui::FileAnswer{dir + "/report.pdf", 1}).answer(ui::Button::Yes);
    Exporters list = allExporters();
    SaveResult res = saveReport(ui, list, {r->title, {}, dir, 1},
                                [&] { return std::make_unique<ReportPages>(*r, RenderTarget::File); });
    EXPECT_EQ(res.outcome, SaveOutcome::Failed);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_EQ(readFile(dir + "/report.pdf"), "earlier report");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Exporters, ReadOnlyFolderGivesAClearError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    auto r = test::classListReport(5, 8);
    // Mode 0555 lets the folder be read and entered, but no file can be made in it.
    const std::string dir = test::outputFolder("export-readonly");
    ::chmod(dir.c_str(), 0555);
    tarlo::test::ScriptedUserInterface ui;
    // No button is queued: there is no earlier file, so the question about replacing it does not
    // come up.
    ui.answerFile(ui::FileAnswer{dir + "/report.pdf", 1});
    Exporters list = allExporters();
    // The result is kept and checked after the folder's mode is back at 0755, so the folder stays
    // usable for later runs whatever the checks say.
    SaveResult res = saveReport(ui, list, {r->title, {}, dir, 1},
                                [&] { return std::make_unique<ReportPages>(*r, RenderTarget::File); });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(res.outcome, SaveOutcome::Failed);
    EXPECT_NE(ui.lastMessage().text.find("could not be saved as \"" + dir + "/report.pdf\""), std::string::npos)
        << ui.lastMessage().text;
}

TEST(Exporters, MissingFolderGivesAClearError) {
    auto r = test::classListReport(5, 8);
    // Only the parent folder is made, so the file's own folder does not exist when the save
    // begins.
    const std::string dir = test::outputFolder("export-missing") + "/no such folder";
    tarlo::test::ScriptedUserInterface ui;
    ui.answerFile(ui::FileAnswer{dir + "/report.pdf", 1});
    Exporters list = allExporters();
    SaveResult res = saveReport(ui, list, {r->title, {}, dir, 1},
                                [&] { return std::make_unique<ReportPages>(*r, RenderTarget::File); });
    EXPECT_EQ(res.outcome, SaveOutcome::Failed);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    // rfind from position 0 tests the beginning of the message. What follows the colon is left
    // open.
    EXPECT_EQ(ui.lastMessage().text.rfind("The report could not be saved as \"" + dir + "/report.pdf\": ", 0), 0u)
        << ui.lastMessage().text;
}

TEST(Exporters, FileNamesFromPupilNamesAreMadeSafe) {
    // The expected names show the rules: slashes and backslashes become hyphens, the dots of ".."
    // go, control characters such as the tab go, and letters outside ASCII stay. A name of which
    // nothing is left becomes "TARLO report".
    const std::pair<std::string, std::string> cases[] = {
        {"TARLO notes for Ann Test", "TARLO notes for Ann Test"},
        {"TARLO notes for ../../etc/passwd", "TARLO notes for --etc-passwd"},
        {"a/b\\c", "a-b-c"},
        {"..hidden", "hidden"},
        {std::string("tab\there\x01"), "tabhere"},
        {"...", "TARLO report"},
        {"", "TARLO report"},
        {"Łucja Nguyễn", "Łucja Nguyễn"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(sanitizeFileName(in), out) << in;
}

TEST(Exporters, TheFormatIsTheTypedExtensionsOrElseTheChosenType) {
    auto r = test::classListReport(5, 8);
    const std::string dir = test::outputFolder("export-extension");
    struct Case {
        const char *typed;
        int type;  // 1 PDF, 3 HTML, 4 text
        // startsWith is compared with the first bytes of the file, so the format is judged by the
        // content and not by the name alone.
        const char *saved, *startsWith;
    } cases[] = {
        {"summary", 3, "summary.html", "<"},          // no extension: the chosen type's
        {"notes.v2", 4, "notes.v2.txt", ""},          // an extension of no format: the chosen type's added
        {"summary.HTML", 1, "summary.HTML", "<"},     // typed HTML while PDF is shown: HTML
        {"log.pdf", 4, "log.pdf", "%PDF"},            // typed PDF while text is shown: PDF, not log.pdf.txt
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new interface for each case, so no answer or message carries over to the next.
        tarlo::test::ScriptedUserInterface ui;
        ui.answerFile(ui::FileAnswer{dir + "/" + c.typed, c.type});
        Exporters list = allExporters();
        SaveResult res = saveReport(ui, list, {r->title, {}, dir, 1},
                                    [&] { return std::make_unique<ReportPages>(*r, RenderTarget::File); });
        // The result carries the path really written, with the extension added where the typed
        // name had none that counts.
        EXPECT_EQ(res.path, dir + "/" + c.saved);
        std::ifstream in(dir + "/" + c.saved, std::ios::binary);
        // A file shorter than 8 bytes makes the read fail though it holds something; gcount below
        // tells that from an empty or missing file.
        std::string head(8, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        ASSERT_TRUE(in.good() || in.gcount() > 0) << "nothing written";
        EXPECT_EQ(head.rfind(c.startsWith, 0), 0u) << head;
    }
}

}  // namespace
}  // namespace tarlo::reports
