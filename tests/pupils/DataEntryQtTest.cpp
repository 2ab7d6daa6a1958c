// The year-data frame offscreen on the School demo tree: what the combos and boxes show, the
// pop-up menu, and a picture (test-output/pupils/DataEntry.png).

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "core/components/TvtkDBComboBox.h"
#include "pupils/TfrmDataEntry.h"
#include "tests/pupils/DataEntryWorld.h"
#include "TarloTestPaths.h"
#include "tests/support/QtTestKit.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "pupils", name); }

// Splits a 0xRRGGBB number into its bytes: 0xFFFF00 gives red 255, green 255 and blue 0.
QColor rgb(std::uint32_t v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

TEST(TfrmDataEntry, SchoolDemoWithEveryKindOfEntry) {
    // Qt needs its application object before the first widget is made, so this comes before the
    // frame.
    offscreenApp();
    AutoTargetWorld w;
    w.t.ctx.targets.YearAheadTargetsOn = true;
    // The history rows must exist before the frame reads them. They make Speaking's result and
    // target count as carried forward, the gray case below.
    w.addHistory("SPEAKING", "AUD_RollForward", 3);
    w.addHistory("SPEAK_T1", "AUD_RollForward", 4);

    TfrmDataEntry frame(dataEntryData(w.t.ctx), w.t.ui, DataEntryServices{w.t.handlers(), w.t.startup->auditTrail()});
    frame.initialise(w.host);
    frame.prepare(w.host.m);
    frame.showTab(3, YearPage::Results);
    frame.resize(1000, 720);
    // isVisible() is true only when the parents are shown as well, so the visibility checks below
    // need the frame itself on display.
    frame.show();

    DataEntry &de = frame.logic();
    // Writing's target verified (green), Listening changed (yellow).
    frame.preparePopup(target1(kWriting));
    de.miVerifyAspectClick();
    ASSERT_TRUE(de.entryChanged(results(kListening), w.anyCode(kListening, de.look(results(kListening)).code)));

    struct Case {
        int entry;
        EntryFont font;
        EntryBackground background;
    };
    // One entry for each origin: Reading's target is automatic and unverified, Writing's has just
    // been verified, Speaking is carried forward and Listening has an unsaved edit. The pale
    // yellow belongs to the target column, the full yellow to the edit.
    for (const Case &c : {Case{target1(kReading), EntryFont::Red, EntryBackground::PaleYellow},
                          Case{target1(kWriting), EntryFont::Green, EntryBackground::PaleYellow},
                          Case{results(kSpeaking), EntryFont::Gray, EntryBackground::Window},
                          Case{results(kListening), EntryFont::WindowText, EntryBackground::Yellow}}) {
        components::TvtkDBComboBox *combo = frame.combo(c.entry);
        EXPECT_EQ(combo->objectName().toStdString(), de.entryName(c.entry));
        EXPECT_EQ(combo->toolTip().toStdString(), de.look(c.entry).hint);
        // The colours are read from the inner line edit, where the text is drawn, and compared
        // with the logic's own values.
        EXPECT_EQ(combo->lineEdit()->palette().color(QPalette::Text), rgb(entryFontRgb(c.font)))
            << de.entryName(c.entry);
        EXPECT_EQ(combo->lineEdit()->palette().color(QPalette::Base), rgb(entryBackgroundRgb(c.background)))
            << de.entryName(c.entry);
    }
    EXPECT_EQ(frame.combo(results(kListening))->storedValue().toInt(), de.look(results(kListening)).code);
    EXPECT_TRUE(frame.combo(entryOf(EntryKind::Target2, kReading))->isVisible());
    EXPECT_EQ(frame.findChild<QLineEdit *>("edLLAvg"), frame.averageBox(AverageGroup::LL, EntryKind::Result));
    EXPECT_EQ(frame.pageControl()->count(), 1);  // no evidence page without evidence
    EXPECT_EQ(frame.pageControl()->tabText(0).toStdString(), de.resultsCaption());

    frame.preparePopup(target1(kReading));
    auto *verifyAll = frame.dataMenu()->findChild<QAction *>("miVerifyAll");
    ASSERT_TRUE(verifyAll);
    EXPECT_TRUE(verifyAll->isVisible());
    EXPECT_EQ(verifyAll->text().toStdString(), "Verify all unverified targets for Summer " + y(w.year));
    saveShot(frame, "DataEntry");
    // Drops the pending verification and the Listening edit, so the second picture starts from the
    // saved record.
    w.current().cancel();

    // Only current-year targets: the year-ahead column goes.
    w.t.ctx.targets.YearAheadTargetsOn = false;
    // The setting is read in prepare, so refresh alone would leave the column in place.
    frame.prepare(w.host.m);
    frame.refresh();
    EXPECT_FALSE(frame.combo(entryOf(EntryKind::Target2, kReading))->isVisible());
    EXPECT_FALSE(frame.averageBox(AverageGroup::All, EntryKind::Target2)->isVisible());
    saveShot(frame, "DataEntryT1Only");
}

}  // namespace
}  // namespace tarlo::pupils::test
