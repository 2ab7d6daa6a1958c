// The data recording and checking sheet over the School demo tree: the introduction and the
// italics by information system, the lines to write on, the red unverified targets and their
// note, the columns that print, the dispatcher's options dialog, and the preview opened and closed
// as the pupil browser runs it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "pupils/ShowPupilDataWindow.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmPupilRep2.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/document/ReportLayout.h"
#include "reports/document/TextMetrics.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "reports/render/RtfExporter.h"
#include "tests/support/Command.h"
#include "reports/qt/PupilReportForms.h"
#include "reports/qt/TfmPupilRep2Dialog.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "tests/support/QtTestKit.h"
#include "pupils/PupilContext.h"

namespace tarlo::reports {
namespace {

using tarlo::test::offscreenApp;

struct Sheet {
    pupils::test::PupilTree t;
    std::unique_ptr<core::AuditMethodScope> methodScope;
    double pupil = 0;
    Sheet() {
        offscreenApp();
        // The window runs under AUD_ManualEdit, which opens the year tables of the history shown.
        methodScope =
            std::make_unique<core::AuditMethodScope>(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_ManualEdit"));
        pupils::openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
        core::TableComponent &t0 = t.ctx.dmPupilData.taMinus0;
        core::TableComponent &t1 = t.ctx.dmPupilData.taMinus(1);
        // A pupil who was here last year too.
        for (bool more = t0.first(); more && !t0.eof(); more = t0.next()) {
            pupil = t0.field("PUPIL_ID").asNumber();
            const bool linked = !t1.isEmpty() && t1.recno() != 0 && t1.field("PUPIL_ID").asNumber() == pupil;
            if (linked || t1.locate("PUPIL_ID", dbf::Value::number(pupil))) break;
        }
        // One pupil to print.
        t0.setFilter("PUPIL_ID = " + std::to_string(static_cast<long>(pupil)));
        t0.first();
    }
    core::TableComponent &current() { return t.ctx.dmPupilData.taMinus0; }
    std::vector<Page> pages(TfmPupilRep2 &form) {
        std::vector<Page> out;
        ReportPages p(form.report(), RenderTarget::Preview);
        Page page;
        while (p.next(page)) out.push_back(page);
        return out;
    }
    const TextRun *run(const Page &p, const std::string &control) {
        for (const TextRun &r : p.texts)
            if (r.control == control) return &r;
        return nullptr;
    }
    // The run of a text on a page.
    const TextRun *text(const Page &p, const std::string &text) {
        for (const TextRun &r : p.texts)
            if (r.text == text) return &r;
        return nullptr;
    }
};

// The pupil's record: its header row, with the block of fields.
const table::TableRow &record(const table::ReportTable &t) {
    for (const table::TableRow &r : t.rows())
        if (r.kind == table::RowKind::GroupHeader && r.level == 1) return r;
    throw std::runtime_error("no record");
}
const table::RecordField &field(const table::ReportTable &t, const std::string &caption) {
    for (const table::RecordField &f : record(t).fields)
        if (f.caption == caption) return f;
    throw std::runtime_error("no field " + caption);
}
// The detail row of an aspect.
const table::TableRow &aspectRow(const table::ReportTable &t, const std::string &name) {
    for (const table::TableRow &r : t.rows())
        if (r.kind == table::RowKind::Detail && r.cell(0).textValue() == name) return r;
    throw std::runtime_error("no row " + name);
}
std::string aspectName(const core::AppContext &ctx, const std::string &field) {
    for (const core::AspectRow &a : ctx.lookups.Subjects.aspects)
        if (a.resultField == field) return a.name;
    return {};
}

TEST(PupilRep2, MisNoneSetsNothingInItalicsAndLeavesAnEmptyMiddleLine) {
    Sheet s;
    s.t.ctx.settings.MisSims = s.t.ctx.settings.MisCtf = false;
    s.t.ctx.settings.MisNone = true;
    TfmPupilRep2 form(pupilReportParts(s.t.ctx), {}, {});
    ASSERT_EQ(form.introLines().size(), 3u);
    EXPECT_EQ(form.introLines()[1], "");
    EXPECT_NE(form.introLines()[0].find("'Data | Basic pupil data' in Tarlo is shown in italics."), std::string::npos);
    const auto pages = s.pages(form);
    ASSERT_EQ(pages.size(), 1u);
    for (const TextRun &r : pages[0].texts) EXPECT_FALSE(r.font.italic) << r.control;
    // The current assessment's heading, the only column of levels.
    ASSERT_NE(s.run(pages[0], "lblHeading2"), nullptr);
    EXPECT_EQ(s.run(pages[0], "lblHeading2")->text.rfind("Current", 0), 0u);
}

TEST(PupilRep2, MisSimsSetsCensusNeedsNcYearSenStatusAndClassInItalics) {
    struct Case {
        bool sims, ctf;
        bool classItalic;
    } cases[] = {{true, false, true}, {false, true, false}};
    for (const Case &c : cases) {
        Sheet s;
        s.t.ctx.settings.MisSims = c.sims;
        s.t.ctx.settings.MisCtf = c.ctf;
        s.t.ctx.settings.MisNone = false;
        PupilRep2Input in;
        in.simsActionCaption = "Copy/refresh data from SIMS";
        TfmPupilRep2 form(pupilReportParts(s.t.ctx), {}, in);
        EXPECT_EQ(form.introLines().size(), 2u);
        const table::ReportTable &t = form.table();
        for (const char *n : {"School Census need 1", "School Census need 2", "School Census need 3", "NC Year",
                              "SEN status"}) {
            EXPECT_TRUE(field(t, n).captionStyle.italic) << n;
            EXPECT_TRUE(field(t, n).value.style.italic) << n;
        }
        EXPECT_EQ(field(t, "Class").captionStyle.italic, c.classItalic);
        EXPECT_EQ(field(t, "Class").value.style.italic, c.classItalic);
        EXPECT_FALSE(field(t, "Degree of learning difficulty").value.style.italic);
        // As printed: the caption of a census need in italics, the learning difficulty's upright.
        const auto pages = s.pages(form);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_NE(s.text(pages[0], "School Census need 1"), nullptr);
        EXPECT_TRUE(s.text(pages[0], "School Census need 1")->font.italic);
        EXPECT_FALSE(s.text(pages[0], "Degree of learning difficulty")->font.italic);
        if (c.sims)
            EXPECT_NE(form.introLines()[1].find("'File | Copy/refresh data from SIMS' menu option"), std::string::npos);
    }
}

TEST(PupilRep2, EmptyCellsCarryALineAndUnverifiedTargetsAreRed) {
    Sheet s;
    s.t.ctx.targets.CurrentTargetsOn = true;
    s.t.ctx.targets.YearAheadTargetsOn = false;
    s.current().edit();
    s.current().setField("READING", dbf::Value::blankOf(dbf::ValueType::Number));
    s.current().setField("WRITING", dbf::Value::number(10));
    s.current().setField("PLASCNEED2", dbf::Value::text(""));
    s.current().setField("TGT1_VERFD", dbf::Value::logical(true));
    s.current().setField("TGT2_VERFD", dbf::Value::logical(true));
    s.current().post();
    TfmPupilRep2 form(pupilReportParts(s.t.ctx), {}, {});
    const auto pages = s.pages(form);
    ASSERT_EQ(pages.size(), 1u);
    const table::ReportTable &t = form.table();
    // Without history and year-ahead targets, columns 1, 2 and 5 print nothing; the current
    // assessment closes up to the aspects, the current target beside it.
    ASSERT_EQ(t.columns.size(), 3u);
    EXPECT_EQ(t.columns[1].heading, "Current assessment");
    EXPECT_EQ(t.columns[2].heading, "Current target for Summer " + s.t.ctx.years.yearText());
    const table::TableRow &reading = aspectRow(t, aspectName(s.t.ctx, "READING"));
    const table::TableRow &writing = aspectRow(t, aspectName(s.t.ctx, "WRITING"));
    EXPECT_TRUE(reading.cell(1).isEmpty());
    EXPECT_TRUE(reading.cell(1).style.writeIn);
    EXPECT_EQ(writing.cell(1).type(), table::CellType::Level);
    EXPECT_EQ(writing.cell(1).display(), core::LevelNameOfCode(s.t.ctx.lookups.Levels, 10));
    EXPECT_TRUE(field(t, "School Census need 2").value.isEmpty());
    EXPECT_TRUE(field(t, "School Census need 2").value.style.writeIn);
    // Both kinds verified: no note about red targets.
    for (const table::TableRow &r : t.rows()) EXPECT_NE(r.kind, table::RowKind::Summary);
    EXPECT_FALSE(pages[0].hasText(
        "Note: Target values shown in red are unverified targets based on TARLO-generated expected outcome levels"));
    // Every empty place to write in has its line on the page, and nothing else is ruled.
    std::size_t writeIns = 0;
    for (const table::RecordField &f : record(t).fields) writeIns += f.value.isEmpty() && f.value.style.writeIn;
    for (const table::TableRow &r : t.rows())
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            writeIns += r.kind == table::RowKind::Detail && r.cell(c).isEmpty() && r.cell(c).style.writeIn;
    EXPECT_GT(writeIns, 1u);
    EXPECT_EQ(pages[0].lines.size(), writeIns);
    // The current assessment's cells stand under its heading, which stands left of the target's.
    const TextRun *assessment = s.run(pages[0], "lblHeading2");
    const TextRun *written = nullptr;
    for (const TextRun &r : pages[0].texts)
        if (r.text == writing.cell(1).display() && r.control == "lblCell2") written = &r;
    ASSERT_NE(assessment, nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_NEAR(assessment->rect.left(), written->rect.left(), 0.5);
    EXPECT_NE(s.run(pages[0], "lblPRepNameClass"), nullptr);
    const std::string dir = test::outputFolder("pupil-rep2");
    renderPageImage(pages[0], 1.0).save(QString::fromStdString(dir + "/RecordingSheet.png"));
    PupilRep2Options options;
    TfmPupilRep2Dialog dialog(options, s.t.ctx.years);
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(QString::fromStdString(dir + "/TfmPupilRep2Dialog.png"));
}

// Rules a reader finds in an RTF file: its drawing-object groups ({\*\do ...}) by kind ("dpline",
// "dprect", "dprect fill" for one without an outline), read control word by control word.
std::map<std::string, int> rtfDrawingObjects(const std::string &rtf) {
    std::map<std::string, int> kinds;
    for (std::size_t at = rtf.find("{\\*\\do"); at != std::string::npos; at = rtf.find("{\\*\\do", at + 1)) {
        int depth = 0;
        std::size_t i = at;
        std::string kind;
        bool hollow = false;
        do {
            const char c = rtf[i];
            if (c == '{') ++depth;
            if (c == '}') --depth;
            if (c == '\\' && i + 1 < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
                std::size_t e = i + 1;
                while (e < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[e]))) ++e;
                const std::string word = rtf.substr(i + 1, e - i - 1);
                if (word == "dpline" || word == "dprect" || word == "dpellipse") kind = word;
                if (word == "dplinehollow") hollow = true;
            }
            ++i;
        } while (depth > 0 && i < rtf.size());
        // A shape without an outline is a fill, not a rule.
        ++kinds[hollow ? kind + " fill" : kind];
    }
    return kinds;
}

// Shapes a reader finds drawn on the pages of a PDF: poppler's SVG of the pages, every path
// outside the glyph definitions (a rule, a frame's outline or a fill; texts are glyph uses).
int pdfDrawnShapes(const std::string &pdf) {
    const std::string svg = test::runCommand("pdftocairo -svg '" + pdf + "' -");
    const std::size_t defsEnd = svg.find("</defs>");
    int n = 0;
    for (std::size_t at = svg.find("<path", defsEnd == std::string::npos ? 0 : defsEnd); at != std::string::npos;
         at = svg.find("<path", at + 1))
        ++n;
    return n;
}

// The write-in lines of the sheet survive an RTF save: the RTF holds the rules and frames the PDF
// of the same pages draws, both as many as the pages have.
TEST(PupilRep2, RtfKeepsTheRulesThePdfHas) {
    Sheet s;
    s.t.ctx.targets.CurrentTargetsOn = true;
    s.t.ctx.targets.YearAheadTargetsOn = true;
    s.current().edit();
    s.current().setField("READING", dbf::Value::blankOf(dbf::ValueType::Number));  // a line to write on
    s.current().post();
    TfmPupilRep2 form(pupilReportParts(s.t.ctx), {}, {});
    const auto pages = s.pages(form);
    ASSERT_FALSE(pages.empty());
    int lines = 0, outlined = 0, filled = 0, shapes = 0;
    for (const Page &p : pages) {
        lines += static_cast<int>(p.lines.size());
        for (const BoxItem &b : p.boxes) {
            outlined += b.pen.isValid() ? 1 : 0;
            filled += b.fill.isValid() ? 1 : 0;
            ++shapes;
        }
    }
    ASSERT_GT(lines, 0);
    const std::string dir = test::outputFolder("pupil-rep2-rules");
    const auto write = [&form](ReportExporter &&e, const std::string &path) {
        ReportPages out(form.report(), RenderTarget::File);
        e.write(out, path, {form.report().title, {}});
    };
    write(PdfExporter(), dir + "/sheet.pdf");
    write(RtfExporter(), dir + "/sheet.rtf");
    // The PDF draws a path for each rule, each frame's outline and each fill.
    EXPECT_EQ(pdfDrawnShapes(dir + "/sheet.pdf"), lines + outlined + filled);
    std::ifstream in(dir + "/sheet.rtf", std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, int> objects = rtfDrawingObjects(rtf);
    EXPECT_EQ(objects[""], 0);
    EXPECT_EQ(objects["dpline"], lines);
    EXPECT_EQ(objects["dprect"] + objects["dpellipse"], outlined);
    EXPECT_EQ(objects["dprect"] + objects["dpellipse"] + objects["dprect fill"] + objects["dpellipse fill"], shapes);
    // The texts still read back in a plain reader.
    EXPECT_NE(test::runCommand("unrtf --text '" + dir + "/sheet.rtf' 2>/dev/null")
                  .find("TARLO data recording and checking sheets"),
              std::string::npos);
}

TEST(PupilRep2, HistoryColumnsPrintOnlyWithAHistoryYearAndTheTick) {
    Sheet s;
    ASSERT_GE(s.t.ctx.years.HistoryYearCount, 1);
    PupilRep2Options ticked{true};
    TfmPupilRep2 with(pupilReportParts(s.t.ctx), ticked, {});
    EXPECT_TRUE(with.showHistory());
    const auto pages = s.pages(with);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(with.table().columns.size(), 4u);
    EXPECT_EQ(with.table().columns[1].heading, "Assessment result for Summer " + s.t.ctx.years.yearText(-1));
    EXPECT_EQ(with.table().columns[3].heading, "Current assessment");
    EXPECT_NE(s.run(pages[0], "lblHeading2"), nullptr);
    // Last year's result of the same pupil.
    core::TableComponent &last = s.t.ctx.dmPupilData.taMinus(1);
    ASSERT_TRUE(last.locate("PUPIL_ID", dbf::Value::number(s.pupil)));
    const dbf::Value reading = last.field("READING");
    const int code = reading.isBlank() ? 0 : static_cast<int>(reading.asNumber());
    EXPECT_EQ(aspectRow(with.table(), aspectName(s.t.ctx, "READING")).cell(1).display(),
              code ? core::LevelNameOfCode(s.t.ctx.lookups.Levels, code) : "")
        << "master " << (last.master() != nullptr) << " order " << last.order();
    TfmPupilRep2 without(pupilReportParts(s.t.ctx), {}, {});
    EXPECT_FALSE(without.showHistory());
    s.t.ctx.years.HistoryYearCount = 0;
    TfmPupilRep2 none(pupilReportParts(s.t.ctx), ticked, {});
    EXPECT_FALSE(none.showHistory());
}

// The sheet's preparation asks for the options only when there is a history year to show, and a
// cancelled dialog ends the run without a sheet.
class Services : public ReportDispatchServices {
public:
    int sheets = 0;  // forms made: each is made under the busy cursor
    std::string yearTableComponent(int) const override { return {}; }
    void unlinkYearTables() override {}
    void linkYearTables() override {}
    void setBusyCursor(bool busy) override { sheets += busy ? 1 : 0; }
    void log(const std::string &) override {}
};

TEST(PupilRep2, OptionsAskedOnlyWithAHistoryYear) {
    Sheet s;
    ::tarlo::test::ScriptedUserInterface ui;
    const int history = s.t.ctx.years.HistoryYearCount;
    ASSERT_GT(history, 0);
    struct Case {
        int history;
        bool ok;
        int asked, sheets;
    };
    for (const Case c : {Case{0, false, 0, 1}, Case{history, true, 1, 1}, Case{history, false, 1, 0}}) {
        s.t.ctx.years.HistoryYearCount = c.history;
        Services services;
        ReportDispatcher d(ui, services);
        int asked = 0;
        auto forms = std::make_shared<PupilReportForms>(pupilReportParts(s.t.ctx), ui, nullptr, nullptr,
                                                        [&](PupilRep2Options &) {
                                                            ++asked;
                                                            return c.ok;
                                                        });
        forms->registerForms(d);
        // No action: the sheet is made and freed without output.
        d.RunNamedReport("IndividualPupilDataRecordingSheet", "", false, {}, "");
        EXPECT_EQ(asked, c.asked) << c.history << c.ok;
        EXPECT_EQ(services.sheets, c.sheets) << c.history << c.ok;
    }
    s.t.ctx.years.HistoryYearCount = history;
}

// The right edge of the rightmost word pdftotext finds on the PDF's first page, and the page's width
// (points).
std::pair<double, double> rightmostWord(const std::string &pdf) {
    const std::string boxes = test::runCommand("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
    double right = 0, page = 0;
    const std::regex word(R"re(xMax="([\d.]+)")re"), width(R"re(<page width="([\d.]+)")re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        right = std::max(right, std::stod((*it)[1]));
    if (std::smatch m; std::regex_search(boxes, m, width)) page = std::stod(m[1]);
    return {right, page};
}

// A pupil whose surname fills its 35 characters, in letters outside ASCII or in capitals: the
// sheet's heading names the pupil whole, wraps inside the page at a blank and pushes the
// introduction down, and the sheet writes its PDF, which names the pupil too with every word
// inside the page.
TEST(PupilRep2, TheLongestNamesPrintInsideThePageAndWriteTheirPdf) {
    Sheet s;
    const std::string dir = test::outputFolder("pupil-rep2-names");
    const double body = PageSetup{}.bodyWidthUnits();
    for (const std::string surname : {"ŻÓŁKIEWSKA-WIŚNIEWSKA-BRZĘCZYSZCZY", "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ",
                                      "WWWWWWWWWWWWWWWWW-WWWWWWWWWWWWWWWWW",
                                      "欧阳诸葛司马上官东方皇甫尉迟公羊澹台公冶宗政濮阳淳于单于太叔申屠公孙"}) {
        SCOPED_TRACE(surname);
        s.current().edit();
        s.current().setField("SURNAME", dbf::Value::text(surname));
        s.current().setField("CLASS", dbf::Value::text("5A"));
        s.current().post();
        TfmPupilRep2 form(pupilReportParts(s.t.ctx), {}, {});
        const auto pages = s.pages(form);
        ASSERT_EQ(pages.size(), 1u);
        bool named = false;
        double headingBottom = 0;
        int headingLines = 0;
        for (const TextRun &r : pages.front().texts) {
            named = named || r.text.find(surname) != std::string::npos;
            if (r.control != "lblPRepNameClass") continue;
            ++headingLines;
            headingBottom = std::max(headingBottom, r.rect.bottom());
            EXPECT_FALSE(r.cut);
            EXPECT_LE(r.rect.right(), unitsFromMm(PageSetup{}.marginLeftMm) + body + 0.5);
            EXPECT_LE(TextMetrics::instance().width(r.font, r.text), r.rect.width() + 0.5) << r.text;
        }
        EXPECT_TRUE(named);
        EXPECT_EQ(headingLines, 2);  // "... for Ann" then the surname and class
        const TextRun *intro = s.run(pages.front(), "meIntro");
        ASSERT_NE(intro, nullptr);
        EXPECT_GE(intro->rect.top(), headingBottom);
        const std::string stem = dir + "/" + std::to_string(surname.size());
        ReportPages out(form.report(), RenderTarget::File);
        PdfExporter().write(out, stem + ".pdf", {form.report().title, {}});
        EXPECT_NE(test::runCommand("pdftotext '" + stem + ".pdf' -").find(surname.substr(0, 12)), std::string::npos);
        const auto [right, page] = rightmostWord(stem + ".pdf");
        EXPECT_GT(page, 0);
        EXPECT_LE(right, page - 72.0 * 10 / 25.4 + 0.5);  // inside the 10 mm margin
        ReportPages picture(form.report(), RenderTarget::File);
        PictureExporter(PictureExporter::Format::Png, 96).write(picture, stem + ".png", {form.report().title, {}});
    }
}

// The pages of a PDF as pdftotext lays them out, each as its lines.
std::vector<std::vector<std::string>> pdfPageLines(const std::string &pdf) {
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (char c : test::pdfText(pdf)) {
        if (c == '\f') {
            if (!line.empty()) pages.back().push_back(line);
            line.clear();
            pages.emplace_back();
        } else if (c == '\n') {
            pages.back().push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) pages.back().push_back(line);
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

std::string trimmedLine(const std::string &l) {
    const auto from = l.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : l.substr(from, l.find_last_not_of(' ') - from + 1);
}

std::multiset<std::string> wordsOf(const std::string &text) {
    std::multiset<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// A sheet printed on a page too short for it (A5 on its side: A4's width, half its height) runs
// onto more pages. Each page it runs onto names the sheet again, "... (continued)" under the
// system title, and repeats the column headings over its rows; every aspect prints once, on one
// page. Read back from the PDF with pdftotext. The same sheet on A4 takes one page and says
// nothing of a continuation.
TEST(PupilRep2, ASheetRunningOntoMorePagesNamesItselfAndRepeatsItsHeadings) {
    Sheet s;
    s.current().edit();
    s.current().setField("CLASS", dbf::Value::text("5A"));
    s.current().post();
    const core::YearGlobals &years = s.t.ctx.years;
    const std::string caption = "Data recording and checking sheet for " +
                                core::trimmed(s.current().field("FORENAME").asText()) + " " +
                                core::trimmed(s.current().field("SURNAME").asText()) + " in class 5A";
    // The columns of levels the target settings print, under their headings.
    std::vector<std::string> headings = {"Current assessment"};
    if (s.t.ctx.targets.CurrentTargetsOn)
        headings.push_back("Current target for Summer " + std::to_string(years.EffectiveYear));
    if (s.t.ctx.targets.YearAheadTargetsOn)
        headings.push_back("Current target for Summer " + std::to_string(years.EffectiveYear + 1));
    std::multiset<std::string> headingWords;
    for (const std::string &h : headings) headingWords.merge(wordsOf(h));
    std::vector<std::string> aspects;
    for (const core::AspectRow &a : s.t.ctx.lookups.Subjects.aspects)
        if (aspects.size() < 26) aspects.push_back(a.name);
    // The line of a page that starts a row of the aspect table: the aspect's name, then a gap or
    // a bracketed remark ("[NC Levels only]").
    const auto aspectAt = [&aspects](const std::string &line) -> std::optional<std::string> {
        const std::string l = trimmedLine(line);
        for (const std::string &a : aspects)
            if (l.rfind(a, 0) == 0 &&
                (l.size() == a.size() || l.compare(a.size(), 2, "  ") == 0 || l.compare(a.size(), 2, " [") == 0))
                return a;
        return std::nullopt;
    };
    // An aspect named as its subject's heading prints twice: the heading, then its row.
    const std::set<std::string> subjectHeadings = {"Language and Literacy", "Mathematics", "Science",
                                                   "Foundation subjects",   "PSHE",        "Religious Education"};

    const std::string dir = test::outputFolder("pupil-rep2-continued");
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "A5 on its side" : "A4");
        const PupilReportParts parts = pupilReportParts(s.t.ctx);
        TfmPupilRep2 form(parts, {}, pupilRep2Input(parts));
        if (small) {
            form.report().page.pageWidthMm = 148;
            form.report().page.pageHeightMm = 210;
            form.report().page.landscape = true;
        }
        const std::string pdf = dir + (small ? "/a5.pdf" : "/a4.pdf");
        ReportPages out(form.report(), RenderTarget::File);
        PdfExporter().write(out, pdf, {form.report().title, {}});
        const auto pages = pdfPageLines(pdf);
        ASSERT_EQ(int(pages.size()), test::pdfPages(pdf));
        if (small)
            ASSERT_GE(pages.size(), 2u);
        else
            ASSERT_EQ(pages.size(), 1u);
        std::map<std::string, int> printed;  // by aspect, how many times
        for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const std::vector<std::string> &lines = pages[p];
            const std::string named = p == 0 ? caption : caption + " (continued)";
            std::size_t at = 0;
            while (at < lines.size() && trimmedLine(lines[at]) != named) ++at;
            ASSERT_LT(at, lines.size()) << "the page does not name the sheet: " << named;
            EXPECT_EQ(trimmedLine(lines[0]), years.fullSystemTitle());
            std::size_t first = at + 1;
            while (first < lines.size() && !aspectAt(lines[first])) ++first;
            ASSERT_LT(first, lines.size()) << "no aspect on the page";
            // Between the sheet's name and its first row: every heading, word for word.
            std::multiset<std::string> above;
            for (std::size_t k = at + 1; k < first; ++k) above.merge(wordsOf(lines[k]));
            for (const std::string &w : headingWords) EXPECT_GE(above.count(w), headingWords.count(w)) << w;
            int continued = 0;  // lines saying so: one on each page after the first
            for (const std::string &l : lines) {
                if (const auto a = aspectAt(l)) ++printed[*a];
                continued += l.find("(continued)") != std::string::npos ? 1 : 0;
            }
            EXPECT_EQ(continued, p > 0 ? 1 : 0);
        }
        for (const std::string &a : aspects) EXPECT_EQ(printed[a], 1 + int(subjectHeadings.count(a))) << a;
    }
}

// The words of a line one space apart (pdftotext puts a caption's "  [" as " [").
std::string singleSpaced(const std::string &line) {
    std::istringstream in(line);
    std::string out;
    for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
    return out;
}

// A subject's heading never ends a page with its aspects on the next: whatever the height of the
// paper, the page that prints a heading prints the heading's first aspect under it. The sheet is
// printed on pages from 100 mm high up to A5's 148 mm (A4's width, on its side), read back from the
// PDF page by page, and each heading and aspect found in the order the sheet's table has them.
TEST(PupilRep2, ASubjectHeadingStaysOnThePageOfItsFirstAspect) {
    Sheet s;
    const PupilReportParts parts = pupilReportParts(s.t.ctx);
    const std::string dir = test::outputFolder("pupil-rep2-headings");
    int pagesEnded = 0;  // headings that stood last on a page before the page break moved them
    for (int height = 100; height <= 148; height += 4) {
        SCOPED_TRACE(std::to_string(height) + " mm high");
        TfmPupilRep2 form(parts, {}, pupilRep2Input(parts));
        form.report().page.pageWidthMm = height;
        form.report().page.pageHeightMm = 210;
        form.report().page.landscape = true;
        struct Item {
            std::string text;
            bool heading;
        };
        std::vector<Item> items;  // what the sheet prints under its opening, in order
        for (const table::TableRow &row : form.report().table->rows()) {
            if (row.kind == table::RowKind::GroupHeader && row.level > 1 && !row.caption.empty())
                items.push_back({singleSpaced(row.caption), true});
            else if (row.kind == table::RowKind::Detail && !row.cell(0).display().empty())
                // The aspect's name, without a remark after it ("  [NC Levels only]").
                items.push_back(
                    {trimmedLine(row.cell(0).display().substr(0, row.cell(0).display().find("  "))), false});
        }
        ASSERT_GT(std::count_if(items.begin(), items.end(), [](const Item &i) { return i.heading; }), 3);
        const std::string pdf = dir + "/sheet-" + std::to_string(height) + ".pdf";
        ReportPages out(form.report(), RenderTarget::File);
        PdfExporter().write(out, pdf, {form.report().title, {}});
        const auto pages = pdfPageLines(pdf);
        ASSERT_EQ(int(pages.size()), test::pdfPages(pdf));
        std::vector<std::size_t> pageOf;
        std::size_t page = 0, line = 0;
        for (const Item &item : items) {
            bool found = false;
            while (!found && page < pages.size()) {
                for (; line < pages[page].size() && !found; ++line) {
                    const std::string l = singleSpaced(pages[page][line]);
                    found = item.heading ? l == item.text
                                         : l.rfind(item.text, 0) == 0 &&
                                               (l.size() == item.text.size() || l[item.text.size()] == ' ');
                }
                if (!found) ++page, line = 0;
            }
            ASSERT_TRUE(found) << "not printed in order: " << item.text;
            pageOf.push_back(page);
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!items[k].heading) continue;
            ASSERT_LT(k + 1, items.size());
            ASSERT_FALSE(items[k + 1].heading) << items[k].text << " has no aspect";
            EXPECT_EQ(pageOf[k + 1], pageOf[k])
                << "\"" << items[k].text << "\" ends page " << pageOf[k] + 1 << " and its first aspect \""
                << items[k + 1].text << "\" starts page " << pageOf[k + 1] + 1;
            // A heading moved over the page break leaves its page's last line to the aspect before.
            if (k > 0 && pageOf[k] != pageOf[k - 1]) ++pagesEnded;
        }
    }
    EXPECT_GT(pagesEnded, 0) << "no height put a heading at a page's foot: the test shows nothing";
}

// The sheet as Reports | "Reports and graphs about individual pupils" runs it: the options in
// their own dialog over the main window, accepted, then the preview, closed with Escape; twice, the
// dialog kept between runs. The program then ends as it does: the main window goes first, then the
// report forms with the dispatcher; a forms object that goes first takes its dialog along.
TEST(PupilRep2, ThePreviewOpensAndClosesAndTheProgramEndsCleanly) {
    Sheet s;
    ASSERT_GT(s.t.ctx.years.HistoryYearCount, 0);
    ::tarlo::test::ScriptedUserInterface ui;
    for (const bool windowFirst : {true, false}) {
        SCOPED_TRACE(windowFirst ? "the main window goes first" : "the forms go first");
        Services services;
        auto window = std::make_unique<QWidget>();
        window->show();
        QWidget *parent = window.get();
        auto dispatcher = std::make_unique<ReportDispatcher>(ui, services);
        auto forms = std::make_shared<PupilReportForms>(
            pupilReportParts(s.t.ctx), ui, [parent] { return parent; }, nullptr);
        forms->registerForms(*dispatcher);
        std::vector<std::string> answered;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) return;
            answered.push_back(w->windowTitle().toStdString());
            if (auto *report = w->findChild<QPushButton *>(QStringLiteral("bbReport"))) {
                report->click();
                return;
            }
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &escape);
        });
        answer.start();
        for (int run = 0; run < 2; ++run)
            dispatcher->RunNamedReport("IndividualPupilDataRecordingSheet", "", false, {}, "Preview");
        answer.stop();
        const std::vector<std::string> expected = {"Data recording and checking sheet options...", kPupilRep2Title,
                                                   "Data recording and checking sheet options...", kPupilRep2Title};
        EXPECT_EQ(answered, expected);
        EXPECT_EQ(services.sheets, 2);
        EXPECT_TRUE(ui.messages().empty());
        auto *kept = parent->findChild<QWidget *>(QStringLiteral("TfmPupilRep2Dialog"));
        ASSERT_NE(kept, nullptr);
        if (windowFirst) {
            window.reset();
            forms.reset();
            dispatcher.reset();
        } else {
            QPointer<QWidget> dialog = kept;
            forms.reset();
            dispatcher.reset();
            EXPECT_TRUE(dialog.isNull());
            window.reset();
        }
    }
}

}  // namespace
}  // namespace tarlo::reports
