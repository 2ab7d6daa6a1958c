#pragma once
// `TfmExportAnonEmailWizard` without its controls: the user sends both e-mails of the anonymised
// return by hand, in any mail program, page by page. Each text to enter is put on the clipboard
// with its page; the archive is shown to be dragged into the e-mail; each send is confirmed by a
// tick. Finish (on the last page) comes only after both ticks.

#include <array>
#include <functional>
#include <string>

#include "export/common/EmailSubmission.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

class AnonEmailWizard {
public:
    static constexpr int kLastPage = 10;

    struct Line {
        std::string text;
        bool bold = false;
        bool indented = false;  // 20 pixels in
    };

    // `copy` puts a text on the clipboard.
    AnonEmailWizard(ReturnEmailTexts texts, std::string archive, std::function<void(const std::string &)> copy);

    int page() const { return page_; }
    const std::string &heading() const { return heading_; }
    // Lines 1 to 7 (empty text: not shown).
    const std::array<Line, 7> &lines() const { return lines_; }
    bool fileListVisible() const { return page_ == 4; }
    bool checkVisible() const { return page_ == 5 || page_ == kLastPage; }
    std::string checkCaption() const;
    bool checked() const { return checked_; }
    void setChecked(bool on) { checked_ = on; }
    bool backEnabled() const { return page_ != 0; }
    bool nextEnabled() const { return !checkVisible() || checked_; }
    std::string nextCaption() const { return page_ == kLastPage ? "Finish" : "Next >"; }
    const std::string &archive() const { return archive_; }

    // Next: true when the wizard ends with Finish.
    bool next();
    void back();
    // Cancel: true when the user confirms.
    static bool confirmCancel(ui::UserInterface &ui);
    // The value the last copy page put on the clipboard.
    const std::string &copied() const { return copied_; }

private:
    void show(int page);

    ReturnEmailTexts texts_;
    std::string archive_;
    std::function<void(const std::string &)> copy_;
    int page_ = 0;
    bool checked_ = false;
    std::string heading_, copied_;
    std::array<Line, 7> lines_;
};

}  // namespace tarlo::exports
