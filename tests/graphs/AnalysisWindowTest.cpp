// The analysis window the comparison, value-added, spread, key stage transition and percentile
// windows configure, driven by keys as a person does: a box the window fills never runs its
// handler, a user's choice runs it once and the window shows what the logic then holds, the tool
// bar's actions and keys reach the logic, Escape closes; the options panel's access keys, tab
// order, chained boxes, lines shown only for some choices, read-only boxes and values.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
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

// The options of a small analysis: a key stage and its NC years, the years to compare from and to
// (the "to" box lists only the years after the "from" year), a filter whose class box shows only
// for "Class equals", a need fixed while the authority says so, and thresholds changed by a button.
struct PanelOptions {
    std::vector<std::string> stages{"KS1", "KS2", "KS3"};
    int stage = 0, ncYear = 0;
    std::vector<std::string> years{"2009", "2010", "2011", "2012"};
    int from = 0, to = 1;  // to: an index into years
    std::vector<std::string> filters{"All pupils", "Class equals"};
    int filter = 0, cls = 0;
    bool needFixed = false, toFixed = false;
    int low = -10, high = 10;
    int changes = 0;  // the user's choices applied, all boxes together

    std::vector<std::string> ncYears() const {
        static const std::vector<std::vector<std::string>> of{{"Y01", "Y02"}, {"Y03", "Y04", "Y05", "Y06"},
                                                              {"Y07", "Y08", "Y09"}};
        return of[static_cast<std::size_t>(stage)];
    }
    std::vector<std::string> laterYears() const {
        return {years.begin() + from + 1, years.end()};
    }
    void chooseStage(int i) {
        ++changes;
        stage = i;
        ncYear = 0;
    }
    void chooseFrom(int i) {
        ++changes;
        from = i;
        if (to <= from) to = std::min(from + 1, static_cast<int>(years.size()) - 1);
    }
};

class PanelWindow : public qt::AnalysisWindow {
public:
    explicit PanelWindow(PanelOptions &o) : AnalysisWindow("PanelWindow", "Options", nullptr), o_(o) {
        addToolActions({{"acClose", "&Close"}});
        wireOutputs([](PageOutput) {});
        note = new QLabel("Note: fixed by the authority");
        note->setObjectName("lblNote");
        QWidget *panel = addOptionsPanel(this, "paOptions", 150, [&] {
            std::vector<OptionRow> rows;
            rows.push_back(optionBox("&Key stage", "cbStage",
                                     {[this] { return o_.stages; }, [this] { return o_.stage; },
                                      [this](int i) { o_.chooseStage(i); }}));
            rows.push_back(optionBox("NC &Year", "cbNcYear",
                                     {[this] { return o_.ncYears(); }, [this] { return o_.ncYear; },
                                      [this](int i) { ++o_.changes, o_.ncYear = i; }}));
            rows.push_back(optionPair("Compare &from", "cbFrom",
                                      {[this] { return o_.years; }, [this] { return o_.from; },
                                       [this](int i) { o_.chooseFrom(i); }},
                                      "t&o", "cbTo",
                                      {[this] { return o_.laterYears(); }, [this] { return o_.to - o_.from - 1; },
                                       [this](int i) { ++o_.changes, o_.to = o_.from + 1 + i; }})
                               .secondReadOnlyWhen([this] { return o_.toFixed; }));
            rows.push_back(optionBox("Select &pupils", "cbFilter",
                                     {[this] { return o_.filters; }, [this] { return o_.filter; },
                                      [this](int i) { ++o_.changes, o_.filter = i; }}));
            rows.push_back(optionBox("", "cbClass",
                                     {[] { return std::vector<std::string>{"4A", "4B"}; }, [this] { return o_.cls; },
                                      [this](int i) { ++o_.changes, o_.cls = i; }})
                               .shownWhen([this] { return o_.filter == 1; }));
            rows.push_back(optionBox("Basis &need", "cbNeed",
                                     {[] { return std::vector<std::string>{"Ignore", "SLD"}; }, [] { return 0; },
                                      [this](int) { ++o_.changes; }})
                               .readOnlyWhen([this] { return o_.needFixed; }));
            rows.push_back(optionHeading("Movement thresholds"));
            rows.push_back(optionValue("Low", "lblLow", [this] { return std::to_string(o_.low); }));
            rows.push_back(optionValue("High", "lblHigh", [this] { return std::to_string(o_.high); })
                               .withButton("C&hange", "sbChange", [this] { o_.low -= 5, o_.high += 5; }));
            rows.push_back(optionWidget(note));
            return rows;
        }());
        auto *layout = new QVBoxLayout(this);
        layout->setMenuBar(toolBar());
        layout->addWidget(panel);
        refresh();
    }

    QComboBox *box(const char *name) const { return optionBoxNamed(name); }
    QLabel *value(const char *name) const { return optionValueNamed(name); }
    QPushButton *button(const char *name) const { return optionButtonNamed(name); }
    QLabel *captionOf(QWidget *w) const {
        for (QLabel *l : findChildren<QLabel *>())
            if (l->buddy() == w) return l;
        return nullptr;
    }
    QLabel *note = nullptr;
    int views = 0;

protected:
    void updateView() override { ++views; }

private:
    PanelOptions &o_;
};

TEST(AnalysisWindow, OptionsPanelLaysOutItsLinesAndFollowsTheOptions) {
    tarlo::test::offscreenApp();
    PanelOptions o;
    PanelWindow window(o);
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    window.activateWindow();
    QApplication::processEvents();

    // Filled from the options without running a handler.
    EXPECT_EQ(o.changes, 0);
    EXPECT_EQ(itemsOf(*window.box("cbNcYear")), (QStringList{"Y01", "Y02"}));
    EXPECT_EQ(itemsOf(*window.box("cbTo")), (QStringList{"2010", "2011", "2012"}));
    EXPECT_EQ(window.value("lblHigh")->text(), "10");
    EXPECT_EQ(window.value("lblLow")->text(), "-10");
    EXPECT_FALSE(window.box("cbClass")->isVisible());
    EXPECT_TRUE(window.note->isVisible()) << "a widget the window made is left shown";
    EXPECT_EQ(window.note->parentWidget(), window.findChild<QWidget *>("paOptions"));
    EXPECT_EQ(window.button("sbMissing"), nullptr);
    EXPECT_EQ(window.box("cbMissing"), nullptr);

    // Each caption's access key reaches its box (the text between two boxes the second one).
    struct Key {
        Qt::Key key;
        const char *box;
        const char *caption;
    };
    const Key keys[] = {{Qt::Key_K, "cbStage", "&Key stage"}, {Qt::Key_Y, "cbNcYear", "NC &Year"},
                        {Qt::Key_F, "cbFrom", "Compare &from"},  {Qt::Key_O, "cbTo", "t&o"},
                        {Qt::Key_P, "cbFilter", "Select &pupils"}, {Qt::Key_N, "cbNeed", "Basis &need"}};
    for (const Key &k : keys) {
        SCOPED_TRACE(k.box);
        QWidget *target = window.findChild<QWidget *>(k.box);
        ASSERT_NE(target, nullptr);
        QLabel *caption = window.captionOf(target);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), k.caption);
        window.box("cbStage")->setFocus();
        if (k.box == std::string("cbStage")) window.box("cbNeed")->setFocus();
        QTest::keyClick(&window, k.key, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), target) << QApplication::focusWidget()->objectName().toStdString();
    }

    // Tab goes down the panel line by line, the pair's boxes left to right.
    const std::vector<std::string> order{"cbStage", "cbNcYear", "cbFrom", "cbTo", "cbFilter", "cbNeed", "sbChange"};
    window.box("cbStage")->setFocus();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), order[i]) << "after " << order[i - 1];
    }
    // The line's Change button, reached last, pressed with Space: the values follow.
    EXPECT_EQ(window.button("sbChange")->text(), "C&hange");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(window.value("lblHigh")->text(), "15");
    EXPECT_EQ(window.value("lblLow")->text(), "-15");

    // Choices by keys: each runs its handler once and the panel then shows what the options hold.
    struct Choice {
        const char *what;
        const char *box;
        Qt::Key key;
        const char *shows;      // the chosen box's text afterwards
        const char *other;      // another box whose items followed
        QStringList otherItems;
        bool classShown;
    };
    const Choice choices[] = {
        {"key stage down to KS2: its NC years", "cbStage", Qt::Key_Down, "KS2", "cbNcYear",
         {"Y03", "Y04", "Y05", "Y06"}, false},
        {"NC year to the last", "cbNcYear", Qt::Key_End, "Y06", "cbNcYear", {"Y03", "Y04", "Y05", "Y06"}, false},
        {"from down to 2010: the years after it", "cbFrom", Qt::Key_Down, "2010", "cbTo", {"2011", "2012"}, false},
        {"from to 2011: 'to' moves on to 2012", "cbFrom", Qt::Key_Down, "2011", "cbTo", {"2012"}, false},
        {"filter down to a class: its box shows", "cbFilter", Qt::Key_Down, "Class equals", "cbClass", {"4A", "4B"},
         true},
        {"the class box down to 4B", "cbClass", Qt::Key_Down, "4B", "cbClass", {"4A", "4B"}, true},
        {"filter back up to all pupils: the class box goes", "cbFilter", Qt::Key_Up, "All pupils", "cbClass",
         {"4A", "4B"}, false},
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.what);
        const int changes = o.changes, views = window.views;
        QComboBox *box = window.box(c.box);
        box->setFocus();
        QTest::keyClick(box, c.key);
        EXPECT_EQ(o.changes, changes + 1);
        EXPECT_EQ(window.views, views + 1);
        EXPECT_EQ(box->currentText(), c.shows);
        EXPECT_EQ(itemsOf(*window.box(c.other)), c.otherItems);
        EXPECT_EQ(window.box("cbClass")->isVisible(), c.classShown);
    }
    EXPECT_EQ(window.box("cbTo")->currentText(), "2012");
    EXPECT_EQ(o.to, 3);

    // A box fixed by the options: shown in blue and taking no input, until they free it; the other
    // box of its line takes input still.
    struct Fixed {
        const char *what;
        bool need, to;
    };
    const Fixed fixes[] = {{"the need", true, false}, {"the 'to' year", false, true}, {"both", true, true},
                           {"neither", false, false}};
    for (const Fixed &f : fixes) {
        SCOPED_TRACE(f.what);
        o.needFixed = f.need;
        o.toFixed = f.to;
        window.refresh();
        EXPECT_EQ(window.box("cbNeed")->isEnabled(), !f.need);
        EXPECT_EQ(window.box("cbNeed")->styleSheet().contains("blue"), f.need);
        EXPECT_EQ(window.box("cbTo")->isEnabled(), !f.to);
        EXPECT_EQ(window.box("cbTo")->styleSheet().contains("blue"), f.to);
        EXPECT_TRUE(window.box("cbFrom")->isEnabled());
        EXPECT_FALSE(window.box("cbFrom")->styleSheet().contains("blue"));
    }
    tarlo::test::saveShot(window, "graphs", "options-panel");
}

}  // namespace
}  // namespace tarlo::graphs::test
