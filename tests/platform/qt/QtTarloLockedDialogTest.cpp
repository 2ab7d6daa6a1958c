// The lock-wait window on screen: it shows the holder, refreshes at every tick, closes by itself
// when the lock is free and answers false when aborted.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "platform/qt/QtTarloLockedDialog.h"
#include "platform/qt/QtUserInterface.h"
#include "QtTestSupport.h"

namespace tarlo::qt {
namespace {

// Held for `busyChecks` ticks, then free; the check time moves on at every tick.
class FakeLock : public ui::LockWaitModel {
public:
    explicit FakeLock(int busyChecks) : busy_(busyChecks) {
        owner_ = {"Packing TARLO tables", "13 December 2025 10:00:00", "ROOM-12", "Ann", "Lee",
                  "01632 960123",         "ann.lee@school.example"};
    }
    const ui::LockOwnerLabels &owner() const override { return owner_; }
    int recheckIntervalMs() const override { return 1; }
    bool recheck() override {
        ++checks;
        owner_.lastChecked = "13 December 2025 10:00:" + std::to_string(10 * checks);
        return checks > busy_;
    }
    int checks = 0;

private:
    int busy_;
    ui::LockOwnerLabels owner_;
};

TEST(QtTarloLockedDialog, ShowsTheHolderAndClosesByItselfWhenFree) {
    FakeLock lock(3);
    QtUserInterface ui;
    EXPECT_TRUE(ui.waitForLock(lock));
    EXPECT_EQ(lock.checks, 4);
}

TEST(QtTarloLockedDialog, AbortAnswersFalse) {
    FakeLock lock(1000000);
    QtUserInterface ui;
    test::whenModal<QtTarloLockedDialog>([&](QtTarloLockedDialog *d) {
        EXPECT_EQ(d->label("lblLockReason")->text(), "Packing TARLO tables");
        d->abortButton()->click();
    });
    EXPECT_FALSE(ui.waitForLock(lock));
}

TEST(QtTarloLockedDialog, Picture) {
    FakeLock lock(1000000);
    QtTarloLockedDialog d(lock);
    EXPECT_EQ(d.windowTitle(), "TARLO is exclusively locked by another user");
    EXPECT_EQ(d.label("lblComputer")->text(), "ROOM-12");
    EXPECT_EQ(d.label("lblEmail")->text(), "ann.lee@school.example");
    EXPECT_EQ(d.abortButton()->toolTip(), "Click to abort waiting for TARLO exclusive lock to be dropped");
    d.show();
    const QString path = test::savePicture(&d, "lock-wait");
    EXPECT_FALSE(QImage(path).isNull());
}

}  // namespace
}  // namespace tarlo::qt
