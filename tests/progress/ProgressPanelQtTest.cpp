// The three report panels offscreen on a started School demo pupil: their labels carry the
// calculation's texts, the basis-need combo is the window's, and each panel is drawn to a PNG
// under the build folder (test-output/progress) to look at.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <cstdio>
#include <filesystem>

#include "core/base/CursorReading.h"
#include "progress/ContextProgress.h"
#include "progress/QtProgressPanel.h"
#include "reports/dispatch/ContextReportTables.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::progress::test {
namespace {

class Host : public pupils::PupilWindowHost {
public:
    void UpdateSaveState() override {}
    const pupils::PupilWindowModes &modes() const override { return m; }
    int yearShown() const override { return -1; }
    void yearPageChanged(pupils::YearPage) override {}
    void evidenceChanged() override {}
    void stopResync() override {}
    void startResync() override {}
    std::vector<std::string> goToCaptions() const override { return {}; }
    void goTo(int) override {}
    const pupils::BasisNeed &basisNeed() const override { return basis; }
    void chooseBasisNeed(int index) override { chosen.push_back(index); }

    pupils::PupilWindowModes m;
    pupils::BasisNeed basis;
    std::vector<int> chosen;
};

TEST(ProgressPanelQt, PanelsShowTheCurrentPupilAndArePictured) {
    pupils::test::PupilTree t;
    t.ctx.targets.CurrentTargetsOn = true;
    t.ctx.targets.YearAheadTargetsOn = true;
    reports::ContextReportTables tables(t.ctx, t.ui);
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
        QtProgressPanel panel(t.ctx, t.ui, view);
        panel.resize(790, 900);
        panel.initialise(host);
        panel.prepare(host.m);
        panel.showTab(static_cast<int>(view), pupils::YearPage::Keep);
        core::EditCapture capture;
        core::TargetEditSession session(capture);
        const ProgressTable table = currentPupilProgress(t.ctx, session, view, "Ignore");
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

    // Save: the family's list, the page's file name; the target page's report is not available.
    {
        QtProgressPanel panel(t.ctx, t.ui, ProgressView::Results);
        panel.initialise(host);
        EXPECT_EQ(panel.output().fileNamePrefix, "TARLO 'end of year' progress report for ");
        dbf::test::TempDir out;
        t.ui.answerFile(ui::FileAnswer{out.file("saved.pdf"), 1});
        panel.saveClicked();
        std::string text;
        if (FILE *p = ::popen(("pdftotext -layout '" + out.file("saved.pdf") + "' - 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
            ::pclose(p);
        }
        EXPECT_NE(text.find("TARLO 'end of year' progress report for " + name), std::string::npos) << text;
    }
    {
        QtProgressPanel panel(t.ctx, t.ui, ProgressView::Targets);
        panel.initialise(host);
        EXPECT_FALSE(panel.output().makeForm);
        const std::size_t before = t.ui.messages().size();
        panel.printClicked();
        ASSERT_EQ(t.ui.messages().size(), before + 1);
        EXPECT_EQ(t.ui.lastMessage().text,
                  "The report \"IndividualPupilTargetReport\" is not available in this version of TARLO.");
    }
    tables.closeAll();
}

}  // namespace
}  // namespace tarlo::progress::test
