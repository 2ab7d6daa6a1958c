#pragma once
// `TfmInstallerExitDialog`: tells the user how a run that did not end cleanly ended, and offers to
// print the install log or to open it.

#include <QDialog>

#include "setup/installer/InstallerState.h"

namespace tarlo::setup {

class TfmInstallerExitDialog : public QDialog {
public:
    TfmInstallerExitDialog(const ExitDialogText &text, QWidget *parent = nullptr);
};

// Carries out the dialog's answer: OK prints the log on a printer the user chooses; anything
// else opens it with the desktop's application for text files, else in a window of its own.
void actOnExitDialog(int result, const std::string &logPath, QWidget *parent = nullptr);

}  // namespace tarlo::setup
