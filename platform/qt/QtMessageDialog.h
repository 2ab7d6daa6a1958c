#pragma once
// The suite's message box: icon, text and a row of buttons with the suite's captions, re-laid to
// fit them, with the caller's caption, default button and help context.

#include <functional>
#include <vector>

#include <QDialog>

#include "core/ui/Message.h"
#include "core/ui/MyDialogs.h"

class QPushButton;

namespace tarlo::qt {

class QtMessageDialog : public QDialog {
    Q_OBJECT
public:
    using HelpHandler = std::function<void(int helpContext)>;

    explicit QtMessageDialog(const ui::Message &message, QWidget *parent = nullptr,
                             const ui::ButtonCaptions &captions = ui::standardButtonCaptions(), HelpHandler help = {});

    // Shows the box modally; the button pressed, or the dismiss answer after Escape or close.
    ui::Button execute();
    ui::Button answer() const { return answer_; }

    QPushButton *button(ui::Button b) const;
    const std::vector<QPushButton *> &buttons() const { return buttons_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void build(const ui::ButtonCaptions &captions);

    ui::Message message_;
    HelpHandler help_;
    std::vector<QPushButton *> buttons_;
    std::vector<ui::Button> kinds_;
    ui::Button answer_ = ui::Button::None;
};

}  // namespace tarlo::qt
