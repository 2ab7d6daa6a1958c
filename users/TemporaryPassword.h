#pragma once
// The window that shows a new use-once password once. It cannot be closed until the box is ticked.

#include <string>
#include <vector>

namespace tarlo::users {

class TemporaryPassword {
public:
    explicit TemporaryPassword(std::vector<std::string> rows) : rows_(std::move(rows)) {}

    static std::string caption() { return "User account information"; }
    static std::string noteText();
    static std::string securityText();
    static std::string checkBoxText() {
        return "I confirm that I have noted the new User Name and 'use-once' Password";
    }
    // The two fixed texts and two values (in bold) as the rows read.
    const std::vector<std::string> &rows() const { return rows_; }

    bool confirmed() const { return confirmed_; }
    void setConfirmed(bool ticked) { confirmed_ = ticked; }
    void CheckBox1Click(bool ticked) { setConfirmed(ticked); }
    bool okEnabled() const { return confirmed_; }
    bool mayClose() const { return confirmed_; }
    bool FormCloseQuery() const { return mayClose(); }

private:
    std::vector<std::string> rows_;
    bool confirmed_ = false;
};

}  // namespace tarlo::users
