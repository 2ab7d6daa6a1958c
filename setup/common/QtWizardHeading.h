#pragma once
// The white heading panel at the top of the installer's and the uninstaller's windows: a bold
// heading over an introduction.

class QFrame;
class QLabel;
class QWidget;

namespace tarlo::setup {

struct WizardHeading {
    QFrame *panel = nullptr;
    QLabel *heading = nullptr;
    QLabel *intro = nullptr;
};

WizardHeading makeWizardHeading(QWidget *parent);

}  // namespace tarlo::setup
