// The evidence report of one pupil over a real evidence table and files: the kind and picture
// of each item (missing file, sound, thumbnail, icon), the ticks, a "Year" line per year for all
// years, pages numbered 1..n with the continuation header from page 2, the report's own title,
// and the evidence dialog's captions and answer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QTimer>

#include "core/dbf/cursor/Cursor.h"
#include "reports/defs/TfmPupilEvidenceReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/qt/TfmEvidenceReportDialog.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/reports/PageTextFaults.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::reports {
namespace {

using tarlo::test::offscreenApp;

QImage filled(QColor c) {
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

const std::vector<std::string> kFields = {
    "READING",  "WRITING",   "SPEAKING", "LISTENING", "NUMBER",  "USING",    "SHAPE",     "DATA",     "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART",       "CITIZEN", "DESIGN",   "GEOGRAPHY", "HISTORY",  "ICT",
    "MFL",      "MUSIC",     "PE",       "PSHE",      "RE",      "INTERACT", "INDEPEND",  "ATTENTION"};

struct Evidence {
    dbf::test::TempDir dir;
    dbf::Cursor table;
    std::string evidence, thumbnails;

    explicit Evidence(std::vector<core::test::CsvRow> rows) {
        offscreenApp();
        evidence = dir.file("Evidence");
        thumbnails = dir.file("Thumbnails");
        std::filesystem::create_directories(evidence);
        std::filesystem::create_directories(thumbnails);
        filled(Qt::yellow).save(QString::fromStdString(evidence + "/picture.png"));
        filled(Qt::magenta).save(QString::fromStdString(thumbnails + "/picture_t.png"));
        QFile wav(QString::fromStdString(evidence + "/song.wav"));
        wav.open(QIODevice::WriteOnly);
        wav.write("RIFF");
        wav.close();
        QFile doc(QString::fromStdString(evidence + "/notes.odt"));
        doc.open(QIODevice::WriteOnly);
        doc.write("PK");
        doc.close();
        core::test::writeTable(dir.file("EVIDENCE.DBF"), "EVIDENCE.DBF", rows);
        table.open(dir.file("EVIDENCE.DBF"));
        table.setOrder("PUP_YR_FN");
    }

    EvidenceReportMedia media() const {
        EvidenceReportMedia m;
        auto in = [](const std::string &folder) {
            return [folder](const std::string &name) {
                const std::string p = folder + "/" + name;
                return std::filesystem::exists(p) ? p : std::string();
            };
        };
        m.evidenceFile = in(evidence);
        m.thumbnailFile = in(thumbnails);
        m.typeText = [](const std::string &p) {
            if (p.ends_with(".png")) return std::string("PNG Image");
            if (p.ends_with(".wav")) return std::string("Wave Sound");
            return std::string("OpenDocument Text");
        };
        m.isAudio = [](const std::string &p) { return p.ends_with(".wav"); };
        m.fileIcon = [](const std::string &) { return filled(Qt::blue); };
        m.errorPicture = filled(Qt::red);
        m.audioPicture = filled(Qt::green);
        return m;
    }

    EvidenceReportInput input(const std::string &scope) const {
        EvidenceReportInput in;
        in.fullSystemTitle = "Tarlo 2011";
        in.forename = "Amy";
        in.surname = "Brown";
        in.EvidenceReportScope = scope;
        in.EvidenceReportYear = scope == "All" ? core::Year() : core::Year(2011);
        in.clock = [] { return FooterTime{2011, 7, 14, 10, 30, 0}; };
        return in;
    }
};

std::vector<Page> pagesOf(Report &r) {
    std::vector<Page> out;
    ReportPages pages(r, RenderTarget::Preview);
    Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

// The colour of the picture printed in the first column of each row, in order.
std::vector<QColor> rowPictures(const std::vector<Page> &pages) {
    std::vector<QColor> out;
    for (const Page &p : pages)
        for (const ImageItem &i : p.images)
            if (i.rect.left() < 100 && !i.image.isNull()) out.push_back(i.image.pixelColor(0, 0));
    return out;
}

core::test::CsvRow item(const std::string &year, const std::string &file, const std::string &thumb,
                        const std::string &summary, const std::vector<std::string> &ticks = {}) {
    core::test::CsvRow r{
        {"YEAR", year}, {"FILENAME", file}, {"THUMBNAIL", thumb}, {"SUMMARY", summary}, {"PUPIL_ID", "7"}};
    for (const std::string &t : ticks) r[t] = "T";
    return r;
}

TEST(PupilEvidenceReport, KindAndPictureOfEachItem) {
    Evidence e({item("2011", "a_missing.jpg", "", "Missing file"), item("2011", "b_song.wav", "", "A song"),
                item("2011", "", "", "No file"), item("2011", "picture.png", "picture_t.png", "Thumbnail", {"READING"}),
                item("2011", "notes.odt", "gone_t.png", "Icon")});
    // Rename so the files exist under the names the rows use.
    std::filesystem::rename(e.evidence + "/song.wav", e.evidence + "/b_song.wav");
    TfmPupilEvidenceReport form(e.table, kFields, e.input("Year"), e.media());
    EXPECT_EQ(form.report().title, "Individual Pupil Evidence Report for 2011 for Amy Brown");
    const auto pages = pagesOf(form.report());
    ASSERT_EQ(pages.size(), 1u);
    const Page &p = pages[0];
    EXPECT_TRUE(p.hasText("This is a report of evidence available."));
    EXPECT_FALSE(p.hasText("Year"));  // one year: no year lines
    const auto pictures = rowPictures(pages);
    ASSERT_EQ(pictures.size(), 5u);
    // In file-name order: no file, the missing file, the sound, the document, the picture.
    EXPECT_EQ(pictures[0], QColor(Qt::red));      // no file at all: Error.bmp
    EXPECT_EQ(pictures[1], QColor(Qt::red));      // missing file
    EXPECT_EQ(pictures[2], QColor(Qt::green));    // sound without thumbnail: Audio.bmp
    EXPECT_EQ(pictures[3], QColor(Qt::blue));     // thumbnail gone: the file's icon
    EXPECT_EQ(pictures[4], QColor(Qt::magenta));  // the thumbnail
    int missing = 0;
    for (const TextRun &r : p.texts)
        if (r.text == "Evidence file missing") {
            ++missing;
            EXPECT_EQ(r.color, QColor(Qt::red));
        }
    EXPECT_EQ(missing, 1);
    EXPECT_TRUE(p.hasText("Wave Sound"));
    EXPECT_TRUE(p.hasText("PNG Image"));
    // One tick only: Reading's, on the thumbnail's row.
    int ticks = 0;
    for (const ImageItem &i : p.images)
        if (i.rect.left() > 560) ++ticks;
    EXPECT_EQ(ticks, 1);
}

TEST(PupilEvidenceReport, AllYearsPrintAYearLinePerYearAndPagesAreNumberedOneToN) {
    std::vector<core::test::CsvRow> rows;
    for (int i = 0; i < 30; ++i) rows.push_back(item(i < 15 ? "2010" : "2011", "", "", "Item " + std::to_string(i)));
    Evidence e(rows);
    TfmPupilEvidenceReport form(e.table, kFields, e.input("All"), e.media());
    EXPECT_EQ(form.report().title, "Individual Pupil Evidence Report for all years for Amy Brown");
    const auto pages = pagesOf(form.report());
    ASSERT_GE(pages.size(), 3u);
    int yearLines = 0;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const Page &p = pages[n];
        EXPECT_TRUE(p.hasText("Page " + std::to_string(n + 1))) << n;
        EXPECT_TRUE(p.hasText("Individual Pupil Evidence Report for all years for Amy Brown")) << n;
        EXPECT_EQ(p.hasText("This is a report of evidence available."), n == 0) << n;
        EXPECT_TRUE(p.hasText("Reading")) << n;  // the headings on every page
        for (const TextRun &r : p.texts)
            if (r.text == "Year") ++yearLines;
    }
    EXPECT_EQ(yearLines, 2);
}

// A pupil whose forename and surname fill their 35 characters each: the title on the first page and
// the continuation title on the next pages name the pupil whole, neither cut nor wider than its box.
TEST(PupilEvidenceReport, FullWidthNamesPrintWholeInTheTitles) {
    std::vector<core::test::CsvRow> rows;
    for (int i = 0; i < 30; ++i) rows.push_back(item("2011", "", "", "Item " + std::to_string(i)));
    Evidence e(rows);
    const std::pair<std::string, std::string> names[] = {
        {"Małgorzata-Żaneta-Łucja-Jadwiga-Eża", "ŻÓŁKIEWSKA-WIŚNIEWSKA-BRZĘCZYSZCZYK"},
        {"Ιάσων-Αθανάσιος-Κωνσταντίνος-Μάρκος", "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ"},
    };
    const std::string dir = reports::test::outputFolder("evidence-report-full-width-names");
    int saved = 0;
    for (const auto &[forename, surname] : names) {
        SCOPED_TRACE(surname);
        EvidenceReportInput in = e.input("All");
        in.forename = forename;
        in.surname = surname;
        TfmPupilEvidenceReport form(e.table, kFields, in, e.media());
        const auto pages = pagesOf(form.report());
        ASSERT_GE(pages.size(), 2u);
        for (std::size_t n = 0; n < pages.size(); ++n) {
            std::string title;
            for (const TextRun &r : pages[n].texts)
                if (r.control.find("ReportTitle") != std::string::npos) title += r.text + " ";
            EXPECT_NE(title.find(surname), std::string::npos) << n << ": " << title;
            EXPECT_NE(title.find(forename), std::string::npos) << n << ": " << title;
            const std::vector<std::string> faults = reports::test::textFaults(pages[n]);
            EXPECT_TRUE(faults.empty()) << n << ": " << ::testing::PrintToString(faults);
        }
        // As saved: the PDF's first page, to look at.
        const std::string pdf = dir + "/" + std::to_string(++saved) + ".pdf";
        {
            ReportLayout layout(form.report(), RenderTarget::File);
            ASSERT_TRUE(layout.start());
            PdfExporter().write(layout, pdf, {form.report().title, {}});
        }
        std::string text = tarlo::test::pdfText(pdf);
        std::erase(text, '\n');
        EXPECT_NE(text.find(forename + " " + surname), std::string::npos) << text.substr(0, 600);
        tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 2 '" + pdf + "' '" + pdf + "'");
    }
}

// The table holds every item of the pupil; one year's report prints that year's items only, and
// the all-years report gathers each year's items under one year line, the years in order.
TEST(PupilEvidenceReport, ScopeChoosesTheItemsOfTheYearOrEveryYearInYearOrder) {
    Evidence e({item("2011", "", "", "Autumn 2011"), item("2010", "", "", "Spring 2010"),
                item("2011", "", "", "Summer 2011"), item("2010", "", "", "Summer 2010")});
    e.table.setOrder("PUPIL_ID");
    struct Case {
        const char *scope;
        std::vector<std::string> summaries;  // in print order
        int yearLines;
    } cases[] = {{"Year", {"Autumn 2011", "Summer 2011"}, 0},
                 {"All", {"Spring 2010", "Summer 2010", "Autumn 2011", "Summer 2011"}, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scope);
        TfmPupilEvidenceReport form(e.table, kFields, e.input(c.scope), e.media());
        // Rendered twice (the page count, then the output), it prints the same rows.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::string> summaries;
            int yearLines = 0;
            for (const Page &p : pagesOf(form.report()))
                for (const TextRun *r : p.textsInReadingOrder()) {
                    if (r->control == "dbSummary") summaries.push_back(r->text);
                    if (r->control == "dbYear") ++yearLines;
                }
            EXPECT_EQ(summaries, c.summaries);
            EXPECT_EQ(yearLines, c.yearLines);
        }
    }
}

TEST(EvidenceReportDialog, CaptionsAndTheAnswer) {
    offscreenApp();
    EvidenceReportDialogState s;
    s.EvidenceDialogYear = core::Year(2011);
    s.EvidenceDialogAction = "Print";
    EXPECT_EQ(s.caption(), "Set options for printing Evidence...");
    s.EvidenceDialogAction = "Save";
    EXPECT_EQ(s.caption(), "Set options for saving Evidence...");
    TfmEvidenceReportDialog dialog(s);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Set options for saving Evidence...");
    EXPECT_EQ(dialog.forYear()->text().toStdString(), "Report Evidence for 2011");
    EXPECT_TRUE(dialog.forYear()->isChecked());
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.allEvidence()->setChecked(true);
        dialog.accept();
    });
    ASSERT_TRUE(dialog.execute());
    EXPECT_EQ(s.scope(), "All");
    EXPECT_EQ(s.year(), core::Year());
    s.evidenceForYear = true;
    EXPECT_EQ(s.scope(), "Year");
    EXPECT_EQ(s.year(), core::Year(2011));
}

}  // namespace
}  // namespace tarlo::reports
