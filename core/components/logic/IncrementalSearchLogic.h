#pragma once
// What TvtkIncrementalSearch does: each qualifying key release finds the first record whose
// search field begins with the text; the rest of the found value is shown highlighted, and the
// text turns red when nothing matches. The widget hands it keys and shows what it leaves.

#include <functional>
#include <string>

#include "core/components/binding/DataSource.h"
#include "core/ui/UserInterface.h"

namespace tarlo::components {

enum class CaseSensitivity { AutoDetect, CaseSensitive, CaseInsensitive };
enum class SearchColour { WindowText, Red };

// Key releases that search, by the keyboard's virtual-key codes: Backspace, space, Delete,
// digits, letters, the numeric keypad (48 to 111) and punctuation (above 145). Arrows, Home,
// End, Enter, Tab, Escape, function and modifier keys never search.
bool searchesOnRelease(int virtualKey);

class IncrementalSearchLogic {
public:
    // `name` is the control's, for the message naming it.
    explicit IncrementalSearchLogic(ui::UserInterface &ui, std::string name = {});

    // ---- properties
    void setDataSource(DataSource *source) { source_ = source; }
    DataSource *dataSource() const { return source_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::string searchField;
    bool showMatchText = false;
    CaseSensitivity caseSensitivity = CaseSensitivity::AutoDetect;
    // Characters typed are upper-cased (the suite's surname boxes).
    bool upperCaseEntry = false;
    // After each search with its result.
    std::function<void(bool found)> onAfterSearch;
    // The caller's own search, given the cursor, the field and the text; returns found.
    std::function<bool(dbf::Cursor &, const std::string &field, const std::string &text)> onPerformCustomSearch;

    // ---- the edit box
    const std::u32string &text() const { return text_; }
    std::string textUtf8() const;
    int selStart() const { return selStart_; }  // also the caret
    int selLength() const { return selLength_; }
    void setEditState(std::u32string text, int selStart, int selLength);
    SearchColour colour() const { return colour_; }
    const std::u32string &lastSearched() const { return lastSearched_; }

    // ---- keys
    // A character key (Backspace as 8), with the edit box's own handling of it.
    void keyPress(char32_t key);
    void keyRelease(int virtualKey);
    // The search itself; true when a record was found.
    bool search();
    // The search's case rule for the cursor's current order.
    bool caseSensitiveFor(const dbf::Cursor &cursor) const;

private:
    ui::UserInterface &ui_;
    std::string name_;
    DataSource *source_ = nullptr;
    std::u32string text_, lastSearched_;
    int selStart_ = 0, selLength_ = 0;
    SearchColour colour_ = SearchColour::WindowText;
};

}  // namespace tarlo::components
