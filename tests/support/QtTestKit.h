#pragma once
// What the tests of windows and reports share: one offscreen application for the whole test
// program, and pictures of windows saved under the build folder for a person to look at.

#include <string>

#include <QSize>

class QApplication;
class QWidget;

namespace tarlo::test {

// The room a window has on a 1366x768 screen once a title bar and a panel have taken theirs.
inline constexpr QSize kLaptopScreen(1366, 728);
bool fitsLaptopScreen(QSize least);

// The program's one QApplication, made on first use on the offscreen platform unless
// QT_QPA_PLATFORM names another (or the program's own, when the test's main made it). Never
// destroyed: Qt's devices must not outlive it at exit. Every window shown from then on is checked
// against kLaptopScreen: one that cannot be made small enough fails the test that shows it.
QApplication &offscreenApp();

// test-output/<area> in the build folder, made when missing.
std::string testOutputFolder(const std::string &area);

// Saves `window` (with `popup` drawn where it lies on the screen, when it shows) as
// test-output/<area>/<name>.png after pending events; adds a test failure when it cannot.
void saveShot(QWidget &window, const std::string &area, const std::string &name, QWidget *popup = nullptr);

}  // namespace tarlo::test
