// The analysis window the comparison, value-added, spread, key stage transition and percentile
// windows configure, driven by keys as a person does: a box the window fills never runs its
// handler, a user's choice runs it once and the window shows what the logic then holds, the tool
// bar's actions and keys reach the logic, Escape closes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include "graphs/qt/AnalysisWindow.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

// A logic of one choice of year; it refuses 2011 and keeps the year it had.
struct YearLogic {
    std::vector<std::string> years{"2010", "2011", "2012"};
    int index = 0;
    std::vector<int> chosen;  // what the user chose, in order
    void choose(int i) {
        chosen.push_back(i);
        if (years[static_cast<std::size_t>(i)] != "2011") index = i;
    }
};

class YearWindow : public qt::AnalysisWindow {
public:
    explicit YearWindow(YearLogic &logic) : AnalysisWindow("YearWindow", "Years  ", nullptr), logic_(logic) {
        addToolActions({{"acAddYear", "&Add year", "Adds the next year"},
                        {},
                        {"acPrint", "&Print"},
                        {"acSave", "&Save"},
                        {"acClose", "&Close"}});
        onAction("acAddYear", [this] {
            logic_.years.push_back(std::to_string(2010 + static_cast<int>(logic_.years.size())));
        });
        wireOutputs([this](PageOutput how) { outputs.push_back(how); });
        box = addOptionBox(this, "cbYear", 120,
                           {[this] { return logic_.years; }, [this] { return logic_.index; },
                            [this](int i) { logic_.choose(i); }});
        auto *layout = new QVBoxLayout(this);
        layout->setMenuBar(toolBar());
        layout->addWidget(box);
        refresh();
    }

    QComboBox *box = nullptr;
    int views = 0;
    std::vector<PageOutput> outputs;

protected:
    void updateView() override { ++views; }

private:
    YearLogic &logic_;
};

QStringList itemsOf(const QComboBox &box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
    return out;
}

TEST(AnalysisWindow, BoxesShowTheLogicAndRunItsHandlerOnlyForTheUser) {
    tarlo::test::offscreenApp();
    YearLogic logic;
    YearWindow window(logic);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), "Years");
    EXPECT_EQ(itemsOf(*window.box), (QStringList{"2010", "2011", "2012"}));
    EXPECT_EQ(window.box->currentIndex(), 0);
    EXPECT_TRUE(logic.chosen.empty()) << "filling the box ran its handler";
    EXPECT_EQ(window.views, 1);

    struct Case {
        const char *what;
        Qt::Key key;
        int chosen;    // what the handler was given
        int shown;     // what the box shows afterwards: the logic's choice
    };
    const Case cases[] = {
        {"down to 2011, which the logic refuses: the box goes back to 2010", Qt::Key_Down, 1, 0},
        {"end to 2012", Qt::Key_End, 2, 2},
        {"home to 2010", Qt::Key_Home, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = logic.chosen.size();
        const int views = window.views;
        window.box->setFocus();
        QTest::keyClick(window.box, c.key);
        ASSERT_EQ(logic.chosen.size(), before + 1) << "the handler ran " << logic.chosen.size() - before << " times";
        EXPECT_EQ(logic.chosen.back(), c.chosen);
        EXPECT_EQ(window.box->currentIndex(), c.shown);
        EXPECT_EQ(window.views, views + 1);
    }

    // The logic moves on its own: a refresh shows it without running the handler.
    const std::size_t choices = logic.chosen.size();
    logic.index = 2;
    window.refresh();
    EXPECT_EQ(window.box->currentIndex(), 2);
    EXPECT_EQ(logic.chosen.size(), choices);
}

TEST(AnalysisWindow, ToolBarActionsAndKeysReachTheLogic) {
    tarlo::test::offscreenApp();
    YearLogic logic;
    YearWindow window(logic);
    window.show();
    QApplication::processEvents();
    window.activateWindow();

    // An action runs, then the window shows the logic's new items.
    window.action("acAddYear")->trigger();
    EXPECT_EQ(itemsOf(*window.box), (QStringList{"2010", "2011", "2012", "2013"}));
    EXPECT_TRUE(logic.chosen.empty());

    QTest::keyClick(window.box, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(window.box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.outputs, (std::vector<PageOutput>{PageOutput::Print, PageOutput::Save}));
    EXPECT_EQ(window.action("acMissing"), nullptr);

    QTest::keyClick(window.box, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.action("acClose")->trigger();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace tarlo::graphs::test
