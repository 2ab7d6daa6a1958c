#pragma once
// What TvtkDBComboBox does with a character key: completion from its entries while typing
// (the rest of the entry highlighted), first-letter cycling where text cannot be typed freely,
// and the writing of the chosen entry's stored value through its data link. The widget hands it
// each key and shows the text, selection and entry it leaves.

#include <functional>
#include <string>
#include <vector>

#include "core/components/binding/FieldLink.h"

namespace tarlo::components {

enum class ComboStyle { DropDown, Simple, DropDownList, OwnerDrawFixed, OwnerDrawVariable };

// Why a key was dropped without changing anything.
enum class KeyRefusal { ReadOnly, CannotClear, NoMatch };

namespace keys {
inline constexpr char32_t Backspace = 8;
inline constexpr char32_t Enter = 13;
inline constexpr char32_t CtrlX = 24;
}  // namespace keys

class ComboBoxLogic {
public:
    // ---- properties
    ComboStyle style = ComboStyle::DropDown;
    bool showMatchText = false;
    bool allowClearKey = false;
    // Entries are "display<TAB>stored": only the display text is listed and matched.
    bool mapList = false;
    // A read-only combo drops every key.
    bool readOnly = false;
    // Most-recently-used entries heading the list; typing searches after them.
    int historyCount = 0;

    void setItems(std::vector<std::string> items);
    const std::vector<std::string> &items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    std::u32string displayText(int index) const;
    std::string storedValue(int index) const;

    // Null: no data source.
    void setLink(FieldLink *link) { link_ = link; }
    FieldLink *link() const { return link_; }

    // ---- the edit box
    const std::u32string &text() const { return text_; }
    std::string textUtf8() const;
    int selStart() const { return selStart_; }  // also the caret
    int selLength() const { return selLength_; }
    // What the box holds after an edit the widget made itself (Delete, arrows, the mouse).
    void setEditState(std::u32string text, int selStart, int selLength);
    bool listOpen = false;
    int itemIndex() const { return itemIndex_; }
    // Shows the entry, all of it selected (or clears the box for -1), as a program sets it:
    // nothing is modified.
    void setItemIndex(int index);
    bool modified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }

    // ---- keys
    // Handles a character key (Backspace, Ctrl+X and Enter as their control characters) and
    // returns the key for the edit box's own handling, or 0 when it is dropped.
    char32_t keyPress(char32_t key);
    // What a plain edit box does with a key that was not dropped; nothing where the text cannot
    // be typed freely.
    void defaultKey(char32_t key);
    // keyPress, then defaultKey for a key it passed on.
    void type(char32_t key);
    // The user left the box or put the caret elsewhere: letters typed after a refused one no
    // longer continue it.
    void endTyping();
    // The text of a refused run of letters ("Q7" after a refused Q), or empty.
    const std::u32string &refusedText() const { return refusedText_; }
    // An entry chosen by typing, from the list or with the arrow keys: through the data link.
    // False when the link cannot edit (the box and the field stay as they were).
    bool selectEntry(int index);

    // ---- the data side
    // Shows the entry whose stored value the field holds (the field's own text when none has).
    void showField();
    // The value to store: the chosen entry's stored value, or the typed text where typing is free.
    std::string valueToStore() const;

    // The user changed the value.
    std::function<void()> onChange;
    // A key the box could not take: the box shows that it was not taken rather than dropping
    // it silently. `typed` is the text the key would have made.
    std::function<void(KeyRefusal, const std::u32string &typed)> onRefused;

private:
    bool typedFreely() const { return style == ComboStyle::DropDown || style == ComboStyle::Simple; }
    bool ownerDraw() const { return style == ComboStyle::OwnerDrawFixed || style == ComboStyle::OwnerDrawVariable; }
    void markModified();
    void clearByTyping();
    int findPrefix(const std::u32string &prefix, int start) const;
    int findFirstLetter(char32_t key) const;
    bool completeFrom(const std::u32string &typed, char32_t key);
    char32_t refuse(KeyRefusal why, const std::u32string &typed);
    char32_t continueRefused(char32_t key);

    std::vector<std::string> items_;
    FieldLink *link_ = nullptr;
    std::u32string text_;
    int selStart_ = 0, selLength_ = 0;
    int itemIndex_ = -1;
    bool modified_ = false;
    // After a letter that no entry takes, what the user typed goes on from the refused text, so
    // that the letters after a typo ("Q7") are refused with it rather than completed into another
    // entry ("7c"); Backspace takes them back one by one down to `refusedFrom_` letters.
    std::u32string refusedText_;
    std::size_t refusedFrom_ = 0;
    // The shown entry is one the user is typing (a completion of their letters), not one they found.
    bool typing_ = false;
};

}  // namespace tarlo::components
