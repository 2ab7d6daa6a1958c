// The target versus actual report on SYN (F8: READING, year group 6): each pupil's page to PDF,
// read back by pdftotext for its texts and through the page model for the cells and their colours.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "core/base/Text.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/YearTables.h"
#include "progress/ProgressContext.h"
#include "progress/ProgressReportForms.h"
#include "progress/TfmPupilRep.h"
#include "progress/TfmPupilTargetRep.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "TarloTestPaths.h"

namespace tarlo::progress::test {
namespace {

namespace fs = std::filesystem;
using analysis::test::SynPupil;
using analysis::test::SynTree;

// Index 0 of codes is the current year and index 1 the year before, so last goes into last year's
// table while target and result belong to this year. With the year group fixed at 6, the three
// codes alone make the pages' figures differ.
SynPupil pupil(const char *surname, int last, int target, int result) {
    SynPupil p;
    p.surname = surname;
    p.forename = "Al";
    p.yearGroup = 6;
    p.codes[1]["READING"] = last;
    p.codes[0]["READ_T1"] = target;
    p.codes[0]["READING"] = result;
    return p;
}

TEST(TargetReport, F8PagesShowTargetsMetAndProgressAgainstExpectation) {
    // P1 last 9, target 13, result 14; P2 meets its target exactly; P3 starts out of range; P4 has no
    // record last year (removed below).
    SynTree t({pupil("Pike", 9, 13, 14), pupil("Quay", 9, 13, 13), pupil("Rill", 14, 16, 15), pupil("Sole", 9, 13, 14)});
    core::AppContext &ctx = t.ctx;
    ctx.targets.CurrentTargetsOn = ctx.targets.YearAheadTargetsOn = true;
    const std::string basisNeed = "Default";  // no needs recorded: "ANY"
    core::OpenYearTablesUpTo(core::yearTableSet(ctx), 1);
    // The year tables are unlinked while last year's table is put in its own order and moved by
    // hand, and linked again before the form reads them. The order must be PUPIL_ID before the
    // seek, since the key is a pupil ID.
    core::UnlinkYearTables(core::yearTableSet(ctx));
    core::TableComponent &last = ctx.dmPupilData.taMinus(1);
    last.setOrder("PUPIL_ID");
    ASSERT_TRUE(last.seek(core::pupilKey(4)));
    last.deleteRecord();
    core::LinkYearTablesToCurrentYear(core::yearTableSet(ctx));
    core::TableComponent &m = ctx.dmPupilData.taMinus0;
    if (!m.isOpen()) m.open();
    // In PUPIL_ID order the pages come out as Pike, Quay, Rill, Sole, so page p can be compared
    // with expected[p].
    m.setOrder("PUPIL_ID");

    TfmPupilTargetRep form(contextReportRequest(progressParts(ctx), ProgressView::Targets,
                                                std::make_unique<reports::CursorRows>(m),
                                                basisNeed));
    std::vector<reports::Page> pages;
    {
        reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
        reports::Page p;
        while (layout.next(p)) pages.push_back(std::move(p));
    }
    ASSERT_EQ(pages.size(), 4u);
    const ProgressRow *reading = nullptr;
    // reading points into rows, so rows must stay alive and unchanged while the lambda below is in
    // use.
    const std::vector<ProgressRow> rows = progressRows(ctx.lookups.Subjects);
    for (const ProgressRow &r : rows)
        if (r.key == "READING") reading = &r;
    ASSERT_NE(reading, nullptr);
    // The READING cells of a page, columns 1-8, as printed, and the colour of each: the cells of
    // the printed row whose first cell is the aspect's caption, a column each (all eight print).
    for (int c = 1; c <= 8; ++c) ASSERT_TRUE(columnShown(ProgressView::Targets, c, true, true)) << c;
    auto cells = [&](const reports::Page &page) {
        // Nine entries let the index be the column number, with entry 0 unused. A cell without a
        // text run keeps its empty string and so equals the "" expected of a blank cell.
        std::vector<std::pair<std::string, QColor>> out(9);
        for (const reports::TextRun &caption : page.texts) {
            // The caption's band picks out the row. lblCell1 holds the caption itself, which puts
            // column c in lblCell(c + 1).
            if (caption.control != "lblCell1" || caption.text != reading->caption) continue;
            for (const reports::TextRun &run : page.texts)
                for (int c = 1; c <= 8; ++c)
                    if (run.band == caption.band && run.control == "lblCell" + std::to_string(c + 1))
                        out[static_cast<std::size_t>(c)] = {run.text, run.color};
        }
        return out;
    };
    const QColor green(0, 128, 0), black(Qt::black);
    struct Expect {
        const char *cells[9];
        // outcome is the colour of column 4 and expectedMet that of column 8. Where column 4 is a
        // tick or column 8 is blank, the black given is not compared.
        QColor outcome, expectedMet;
    };
    // For Pike the outcome is 14 - 13 = +1.00, the target progress 13 - 9 = +4.00 and the actual
    // progress 14 - 9 = +5.00, which less the expected 3.50 leaves +1.50. Rill has no expected
    // progress (OOR), so column 8 is blank. Sole lacks last year's figure, but the outcome needs
    // only this year's.
    const Expect expected[] = {
        {{"", "P09", "13", "14", "+1.00", "+4.00", "+5.00", "+3.50", "+1.50"}, green, green},
        {{"", "P09", "13", "13", "\u2713", "+4.00", "+4.00", "+3.50", "+0.50"}, black, green},
        {{"", "14", "16", "15", "-1.00", "+2.00", "+1.00", "OOR", ""}, QColor(Qt::red), black},
        {{"", "", "13", "14", "+1.00", "", "", "", ""}, green, black},
    };
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        const auto got = cells(pages[p]);
        for (int c = 1; c <= 8; ++c) EXPECT_EQ(got[static_cast<std::size_t>(c)].first, expected[p].cells[c]) << c;
        if (!got[4].first.empty() && got[4].first != "\u2713") {
            EXPECT_EQ(got[4].second, expected[p].outcome);
        }
        if (!got[8].first.empty()) {
            EXPECT_EQ(got[8].second, expected[p].expectedMet);
        }
    }

    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/progress";
    fs::create_directories(dir);
    const std::string pdf = dir + "/IndividualPupilTargetReport.pdf";
    // An old PDF is removed first, so the text read back can only come from this run.
    fs::remove(pdf);
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    ASSERT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    const std::string text = ::tarlo::test::pdfText(pdf);
    EXPECT_NE(text.find("TARLO target vs actual progress report for Al Pike"), std::string::npos) << text;
    EXPECT_NE(text.find("Expected progress values ignore category of need"), std::string::npos);
    EXPECT_NE(text.find("Key to colour coding:"), std::string::npos);
    EXPECT_NE(text.find("Progress below target or expectation"), std::string::npos);
    EXPECT_EQ(form.report().title, "TARLO target vs actual report");
    // Each pupil's page prints the Reading line with the figures worked out above, in order.
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        const std::string page = std::to_string(p + 1);
        // The -layout option keeps a table row on one text line, which the pattern relies on; -f
        // and -l restrict the output to this pupil's page.
        const std::string pageText = ::tarlo::test::runCommand("pdftotext -layout -f " + page + " -l " + page + " '" +
                                                               pdf + "' - 2>/dev/null");
        // Blank cells are left out of the pattern, so it checks the order of the figures; their
        // columns were checked on the page model above. The pattern runs to the line end, so an
        // extra figure fails it. Quoting is needed because + is a regex operator.
        std::string pattern = "(^|\\n) *" + reports::test::regexQuoted(reading->caption);
        for (int c = 1; c <= 8; ++c)
            if (*expected[p].cells[c]) pattern += " +" + reports::test::regexQuoted(expected[p].cells[c]);
        EXPECT_TRUE(std::regex_search(pageText, std::regex(pattern + " *(\\n|$)"))) << pattern << "\n" << pageText;
    }
    ::tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf + "' '" + dir + "/IndividualPupilTargetReport'");
}

}  // namespace
}  // namespace tarlo::progress::test
