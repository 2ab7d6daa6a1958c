#pragma once
// What the tests of windows and reports share: one offscreen application for the whole test
// program, and pictures of windows saved under the build folder for a person to look at.

#include <string>

class QApplication;
class QWidget;

namespace tarlo::test {

// The program's one QApplication, made on first use on the offscreen platform unless
// QT_QPA_PLATFORM names another. Never destroyed: Qt's devices must not outlive it at exit.
QApplication &offscreenApp();

// test-output/<area> in the build folder, made when missing.
std::string testOutputFolder(const std::string &area);

// Saves `window` (with `popup` drawn where it lies on the screen, when it shows) as
// test-output/<area>/<name>.png after pending events; adds a test failure when it cannot.
void saveShot(QWidget &window, const std::string &area, const std::string &name, QWidget *popup = nullptr);

}  // namespace tarlo::test
