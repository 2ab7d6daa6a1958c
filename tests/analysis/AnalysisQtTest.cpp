// The analyses' Qt side: the thresholds dialog drawn to a picture and driven through its
// buttons, and an error inside a build reaching the program's crash handler.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSpinBox>
#include <QTest>

#include "analysis/CompData.h"
#include "analysis/TfmThresholdDlg.h"
#include "core/base/CursorReading.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"
#include "platform/qt/TarloApplication.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::analysis::test {
namespace {

TEST(TfmThresholdDlg, ShowsTheStoredThresholdsAndStaysOpenOnARefusal) {
    SynTree t(SynTree::f5());
    t.ctx.user.CurrentUserRole = "Teacher";
    core::OpenedTable settings(t.ctx.dmSettings.taLocalSettings);
    ThresholdDlg logic(thresholdParts(t.parts()), t.ui);
    TfmThresholdDlg dialog(logic);
    EXPECT_EQ(dialog.windowTitle(), "Percentile movement thresholds...");
    EXPECT_EQ(dialog.property("helpContext").toInt(), 5390);
    EXPECT_EQ(dialog.seHighPctl()->value(), 5);
    EXPECT_EQ(dialog.seLowPctl()->value(), -5);
    EXPECT_EQ(dialog.seHighPctl()->minimum(), -50);
    EXPECT_EQ(dialog.seHighPctl()->maximum(), 50);
    dialog.show();
    tarlo::test::saveShot(dialog, "analysis", "TfmThresholdDlg");

    dialog.seLowPctl()->setValue(6);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "low above high keeps the dialog open";
    EXPECT_EQ(dialog.focusWidget(), dialog.seHighPctl());
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(t.ui.lastMessage().text,
              "Low percentile movement threshold cannot be above high percentile movement threshold");

    dialog.seLowPctl()->setValue(-10);
    dialog.seHighPctl()->setValue(-2);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(t.ctx.settings.LowPercentile, -10);
    EXPECT_EQ(t.ctx.settings.HighPercentile, -2);
}

// A threshold stepped with the arrow keys is not thrown away by Escape, Cancel or the close box
// without the question; Yes stores it in the local settings. Each case steps the low threshold
// further down, so no case's value is one an earlier case stored.
TEST(TfmThresholdDlg, AsksBeforeAChangedThresholdIsThrownAway) {
    SynTree t(SynTree::f5());
    t.ctx.user.CurrentUserRole = "Administrator";
    core::TableComponent &settings = t.ctx.dmSettings.taLocalSettings;
    core::OpenedTable open(settings);
    int entry = 0;
    tarlo::test::expectAsksBeforeThrowingAway("thresholds dialog", [&] {
        struct Open {
            explicit Open(SynTree &t) : logic(thresholdParts(t.parts()), t.ui), dialog(logic) {}
            ThresholdDlg logic;
            TfmThresholdDlg dialog;
        };
        auto o = std::make_shared<Open>(t);
        const int steps = ++entry;
        const int low = o->dialog.seLowPctl()->value() - steps;
        tarlo::test::EditedDialog e{&o->dialog, &t.ui};
        e.enter = [o, steps] {
            o->dialog.seLowPctl()->setFocus();
            for (int i = 0; i < steps; ++i) QTest::keyClick(o->dialog.seLowPctl(), Qt::Key_Down);
        };
        e.shown = [o, low] { return o->dialog.seLowPctl()->value() == low; };
        e.stored = [&settings, low] {
            settings.first();
            return core::integerField(settings, "LOW_PCTL") == low;
        };
        e.keep = o;
        return e;
    });
}

// Runs a build when it receives its event, as a window's refresh does; its third row's write fails.
class Refresh : public QObject {
public:
    explicit Refresh(SynTree &t) : t_(t) {}
    bool event(QEvent *e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        CompDataRequest request;
        request.subject = "NUMBER";
        request.beforeRow = [](std::uint32_t row) {
            if (row == 3) throw dbf::DbfError(dbf::ErrorCode::Io, "CompData.dbf: write failed");
        };
        BuildCompData(t_.parts(), t_.ui, SynTree::points(-4, 0), request);
        return true;
    }

private:
    SynTree &t_;
};

TEST(CompDataErrors, AnEngineErrorReachesTheCrashHandler) {
    SynTree t(SynTree::f5());
    t.openForAnalysis();
    std::vector<core::CrashDetails> reported;
    qt::TarloApplication::instance()->setCrashHandler([&](const core::CrashDetails &d) { reported.push_back(d); });
    Refresh refresh(t);
    QCoreApplication::postEvent(&refresh, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    qt::TarloApplication::instance()->setCrashHandler({});

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].what, "CompData.dbf: write failed");
    EXPECT_FALSE(t.ui.windowsDisabled()) << "the progress form closed and the windows are enabled again";
    EXPECT_EQ(t.ctx.dmPupilData.taMinus0.recno(), 1u);
}

}  // namespace
}  // namespace tarlo::analysis::test
