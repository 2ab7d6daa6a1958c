// The per-pupil window offscreen with its real year-data frame on the School demo tree, driven as
// a user drives it: the pupil list, the keyboard, Save. What the frame shows is always the record
// that an edit and Save write.

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "core/components/TvtkDBComboBox.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "pupils/TfmData2.h"
#include "pupils/TfrmDataEntry.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::pupils::test {
namespace {

QApplication &app() {
    if (auto *running = qobject_cast<QApplication *>(QCoreApplication::instance())) return *running;
    static int argc = 1;
    static char name[] = "tarlo_pupils_window_editing_qt_tests";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

void saveShot(QWidget &window, const std::string &name) {
    QApplication::processEvents();
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/pupils";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(window.grab().save(QString::fromStdString(dir + "/" + name + ".png")));
}

constexpr int kReading = 0;
constexpr int kData = 7;  // "Handling data": NC levels only

// The window as the program assembles it, with the year-data frame, in "Edit" on the current
// year; Reading of the first two pupils set to two different levels.
struct EditingWindow {
    EditingWindow() {
        app();
        t.ctx.years.HistoryYearCount = 1;
        method = std::make_unique<core::AuditMethodScope>(t.ctx.audit,
                                                          core::auditMethodId(t.ctx.audit, "AUD_ManualEdit"));
        openPupilWindowTables(t.ctx, false);
        core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
        current.first();
        first = current.field("PUPIL_ID").asNumber();
        current.next();
        second = current.field("PUPIL_ID").asNumber();
        const std::vector<std::string> &items = t.ctx.lookups.FullLevelComboItems;
        levelA = items.at(items.size() / 2);
        levelB = items.at(items.size() / 2 + 1);
        store(first, "READING", code(levelA));
        store(second, "READING", code(levelB));
        current.first();

        PupilWindowParts parts;
        parts.listPanel = [this] { return std::make_unique<QtPupilListPanel>(t.ctx, t.ui); };
        parts.headerPanel = [this] { return std::make_unique<QtPupilHeaderPanel>(t.ctx); };
        parts.frames.add(FrameSlot::YearData, [this] {
            auto f = std::make_unique<TfrmDataEntry>(t.ctx, t.ui,
                                                     DataEntryServices{t.handlers(), t.startup->auditTrail()});
            frame = f.get();
            return f;
        });
        window = std::make_unique<TfmData2>(t.ctx, t.ui, std::move(parts), t.handlers());
        PupilWindowModes modes;
        modes.PupilDataAccess = "Edit";
        window->showWithModes(modes);
        window->resize(1366, 740);
        QApplication::processEvents();
    }
    ~EditingWindow() {
        if (window && window->logic().shown()) {
            window->logic().acPupilsCancel();
            window->logic().FormClose();
        }
    }

    static int code(const std::string &item) { return std::stoi(item.substr(item.find('\t') + 1)); }
    static QString levelName(const std::string &item) { return QString::fromStdString(item.substr(0, item.find('\t'))); }

    void store(double pupil, const char *field, int value) {
        core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
        for (current.first(); !current.eof(); current.next())
            if (current.field("PUPIL_ID").asNumber() == pupil) break;
        ASSERT_FALSE(current.eof()) << "pupil " << pupil;
        current.edit();
        current.setField(field, value > 0 ? dbf::Value::number(value) : dbf::Value::blankOf(dbf::ValueType::Number));
        current.post();
    }
    // What the year table holds for a pupil, read by a second cursor as another program would.
    int stored(double pupil, const char *field) {
        dbf::Cursor other;
        dbf::CursorOptions options;
        options.password = t.ctx.dmPupilData.taMinus0.password();
        other.open(t.ctx.dmPupilData.taMinus0.filePath(), options);
        other.setOrder({});
        for (other.first(); !other.eof(); other.next())
            if (other.field("PUPIL_ID").asNumber() == pupil) {
                const dbf::Value v = other.field(field);
                return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
            }
        ADD_FAILURE() << "no record of pupil " << pupil;
        return -1;
    }
    double shownPupil() { return t.ctx.dmPupilData.taMinus0.field("PUPIL_ID").asNumber(); }
    components::TvtkDBComboBox *combo(int entry) { return frame->combo(entry); }
    QListView *list() { return window->findChild<QListView *>(QStringLiteral("tvPupils")); }
    void clickPupil(int row) {
        QListView *l = list();
        const QRect r = l->visualRect(l->model()->index(row, 0));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }

    PupilTree t;
    std::unique_ptr<core::AuditMethodScope> method;
    std::unique_ptr<TfmData2> window;
    TfrmDataEntry *frame = nullptr;
    double first = 0, second = 0;
    std::string levelA, levelB;
};

TEST(PupilWindowEditing, AMoveWhileAnotherWindowIsActiveShowsAndSavesThePupilMovedTo) {
    EditingWindow w;
    ASSERT_TRUE(w.frame);
    ASSERT_EQ(w.combo(kReading)->currentText(), EditingWindow::levelName(w.levelA));

    // Another window has the focus when the user clicks the second pupil.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_NE(QApplication::activeWindow(), w.window.get());
    const QString caption = w.window->windowTitle();
    w.clickPupil(1);
    ASSERT_EQ(w.shownPupil(), w.second);
    EXPECT_EQ(w.combo(kReading)->currentText(), EditingWindow::levelName(w.levelB))
        << "the frame shows the record the cursor stands on";
    EXPECT_NE(w.window->windowTitle(), caption) << "the caption names the pupil moved to";

    // An edit and Save go to that pupil, and the first pupil keeps its value.
    const std::vector<std::string> &items = w.t.ctx.lookups.FullLevelComboItems;
    const std::string levelC = items.at(items.size() / 2 + 2);
    components::TvtkDBComboBox *reading = w.combo(kReading);
    ASSERT_TRUE(reading->logic().selectEntry(reading->findText(EditingWindow::levelName(levelC))));
    ASSERT_TRUE(w.window->saveAction()->isEnabled());
    saveShot(*w.window, "PupilWindowEditing-moved-while-inactive");
    w.window->saveAction()->trigger();
    EXPECT_EQ(w.stored(w.second, "READING"), EditingWindow::code(levelC));
    EXPECT_EQ(w.stored(w.first, "READING"), EditingWindow::code(w.levelA));
}

}  // namespace
}  // namespace tarlo::pupils::test
