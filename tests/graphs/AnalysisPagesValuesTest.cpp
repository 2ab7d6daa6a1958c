// The comparison of progress and key stage transition windows as a data manager uses them from the
// main window's actions: Number from Summer 2007 to the current result, pupils grouped by class in
// the "Group pupils by" box (each box stepped through with the arrow keys), the percentile and the
// points views (the transition window's TARLO tabs) each saved as a page with the Save button. Each class's bar on the saved PDF carries the numbers of
// its pupils below, meeting and above expectations and the number compared, read back by
// pdftotext in their places and checked against what the test works out from the codes it wrote
// and the fitted percentile rows of the SYN tree (the expected score keeps the start score's place
// in its year's spread; a percentile is where a score stands in its year's normal spread, out of
// range below 3 and from 98).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/actions/ActionFrames.h"
#include "core/actions/ActionRegistry.h"
#include "core/actions/StandardActions.h"
#include "graphs/page/ComparisonActions.h"
#include "core/LookupLists.h"
#include "core/conversions/NcYears.h"
#include "graphs/qt/TfmCompGrphNew1.h"
#include "graphs/qt/TfmProgressionGuidance.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

struct Mover {
    const char *surname, *forename, *cls;
    int start, end;  // NUMBER codes in Summer 2007 (year group 2) and now (year group 6); 0: none
};
// Able rises far beyond expectation; Bell starts far above the spread; Case has no start; Gray
// keeps his place; Dale ends below the 3rd percentile; Eyre beats her expected score by two
// points; Ford falls behind; Hart keeps his place.
const Mover kMovers[] = {
    {"Able", "Ann", "4A", 3, 14}, {"Bell", "Bo", "4A", 13, 15}, {"Case", "Cy", "4A", 0, 15},
    {"Gray", "Gus", "4A", 6, 14}, {"Dale", "Di", "4B", 5, 6},   {"Eyre", "Em", "4B", 4, 12},
    {"Ford", "Fay", "4B", 6, 7},  {"Hart", "Hal", "4B", 7, 16},
};

// The fitted spread of Number: mean and deviation in year group 2 and in year group 6; the
// window's thresholds of percentile change as it opens.
constexpr double kMeanStart = 6, kSdStart = 2, kMeanEnd = 14, kSdEnd = 4;
constexpr int kLowThreshold = -5, kHighThreshold = 5;

int percentileOf(double score, double mean, double sd) {
    const double p = 0.5 * std::erfc(-(score - mean) / (sd * std::sqrt(2.0))) * 100;
    return int(std::floor(p + 0.5));
}

// A class's bar as worked out: the pupils compared, and in each band of the view, from the
// foot of the bar up.
struct Bar {
    int compared = 0;
    std::vector<int> percentileBands = {0, 0, 0};  // below, within the thresholds, above
    std::vector<int> pointBands = {0, 0};          // below the expected score, matching or above it
};

std::map<std::string, Bar> workedBars() {
    std::map<std::string, Bar> bars;
    for (const Mover &m : kMovers) {
        Bar &bar = bars[m.cls];
        if (!m.start || !m.end) continue;
        const int p1 = percentileOf(m.start, kMeanStart, kSdStart), p2 = percentileOf(m.end, kMeanEnd, kSdEnd);
        if (p1 < 3 || p1 >= 98 || p2 < 3 || p2 >= 98) continue;
        ++bar.compared;
        const int change = p2 - p1;
        ++bar.percentileBands[change < kLowThreshold ? 0 : change > kHighThreshold ? 2 : 1];
        const double expected = kMeanEnd + (m.start - kMeanStart) * kSdEnd / kSdStart;
        ++bar.pointBands[m.end >= expected ? 1 : 0];
    }
    return bars;
}

// A word of a PDF page and its box, as pdftotext -bbox gives it.
struct Word {
    std::string text;
    double left, top, right, bottom;
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
};

std::vector<Word> pdfWords(const std::string &pdf) {
    const std::string html = pdf + ".html";
    tarlo::test::runCommand("pdftotext -bbox '" + pdf + "' '" + html + "'");
    std::ifstream in(html);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<Word> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[5].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str()),
                       std::stod((*it)[4].str())});
    return out;
}

bool isCount(const std::string &s) { return !s.empty() && std::all_of(s.begin(), s.end(), ::isdigit); }

// The numbers marked on the bar named `label` under the chart, from its foot up: the numbers
// standing over the name, between the neighbouring bars' names, no higher than a little over the
// top of the percentage axis.
std::vector<std::string> marksOfBar(const std::vector<Word> &words, const std::string &label,
                                    const std::vector<std::string> &labels) {
    std::map<std::string, const Word *> named;
    for (const Word &w : words)
        if (std::find(labels.begin(), labels.end(), w.text) != labels.end() &&
            (!named[w.text] || w.top > named[w.text]->top))
            named[w.text] = &w;
    const Word *self = named[label];
    EXPECT_NE(self, nullptr) << "no bar named " << label;
    if (!self) return {};
    double half = 1e9;
    for (const auto &[text, w] : named)
        if (w && w != self) half = std::min(half, std::abs(w->centreX() - self->centreX()) / 2);
    // The percentage axis: its "100" is the highest of its ticks.
    double top = 0;
    for (const Word &w : words)
        if (w.text == "100" && w.bottom < self->top && (top == 0 || w.top < top)) top = w.top;
    std::vector<const Word *> marks;
    for (const Word &w : words)
        if (isCount(w.text) && std::abs(w.centreX() - self->centreX()) < half * 0.8 && w.bottom < self->top &&
            w.top > top - 30)
            marks.push_back(&w);
    std::sort(marks.begin(), marks.end(), [](const Word *a, const Word *b) { return a->top > b->top; });
    std::vector<std::string> out;
    for (const Word *w : marks) out.push_back(w->text);
    return out;
}

// Steps `box` with the arrow keys until it shows `wanted` (a person looking down the list).
void choose(QComboBox *box, const std::function<bool(const std::string &)> &wanted) {
    ASSERT_NE(box, nullptr);
    int target = -1;
    for (int i = 0; i < box->count(); ++i)
        if (wanted(box->itemText(i).toStdString())) target = i;
    ASSERT_GE(target, 0) << box->objectName().toStdString();
    box->setFocus();
    for (int guard = 0; box->currentIndex() != target && guard < 100; ++guard)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(box->currentIndex(), target) << box->objectName().toStdString();
}

void click(QWidget *window, const char *action) {
    for (QToolButton *b : window->findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->objectName() == action) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button for " << action;
}

std::vector<SynPupil> moverRecords() {
    std::vector<SynPupil> records;
    for (const Mover &m : kMovers) {
        SynPupil p;
        p.surname = m.surname, p.forename = m.forename, p.cls = m.cls;
        p.yearGroup = 6;
        if (m.start) p.codes[4]["NUMBER"] = m.start;
        if (m.end) p.codes[0]["NUMBER"] = m.end;
        records.push_back(p);
    }
    return records;
}

// The main window's analysis actions over the tree, each in its frame as the program runs it (over
// a tree no one else uses).
struct MainWindowActions {
    actions::FrameServices frame;
    std::unique_ptr<actions::ActionRegistry> registry;
    explicit MainWindowActions(SynTree &t) {
        frame.stillLocked = [] { return false; };
        frame.lock = [](core::TDataAreas, const std::string &) { return true; };
        frame.checkIntegrity = [](core::TDataAreas, const std::string &, std::string &) { return true; };
        frame.unlock = [] {};
        frame.closeAll = [] {};
        registry = std::make_unique<actions::ActionRegistry>(t.ctx.audit, t.ui, frame);
        actions::declareStandardActions(*registry);
        registerComparisonActions(*registry, t.ctx, t.ui, {});
    }
};

// Checks each class's bar on a saved page: the numbers of its bands from the foot up (where a
// band has pupils), then the number compared.
void expectBars(const std::string &pdf, const std::vector<int> Bar::*bands) {
    const std::map<std::string, Bar> bars = workedBars();
    const std::vector<std::string> labels = {"4A", "4B"};
    const std::vector<Word> words = pdfWords(pdf);
    for (const std::string &label : labels) {
        SCOPED_TRACE(label);
        const Bar &bar = bars.at(label);
        std::vector<std::string> want;
        for (int n : bar.*bands)
            if (n) want.push_back(std::to_string(n));
        want.push_back(std::to_string(bar.compared));
        EXPECT_EQ(marksOfBar(words, label, labels), want);
    }
}

// The summary beside a page's title: the pupils selected, without a start or an end result, out
// of range at either end, and compared (`comparedCaption`).
std::vector<std::pair<std::string, int>> summaryCounts(const std::string &comparedCaption) {
    int missing = 0, outOfRange = 0, compared = 0;
    for (const Mover &m : kMovers) {
        if (!m.start || !m.end) {
            ++missing;
            continue;
        }
        const int p1 = percentileOf(m.start, kMeanStart, kSdStart), p2 = percentileOf(m.end, kMeanEnd, kSdEnd);
        ++(p1 < 3 || p1 >= 98 || p2 < 3 || p2 >= 98 ? outOfRange : compared);
    }
    return {{"Total number of pupils selected", int(std::size(kMovers))},
            {"Pupils missing either start or end level", missing},
            {"Pupils with one or more levels out of range", outOfRange},
            {comparedCaption, compared}};
}

void expectSummary(const std::string &text, const std::vector<std::pair<std::string, int>> &summary) {
    for (const auto &[caption, n] : summary)
        EXPECT_TRUE(std::regex_search(text, std::regex(caption + " +" + std::to_string(n) + "\\n")))
            << caption << " " << n << "\n" << text;
}

TEST(AnalysisPagesValues, ComparisonBarsOfEachClassAsWorkedOut) {
    SynTree t(moverRecords());
    t.ui.setAutoOk(true);
    MainWindowActions main(t);
    actions::ActionRegistry &actions = *main.registry;

    const std::string dir = tarlo::test::testOutputFolder("graphs");
    const std::string percentilesPdf = dir + "/comparison-by-class-percentiles.pdf";
    const std::string pointsPdf = dir + "/comparison-by-class-points.pdf";
    for (const std::string &pdf : {percentilesPdf, pointsPdf}) std::filesystem::remove(pdf);
    bool driven = false;
    QTimer::singleShot(0, [&] {
        QWidget *window = QApplication::activeModalWidget();
        ASSERT_NE(qobject_cast<qt::TfmCompGrphNew1 *>(window), nullptr);
        window->resize(1366, 768);
        choose(window->findChild<QComboBox *>("cbSubject"), [](const std::string &s) { return s == "Number"; });
        choose(window->findChild<QComboBox *>("cbStartYear"),
               [](const std::string &s) { return s.rfind("Summer 2007", 0) == 0; });
        choose(window->findChild<QComboBox *>("cbEndYear"),
               [](const std::string &s) { return s == "Current 2011 (Result)"; });
        choose(window->findChild<QComboBox *>("cbGroupCondition"), [](const std::string &s) { return s == "Class"; });
        t.ui.answerFile(percentilesPdf);
        click(window, "acSave");
        click(window, "acResults");
        t.ui.answerFile(pointsPdf);
        click(window, "acSave");
        tarlo::test::runCommand("pdftoppm -png -r 60 -singlefile '" + percentilesPdf + "' '" + dir +
                                "/comparison-by-class-percentiles'");
        driven = true;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(actions.run("acCompGraphNew1"), actions::ActionRegistry::Outcome::Ran);
    ASSERT_TRUE(driven);

    struct View {
        const std::string &pdf;
        const char *subtitle;
        std::vector<int> Bar::*bands;
    };
    const std::vector<std::pair<std::string, int>> summary = summaryCounts("Pupils for whom comparison possible");
    for (const View &v : {View{percentilesPdf, "Change in TARLO percentile ranking", &Bar::percentileBands},
                          View{pointsPdf, "between actual and expected TARLO point scores", &Bar::pointBands}}) {
        SCOPED_TRACE(v.pdf);
        const std::string text = tarlo::test::runCommand("pdftotext -layout '" + v.pdf + "' -");
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(v.subtitle), std::string::npos) << text;
        EXPECT_NE(text.find("Summer 2007 (Result) to Current 2011 (Result)"), std::string::npos) << text;
        expectSummary(text, summary);
        expectBars(v.pdf, v.bands);
    }
}

// The analysis actions are registered once when the program starts, but what their windows read is
// the program as it stands when they open: after the school's details are edited and another user
// logs in, a saved page names that school and that user in its footer (a registration that kept
// copies would go on naming the first ones).
TEST(AnalysisPagesValues, ASavedPageNamesTheSchoolAndUserInForceWhenTheWindowOpens) {
    SynTree t(moverRecords());
    t.ui.setAutoOk(true);
    MainWindowActions main(t);

    struct Case {
        const char *school, *forename, *surname, *file;
    };
    const Case cases[] = {{"Alder Park School", "Ann", "Archer", "alder"},
                          {"Birch Lane School", "Ben", "Baker", "birch"}};
    const std::string dir = tarlo::test::testOutputFolder("graphs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.school);
        // As the school details dialog and a log-in write them.
        t.ctx.installation.SchoolName = c.school;
        t.ctx.user.CurrentUserForename = c.forename;
        t.ctx.user.CurrentUserSurname = c.surname;
        const std::string pdf = dir + "/comparison-named-" + c.file + ".pdf";
        std::filesystem::remove(pdf);
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QWidget *window = QApplication::activeModalWidget();
            ASSERT_NE(qobject_cast<qt::TfmCompGrphNew1 *>(window), nullptr);
            choose(window->findChild<QComboBox *>("cbSubject"), [](const std::string &s) { return s == "Number"; });
            choose(window->findChild<QComboBox *>("cbStartYear"),
                   [](const std::string &s) { return s.rfind("Summer 2007", 0) == 0; });
            choose(window->findChild<QComboBox *>("cbEndYear"),
                   [](const std::string &s) { return s == "Current 2011 (Result)"; });
            t.ui.answerFile(pdf);
            click(window, "acSave");
            driven = true;
            QTest::keyClick(window, Qt::Key_Escape);
        });
        EXPECT_EQ(main.registry->run("acCompGraphNew1"), actions::ActionRegistry::Outcome::Ran);
        ASSERT_TRUE(driven);
        const std::string text = tarlo::test::runCommand("pdftotext -layout '" + pdf + "' -");
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(std::string(" by ") + c.forename + " " + c.surname), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(c.school) + ", DfE Number "), std::string::npos) << text;
    }
}

void clickTab(QWidget *window, const char *caption) {
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                EXPECT_EQ(tabs->currentIndex(), i) << caption;
                return;
            }
    ADD_FAILURE() << "no tab " << caption;
}

// The key stage transition window the same way: Key Stage 1 to Key Stage 2 for the school's NC
// Year Y06 from Summer 2007 to the current result, Number, grouped by class; "Show TARLO", then
// its TARLO percentile rankings and TARLO point scores tabs each saved as a page. Their bars
// count the same bands as the comparison window's views.
TEST(AnalysisPagesValues, KeyStageTransitionTarloBarsOfEachClassAsWorkedOut) {
    SynTree t(moverRecords());
    t.ui.setAutoOk(true);
    t.ctx.lookups.SchoolNcYears = {core::YearGroupToNcYear(t.ctx.lookups.NcYears, "6")};
    MainWindowActions main(t);

    const std::string dir = tarlo::test::testOutputFolder("graphs");
    const std::string percentilesPdf = dir + "/guidance-by-class-tarlo-percentiles.pdf";
    const std::string pointsPdf = dir + "/guidance-by-class-tarlo-points.pdf";
    for (const std::string &pdf : {percentilesPdf, pointsPdf}) std::filesystem::remove(pdf);
    bool driven = false;
    QTimer::singleShot(0, [&] {
        QWidget *window = QApplication::activeModalWidget();
        ASSERT_NE(qobject_cast<qt::TfmProgressionGuidance *>(window), nullptr);
        window->resize(1366, 768);
        choose(window->findChild<QComboBox *>("cbKeyStage"),
               [](const std::string &s) { return s == "Key Stage 1 to Key Stage 2"; });
        choose(window->findChild<QComboBox *>("cbNcYear"), [](const std::string &s) { return s == "Y06"; });
        choose(window->findChild<QComboBox *>("cbAnalyzeProgress"),
               [](const std::string &s) { return s.rfind("Summer 2007 (Result) to current result", 0) == 0; });
        choose(window->findChild<QComboBox *>("cbSubject"), [](const std::string &s) { return s == "Number"; });
        choose(window->findChild<QComboBox *>("cbGroupCondition"), [](const std::string &s) { return s == "Class"; });
        click(window, "acShowTarlo");
        clickTab(window, "TARLO perc&entile rankings");
        t.ui.answerFile(percentilesPdf);
        click(window, "acSave");
        clickTab(window, "TARLO po&int scores");
        t.ui.answerFile(pointsPdf);
        click(window, "acSave");
        tarlo::test::runCommand("pdftoppm -png -r 60 -singlefile '" + percentilesPdf + "' '" + dir +
                                "/guidance-by-class-tarlo-percentiles'");
        driven = true;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(main.registry->run("acProgressionGuidance"), actions::ActionRegistry::Outcome::Ran);
    ASSERT_TRUE(driven);
    for (const auto &[pdf, bands] : {std::pair{percentilesPdf, &Bar::percentileBands}, std::pair{pointsPdf, &Bar::pointBands}}) {
        SCOPED_TRACE(pdf);
        const std::string text = tarlo::test::runCommand("pdftotext -layout '" + pdf + "' -");
        ASSERT_FALSE(text.empty());
        expectSummary(text, summaryCounts("Pupils for whom TARLO comparison possible"));
        expectBars(pdf, bands);
    }
}

}  // namespace
}  // namespace tarlo::graphs::test
