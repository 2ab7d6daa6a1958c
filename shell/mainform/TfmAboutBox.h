#pragma once
// `TfmAboutBox`: the program's build, support lines, installation and user; Ctrl+Alt+E on it
// switches verbose crash logging on for the rest of the run.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

namespace tarlo::shell {

class TfmAboutBox : public QDialog {
    Q_OBJECT
public:
    // `lines`: label then value (aboutBoxLines); `onVerboseKey` runs when the hidden key is pressed.
    TfmAboutBox(const std::vector<std::pair<std::string, std::string>> &lines, std::function<void()> onVerboseKey,
                QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> onVerboseKey_;
};

}  // namespace tarlo::shell
