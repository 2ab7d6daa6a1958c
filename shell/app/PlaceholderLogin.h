#pragma once
// Stands where the login will be: it tells the user that this version of TARLO goes no further
// than its start-up, and answers that nobody logged in, so the program ends.

#include <string>
#include <string_view>

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarlo::shell {

// What the window says and answers; tests read it without a display.
class PlaceholderLogin {
public:
    explicit PlaceholderLogin(std::string_view mode) : mode_(mode) {}

    const std::string &mode() const { return mode_; }
    std::string caption() const { return "TARLO Login"; }
    std::string text() const;
    // Never logged in.
    bool result() const { return false; }

private:
    std::string mode_;
};

class QtPlaceholderLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit QtPlaceholderLoginDialog(const PlaceholderLogin &login, QWidget *parent = nullptr);

    QLabel *textLabel() const { return text_; }
    QPushButton *closeButton() const { return close_; }

private:
    QLabel *text_ = nullptr;
    QPushButton *close_ = nullptr;
};

// ConfirmIdentity(mode) until the login exists: shows the window modally; always false.
bool ConfirmIdentity(std::string_view mode, QWidget *parent = nullptr);

} // namespace tarlo::shell
