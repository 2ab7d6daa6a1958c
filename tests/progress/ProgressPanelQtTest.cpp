// The three report panels offscreen on a started School demo pupil: their labels carry the
// calculation's texts, the basis-need combo is the window's, and each panel is drawn to a PNG
// under the build folder (test-output/progress) to look at.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <cstdio>
#include <filesystem>
#include <map>

#include "core/base/CursorReading.h"
#include "progress/ContextProgress.h"
#include "progress/ProgressContext.h"
#include "progress/QtProgressPanel.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/document/ReportLayout.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"
#include "tests/support/StubPupilWindowHost.h"

namespace tarlo::progress::test {
namespace {

using Host = tarlo::test::StubPupilWindowHost;
using tarlo::test::pdfText;

// Texts that do not read whole on screen: a heading taller or wider than its label as it wraps,
// a row's text wider than its label, or two headings whose letters overlap.
std::vector<std::string> screenTextFaults(QtProgressPanel &panel) {
    std::vector<std::string> faults;
    std::vector<std::pair<QLabel *, QRect>> ink;
    for (QLabel *l : panel.findChild<QWidget *>(QStringLiteral("pnlHeader"))->findChildren<QLabel *>()) {
        if (l->isHidden() || l->text().isEmpty()) continue;
        const QFontMetrics fm(l->font());
        const QRect r = fm.boundingRect(QRect(0, 0, l->width(), 10000), Qt::TextWordWrap | Qt::AlignHCenter, l->text());
        const std::string name = l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"";
        if (r.width() > l->width() || r.height() > l->height()) faults.push_back(name + " does not fit its label");
        ink.push_back({l, r.translated(l->x(), l->y() + (l->height() - r.height()) / 2)});
    }
    // The rows' texts on one line each.
    for (QLabel *l : panel.findChild<QWidget *>(QStringLiteral("pnlRows"))->findChildren<QLabel *>()) {
        if (l->isHidden() || l->text().isEmpty()) continue;
        if (QFontMetrics(l->font()).horizontalAdvance(l->text()) > l->width())
            faults.push_back(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\" is cut");
    }
    for (std::size_t i = 0; i < ink.size(); ++i)
        for (std::size_t j = i + 1; j < ink.size(); ++j)
            if (ink[i].second.intersects(ink[j].second))
                faults.push_back(ink[i].first->text().toStdString() + " overlaps " + ink[j].first->text().toStdString());
    return faults;
}

TEST(ProgressPanelQt, PanelsShowTheCurrentPupilAndArePictured) {
    pupils::test::PupilTree t;
    t.ctx.targets.CurrentTargetsOn = true;
    t.ctx.targets.YearAheadTargetsOn = true;
    reports::ContextReportTables tables(reports::reportTableParts(t.ctx), t.ui);
    ASSERT_TRUE(tables.open());
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    // A pupil with two years of results before this one.
    bool found = false;
    for (bool on = m.first(); on && !m.eof() && !found; on = m.next())
        found = !m.field("YEAR_GRP").isBlank() && m.field("YEAR_GRP").asNumber() >= 4 && !m.field("READING").isBlank();
    ASSERT_TRUE(found);
    Host host;
    host.basis.needs = {"MLD", "Ignore"};
    host.basis.index = 1;
    host.basis.choice = "Ignore";

    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/progress";
    std::filesystem::create_directories(dir);
    const std::string name = core::trimmedText(m, "FORENAME") + " " + core::trimmedText(m, "SURNAME");
    for (ProgressView view : {ProgressView::Results, ProgressView::CurrentYear, ProgressView::Targets}) {
        QtProgressPanel panel(progressParts(t.ctx), t.ui, view);
        panel.resize(790, 900);
        panel.initialise(host);
        panel.prepare(host.m);
        panel.showTab(static_cast<int>(view), pupils::YearPage::Keep);
        core::EditCapture capture;
        core::TargetEditSession session(capture);
        const ProgressTable table = currentPupilProgress(progressParts(t.ctx), session, view, "Ignore");
        // Every visible cell label carries the calculation's text.
        for (const ProgressRow &row : table.rows)
            for (int c = 1; c <= columnCount(view); ++c) {
                const std::string label = cellLabelName(view, row, c);
                QLabel *l = panel.label(label);
                ASSERT_NE(l, nullptr) << label;
                const ProgressCell &cell = row.cells[static_cast<std::size_t>(c)];
                if (cell.shown && !cell.tick) EXPECT_EQ(l->text().toStdString(), cell.text) << label;
            }
        EXPECT_EQ(panel.findChild<QLabel *>("lblTitle")->text().toStdString(), table.title);
        EXPECT_NE(table.title.find(name), std::string::npos);
        EXPECT_EQ(panel.basisNeedCombo()->count(), 2);
        EXPECT_EQ(panel.basisNeedCombo()->currentText(), "Ignore");
        panel.basisNeedCombo()->activated(0);
        const std::string file = dir + "/panel-" + std::to_string(static_cast<int>(view)) + ".png";
        EXPECT_TRUE(panel.grab().save(QString::fromStdString(file)));
    }
    EXPECT_EQ(host.chosen, (std::vector<int>{0, 0, 0}));

    // Every heading and row text reads whole and apart from the others, whatever the target settings.
    for (ProgressView view : {ProgressView::Results, ProgressView::CurrentYear, ProgressView::Targets})
        for (auto [ct, ya] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(view)) + " " + std::to_string(ct) + std::to_string(ya));
            t.ctx.targets.CurrentTargetsOn = ct;
            t.ctx.targets.YearAheadTargetsOn = ya;
            QtProgressPanel panel(progressParts(t.ctx), t.ui, view);
            panel.resize(790, 900);
            panel.initialise(host);
            panel.prepare(host.m);
            panel.showTab(static_cast<int>(view), pupils::YearPage::Keep);
            EXPECT_EQ(screenTextFaults(panel), std::vector<std::string>{});
        }
    t.ctx.targets.CurrentTargetsOn = true;
    t.ctx.targets.YearAheadTargetsOn = true;

    // Save: the family's list, the page's file name, for the 'end of year' and the target pages.
    {
        QtProgressPanel panel(progressParts(t.ctx), t.ui, ProgressView::Results);
        panel.initialise(host);
        EXPECT_EQ(panel.output().fileNamePrefix, "TARLO 'end of year' progress report for ");
        dbf::test::TempDir out;
        t.ui.answerFile(ui::FileAnswer{out.file("saved.pdf"), 1});
        panel.saveClicked();
        const std::string text = pdfText(out.file("saved.pdf"));
        EXPECT_NE(text.find("TARLO 'end of year' progress report for " + name), std::string::npos) << text;
    }
    {
        QtProgressPanel panel(progressParts(t.ctx), t.ui, ProgressView::Targets);
        panel.initialise(host);
        EXPECT_EQ(panel.output().fileNamePrefix, "TARLO 'target vs actual' progress report for ");
        dbf::test::TempDir out;
        t.ui.answerFile(ui::FileAnswer{out.file("target.pdf"), 1});
        panel.saveClicked();
        const std::string text = pdfText(out.file("target.pdf"));
        EXPECT_NE(text.find("TARLO target vs actual progress report for "), std::string::npos) << text;
        EXPECT_NE(text.find("Key to colour coding:"), std::string::npos);
    }
    tables.closeAll();
}

// The window's basis need, chosen before the pupil browser ever ran: the 'end of year' page's
// Print and Save print the expected-progress cells the page shows and name the need.
TEST(ProgressPanelQt, PrintedPageTakesTheWindowsBasisNeed) {
    pupils::test::PupilTree t;
    t.ctx.targets.CurrentTargetsOn = true;
    t.ctx.targets.YearAheadTargetsOn = true;
    reports::ContextReportTables tables(reports::reportTableParts(t.ctx), t.ui);
    ASSERT_TRUE(tables.open());
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    bool found = false;
    for (bool on = m.first(); on && !m.eof() && !found; on = m.next())
        found = !m.field("YEAR_GRP").isBlank() && m.field("YEAR_GRP").asNumber() >= 4 && !m.field("READING").isBlank();
    ASSERT_TRUE(found);
    Host host;
    host.basis.needs = {"Ignore", "ASD"};
    host.basis.index = 1;
    host.basis.choice = "ASD";
    QtProgressPanel panel(progressParts(t.ctx), t.ui, ProgressView::Results);
    panel.initialise(host);
    panel.prepare(host.m);
    panel.showTab(0, pupils::YearPage::Keep);
    const std::string basisLine = "Expected progress values are based on category of need ASD";
    EXPECT_EQ(panel.findChild<QLabel *>("lblBasisNeed")->text().toStdString(), basisLine);

    const auto form = panel.output().makeForm();
    ASSERT_TRUE(form);
    reports::ReportPages pages(form->report(), reports::RenderTarget::File);
    reports::Page page;
    ASSERT_TRUE(pages.next(page));
    EXPECT_TRUE(page.hasText(basisLine)) << page.plainText();
    // The printed cells by row caption and column: the table report's cells of a row stand in
    // one band, its first cell the caption; every column of the view prints.
    std::map<int, std::string> captionOfBand;
    for (const reports::TextRun &r : page.texts)
        if (r.control == "lblCell1") captionOfBand[r.band] = r.text;
    std::map<std::pair<std::string, std::string>, std::string> printed;
    for (const reports::TextRun &r : page.texts)
        if (captionOfBand.count(r.band)) printed[{captionOfBand[r.band], r.control}] += r.text;
    int expectedCells = 0, filled = 0;
    for (const ProgressRow &row : progressRows(t.ctx.lookups.Subjects))
        for (int c : {3, 6, 9}) {
            const std::string name = cellLabelName(ProgressView::Results, row, c);
            QLabel *l = panel.label(name);
            ASSERT_NE(l, nullptr) << name;
            ++expectedCells;
            if (!l->text().isEmpty()) ++filled;
            ASSERT_TRUE(columnShown(ProgressView::Results, c, true, true));
            EXPECT_EQ((printed[{row.caption, "lblCell" + std::to_string(c + 1)}]), l->text().toStdString()) << name;
        }
    EXPECT_EQ(expectedCells, 33 * 3);
    EXPECT_GT(filled, 0) << "no expected progress for the need to compare";

    dbf::test::TempDir out;
    t.ui.answerFile(ui::FileAnswer{out.file("saved.pdf"), 1});
    panel.saveClicked();
    EXPECT_NE(pdfText(out.file("saved.pdf")).find(basisLine), std::string::npos);
    tables.closeAll();
}

}  // namespace
}  // namespace tarlo::progress::test
