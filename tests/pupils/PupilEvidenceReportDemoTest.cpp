// The evidence report of a School demo pupil with the evidence code's file rules and pictures:
// a stored file is found and named by its kind, a missing one is reported, and the report saves as a PDF in "Saved
// reports" under the evidence prefix (pdftotext reads its title back).

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>

#include "core/base/CursorReading.h"
#include "pupils/evidence/EvidenceReportMedia.h"
#include "reports/defs/PupilReports.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PictureExporter.h"
#include "tests/pupils/DataEntryWorld.h"
#include "TarloTestPaths.h"

namespace tarlo::pupils::test {
namespace {

void app() {
    static int argc = 1;
    static char name[] = "tarlo_evidence_report_tests";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class NoPrinting : public reports::ReportPrinting {
public:
    bool printWithSetup(reports::Report &) override { return false; }
};

TEST(PupilEvidenceReportDemo, ADemoPupilsEvidenceIsFoundPicturedAndSaved) {
    app();
    World w(false);
    core::AppContext &ctx = w.t.ctx;
    core::TableComponent &all = ctx.dmPupilData.taEvidence2;
    ASSERT_TRUE(all.isOpen());
    const double pupil = w.pupil;
    // Two items of the pupil: a picture stored with its thumbnail, and one whose file has gone.
    std::filesystem::create_directories(ctx.folders.EvidenceFolder);
    std::filesystem::create_directories(ctx.folders.ThumbnailsFolder);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(ctx.folders.EvidenceFolder + "/graphpages1.png")));
    ASSERT_TRUE(picture.save(QString::fromStdString(ctx.folders.ThumbnailsFolder + "/graphpages1_t.png")));
    auto add = [&](const char *file, const char *thumb, const char *summary) {
        all.append();
        all.setField("PUPIL_ID", dbf::Value::number(pupil));
        all.setField("YEAR", dbf::Value::text(ctx.years.CurrentYear));
        all.setField("FILENAME", dbf::Value::text(file));
        all.setField("THUMBNAIL", dbf::Value::text(thumb));
        all.setField("SUMMARY", dbf::Value::text(summary));
        all.setField("READING", dbf::Value::logical(true));
        all.post();
    };
    add("graphpages1.png", "graphpages1_t.png", "A picture");
    add("graphpages2.jpg", "", "Gone");
    // As the window filters it to the pupil on screen.
    all.setFilter("PUPIL_ID = " + std::to_string(static_cast<long>(pupil)));

    reports::EvidenceReportDialogState answer{"", "Save", false};
    auto form =
        reports::makePupilEvidenceReport(ctx, answer.scope(), answer.year(), evidence::evidenceReportMedia(ctx));
    reports::ReportPages pages(form->report(), reports::RenderTarget::Preview);
    reports::Page page;
    ASSERT_TRUE(pages.next(page));
    std::vector<std::string> types;
    for (const reports::TextRun &r : page.texts)
        if (r.control == "lblType") types.push_back(r.text);
    ASSERT_EQ(types.size(), 2u);
    // In file-name order: the picture named by its kind, then the missing file.
    EXPECT_FALSE(types[0].empty());
    EXPECT_NE(types[0], reports::kEvidenceFileMissingText);
    EXPECT_EQ(types[1], reports::kEvidenceFileMissingText);
    EXPECT_TRUE(page.hasText("Year"));

    reports::renderPageImage(page, 1.0).save(
        QString::fromStdString(std::string(TARLO_BINARY_DIR) + "/test-output/pupils/EvidenceReport.png"));
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/pupils/evidence-report";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string name = core::fieldText(w.current(), "FORENAME") + " " + core::fieldText(w.current(), "SURNAME");
    const std::string file = dir + "/TARLO Evidence for All Years for " + name + ".pdf";
    w.t.ui.answerFile(ui::FileAnswer{file, 1});
    NoPrinting printing;
    reports::PupilOutputServices services{w.t.ui, printing, dir, {}, {}};
    reports::keepTablePosition(services, all);
    const auto result = reports::runPupilOutput(
        reports::PupilOutputAction::Save,
        reports::pupilEvidenceOutput(ctx, answer, [&ctx] { return evidence::evidenceReportMedia(ctx); }),
        core::fieldText(w.current(), "FORENAME"), core::fieldText(w.current(), "SURNAME"), services);
    EXPECT_EQ(result.outcome, reports::PupilOutputOutcome::Done);
    EXPECT_EQ(w.t.ui.asked().back().file.fileName, "TARLO Evidence for All Years for " + name);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::string text;
    if (FILE *f = popen(("pdftotext -layout '" + file + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        pclose(f);
    }
    EXPECT_NE(text.find("Individual Pupil Evidence Report for all years for"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarlo::pupils::test
