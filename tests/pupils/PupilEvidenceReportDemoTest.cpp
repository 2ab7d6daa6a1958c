// The evidence report of a School demo pupil with the evidence code's file rules and pictures:
// a stored file is found and named by its kind, a missing one is reported, and the report saves as a PDF in "Saved
// reports" under the evidence prefix; pdftotext reads back the items of one year, or of every year
// under its year line.

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>

#include "core/base/CursorReading.h"
#include "core/base/Year.h"
#include "pupils/evidence/EvidenceReportMedia.h"
#include "reports/defs/PupilReports.h"
#include "reports/defs/ReportsContext.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PictureExporter.h"
#include "tests/pupils/DataEntryWorld.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

class NoPrinting : public reports::ReportPrinting {
public:
    bool printWithSetup(reports::Report &) override { return false; }
};

TEST(PupilEvidenceReportDemo, ADemoPupilsEvidenceIsFoundPicturedAndSaved) {
    offscreenApp();
    World w(false);
    core::AppContext &ctx = w.t.ctx;
    core::TableComponent &all = ctx.dmPupilData.taEvidence2;
    ASSERT_TRUE(all.isOpen());
    const double pupil = w.pupil;
    const std::string thisYear = ctx.years.yearText();
    const std::string lastYear = std::to_string(std::stoi(thisYear) - 1);
    // Items of the pupil: a picture stored with its thumbnail and one whose file has gone this
    // year, and a picture of last year.
    std::filesystem::create_directories(ctx.folders.EvidenceFolder);
    std::filesystem::create_directories(ctx.folders.ThumbnailsFolder);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(ctx.folders.EvidenceFolder + "/graphpages1.png")));
    ASSERT_TRUE(picture.save(QString::fromStdString(ctx.folders.ThumbnailsFolder + "/graphpages1_t.png")));
    auto add = [&](const std::string &year, const char *file, const char *thumb, const char *summary) {
        all.append();
        all.setField("PUPIL_ID", dbf::Value::number(pupil));
        all.setField("YEAR", dbf::Value::text(year));
        all.setField("FILENAME", dbf::Value::text(file));
        all.setField("THUMBNAIL", dbf::Value::text(thumb));
        all.setField("SUMMARY", dbf::Value::text(summary));
        all.setField("READING", dbf::Value::logical(true));
        all.post();
    };
    add(thisYear, "graphpages1.png", "graphpages1_t.png", "A picture");
    add(lastYear, "graphpages1.png", "", "Last summer's picture");
    add(thisYear, "graphpages2.jpg", "", "Gone");
    // As the window filters it to the pupil on screen.
    all.setFilter("PUPIL_ID = " + std::to_string(static_cast<long>(pupil)));

    reports::EvidenceReportDialogState answer{core::Year(ctx.years.EffectiveYear), "Save", false};
    auto form = reports::makePupilEvidenceReport(reports::pupilReportParts(ctx), answer.scope(), answer.year(),
                                                 evidence::evidenceReportMedia(ctx.folders, ctx.lookups));
    reports::ReportPages pages(form->report(), reports::RenderTarget::Preview);
    reports::Page page;
    ASSERT_TRUE(pages.next(page));
    std::vector<std::string> types;
    for (const reports::TextRun &r : page.texts)
        if (r.control == "lblType") types.push_back(r.text);
    ASSERT_EQ(types.size(), 3u);
    // Last year's picture first, then this year's picture named by its kind and the missing file.
    EXPECT_FALSE(types[0].empty());
    EXPECT_FALSE(types[1].empty());
    EXPECT_NE(types[1], "Evidence file missing");
    EXPECT_EQ(types[2], "Evidence file missing");
    EXPECT_TRUE(page.hasText("Year"));

    reports::renderPageImage(page, 1.0).save(
        QString::fromStdString(std::string(TARLO_BINARY_DIR) + "/test-output/pupils/EvidenceReport.png"));
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/pupils/evidence-report";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string name = core::fieldText(w.current(), "FORENAME") + " " + core::fieldText(w.current(), "SURNAME");
    NoPrinting printing;
    // Saved through the window's family, for all years and for this year: pdftotext reads back the
    // items of the scope only, each year's under its year line.
    struct Case {
        bool forYear;
        std::string fileName, title;
        std::vector<std::string> listed, absent;
    } cases[] = {
        {false,
         "TARLO Evidence for All Years for " + name,
         "Individual Pupil Evidence Report for all years for",
         {"Year " + lastYear, "Last summer's picture", "Year " + thisYear, "A picture", "Gone"},
         {}},
        {true,
         "TARLO Evidence for " + thisYear + " for " + name,
         "Individual Pupil Evidence Report for " + thisYear + " for",
         {"A picture", "Gone"},
         {"Last summer's picture", "Year " + lastYear}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        const reports::EvidenceReportDialogState asked{core::Year(ctx.years.EffectiveYear), "Save", c.forYear};
        const std::string file = dir + "/" + c.fileName + ".pdf";
        w.t.ui.answerFile(ui::FileAnswer{file, 1});
        reports::PupilOutputServices services{w.t.ui, printing, dir, {}, {}};
        reports::keepTablePosition(services, c.forYear ? static_cast<core::TableComponent &>(ctx.dmPupilData.taEvidence)
                                                       : all);
        const auto result = reports::runPupilOutput(
            reports::PupilOutputAction::Save,
            reports::pupilEvidenceOutput(reports::pupilReportParts(ctx), asked,
                                         [&ctx] { return evidence::evidenceReportMedia(ctx.folders, ctx.lookups); }),
            core::fieldText(w.current(), "FORENAME"), core::fieldText(w.current(), "SURNAME"), services);
        EXPECT_EQ(result.outcome, reports::PupilOutputOutcome::Done);
        EXPECT_EQ(w.t.ui.asked().back().file.fileName, c.fileName);
        ASSERT_TRUE(std::filesystem::exists(file));
        const std::string text = tarlo::test::pdfWords(file);
        EXPECT_NE(text.find(c.title), std::string::npos) << text;
        std::size_t at = 0;
        for (const std::string &item : c.listed) {
            const std::size_t found = text.find(item, at);
            EXPECT_NE(found, std::string::npos) << item << " in order in\n" << text;
            if (found != std::string::npos) at = found + item.size();
        }
        for (const std::string &item : c.absent) EXPECT_EQ(text.find(item), std::string::npos) << item << "\n" << text;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarlo::pupils::test
