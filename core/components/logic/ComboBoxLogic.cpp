#include "core/components/logic/ComboBoxLogic.h"
#include "core/base/Text.h"

#include <algorithm>

#include "core/components/binding/FieldText.h"
#include "core/components/logic/Utf32.h"

namespace tarlo::components {

namespace {

bool printable(char32_t key) { return key >= 32 && key != 127; }

char32_t asciiUpper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

void ComboBoxLogic::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    if (itemIndex_ >= count()) itemIndex_ = -1;
}

std::u32string ComboBoxLogic::displayText(int index) const {
    if (index < 0 || index >= count()) return {};
    const std::string &item = items_[static_cast<std::size_t>(index)];
    return toU32(mapList ? std::string_view(item).substr(0, item.find('\t')) : std::string_view(item));
}

std::string ComboBoxLogic::storedValue(int index) const {
    if (index < 0 || index >= count()) return {};
    const std::string &item = items_[static_cast<std::size_t>(index)];
    const auto tab = item.find('\t');
    return mapList && tab != std::string::npos ? item.substr(tab + 1) : item;
}

std::string ComboBoxLogic::textUtf8() const { return toUtf8(text_); }

void ComboBoxLogic::setEditState(std::u32string text, int selStart, int selLength) {
    // Only an edit the widget made itself, or a caret put elsewhere, ends a refused run; the
    // widget hands back the state it was given before each key.
    if (text != text_ || selStart != selStart_ || selLength != selLength_) endTyping();
    text_ = std::move(text);
    const int size = static_cast<int>(text_.size());
    selStart_ = std::clamp(selStart, 0, size);
    selLength_ = std::clamp(selLength, 0, size - selStart_);
}

void ComboBoxLogic::endTyping() {
    typing_ = false;
    refusedText_.clear();
    refusedFrom_ = 0;
}

void ComboBoxLogic::setItemIndex(int index) {
    endTyping();
    itemIndex_ = index >= 0 && index < count() ? index : -1;
    text_ = displayText(itemIndex_);
    // As a combo shows a chosen entry: all of it selected, so that typing starts afresh.
    selStart_ = 0;
    selLength_ = static_cast<int>(text_.size());
}

void ComboBoxLogic::markModified() {
    modified_ = true;
    if (link_ && link_->dataSource() && link_->canModify() && link_->editing()) link_->modified();
}

bool ComboBoxLogic::selectEntry(int index) {
    if (index < 0 || index >= count() || readOnly) return false;
    if (link_ && link_->dataSource() && !link_->edit()) return false;
    setItemIndex(index);
    markModified();
    if (onChange) onChange();
    return true;
}

// The box emptied by Backspace: as selecting, it needs an editable record when bound, so that
// the box never shows a value the field does not hold.
void ComboBoxLogic::clearByTyping() {
    if (link_ && link_->dataSource() && !link_->edit()) return;
    text_.clear();
    selStart_ = selLength_ = 0;
    itemIndex_ = -1;
    markModified();
    if (onChange) onChange();
}

int ComboBoxLogic::findPrefix(const std::u32string &prefix, int start) const {
    const std::u32string wanted = upperU32(prefix);
    const int n = count();
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (upperU32(displayText(i)).starts_with(wanted)) return i;
    }
    return -1;
}

int ComboBoxLogic::findFirstLetter(char32_t key) const {
    const int n = count();
    const int start = itemIndex_ < 0 ? 0 : itemIndex_ + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const std::u32string t = displayText(i);
        if (!t.empty() && asciiUpper(t[0]) == asciiUpper(key)) return i;
    }
    return -1;
}

char32_t ComboBoxLogic::refuse(KeyRefusal why, const std::u32string &typed) {
    if (onRefused) onRefused(why, typed);
    return 0;
}

// A key typed after a refused letter: a letter lengthens the refused text (and is refused with
// it), Backspace shortens it; the box keeps its entry throughout.
char32_t ComboBoxLogic::continueRefused(char32_t key) {
    if (key == keys::Backspace) {
        refusedText_.pop_back();
        if (refusedText_.size() <= refusedFrom_) endTyping();
        return 0;
    }
    refusedText_ += key;
    return refuse(KeyRefusal::NoMatch, refusedText_);
}

// Selects the first entry that begins with `typed`, the rest of it highlighted; false when no
// entry does.
bool ComboBoxLogic::completeFrom(const std::u32string &typed, char32_t key) {
    const int start = key == keys::Backspace ? 0 : std::clamp(historyCount, 0, std::max(0, count() - 1));
    const int found = count() == 0 ? -1 : findPrefix(typed, start);
    if (found < 0) return false;
    // The letter typed over the highlighted one of the entry shown (the second i of "P3ii" over
    // "P3i") keeps the entry and moves on past it.
    const bool same = found == itemIndex_ && !readOnly && typed == text_;
    if (same) endTyping();
    if ((same || selectEntry(found)) && (same || !link_ || !link_->dataSource() || link_->editing())) {
        selStart_ = static_cast<int>(typed.size());
        selLength_ = static_cast<int>(text_.size()) - selStart_;
        typing_ = true;
    }
    return true;
}

char32_t ComboBoxLogic::keyPress(char32_t key) {
    if (key == keys::Enter) return 0;
    const bool editing = printable(key) || key == keys::Backspace || key == keys::CtrlX;
    if (readOnly) return editing ? refuse(KeyRefusal::ReadOnly, text_) : 0;
    if (!refusedText_.empty() && (printable(key) || key == keys::Backspace)) return continueRefused(key);

    // The text the box would hold after the key.
    const auto before = text_.substr(0, static_cast<std::size_t>(selStart_));
    const auto after = text_.substr(static_cast<std::size_t>(selStart_ + selLength_));
    std::u32string prospective;
    if (key == keys::Backspace) {
        if (listOpen || selStart_ == 0)
            prospective = before + after;
        else
            prospective = before.substr(0, before.size() - 1) + after;
    } else {
        prospective = before + key + after;
    }

    // Clearing by key may be forbidden.
    if ((key == keys::Backspace || key == keys::CtrlX) && style == ComboStyle::DropDownList && showMatchText &&
        !allowClearKey)
        return refuse(KeyRefusal::CannotClear, prospective);

    // Completion, typing at the end.
    // A letter typed over the same highlighted letter leaves the text as it was, and still counts.
    if (showMatchText && (key == keys::Backspace || printable(key)) && key != U'%' && key != U'\'' &&
        (prospective != text_ || (printable(key) && selLength_ > 0))) {
        if (prospective.empty()) {
            clearByTyping();
            return 0;
        }
        const bool atEnd = selStart_ >= static_cast<int>(prospective.size()) - 1;
        if (atEnd && completeFrom(prospective, key)) return 0;
        if (style == ComboStyle::DropDownList) {
            // The box holds nothing but its entries: a letter that continues none starts the search
            // afresh, so that an entry typed over another one (the caret left inside it) replaces it.
            // Not so while the user is typing an entry: what they typed is no entry, and is refused
            // rather than cut down to its last letter and completed into another ("P3i7" never 7c).
            if (!typing_ && printable(key) && completeFrom(std::u32string(1, key), key)) return 0;
            if (!printable(key)) return refuse(KeyRefusal::NoMatch, prospective);
            // Typed on from the entry, the refused text is the entry and the letter; typed inside
            // it, where a letter starts afresh, the letter alone.
            refusedText_ = atEnd || typing_ ? prospective : std::u32string(1, key);
            refusedFrom_ = refusedText_.size() - 1;
            return refuse(KeyRefusal::NoMatch, refusedText_);
        }
        return key;
    }

    // First-letter selection where the text cannot be typed freely.
    if (printable(key) && (ownerDraw() || (style == ComboStyle::DropDownList && !showMatchText))) {
        const int found = findFirstLetter(key);
        if (found >= 0)
            selectEntry(found);
        else if (style == ComboStyle::DropDownList)
            return refuse(KeyRefusal::NoMatch, std::u32string(1, key));
        if (style == ComboStyle::DropDownList) return 0;
    }
    // Nothing else changes a list's text.
    if (style == ComboStyle::DropDownList && editing)
        return refuse(printable(key) ? KeyRefusal::NoMatch : KeyRefusal::CannotClear, prospective);
    return key;
}

void ComboBoxLogic::defaultKey(char32_t key) {
    if (!typedFreely() || key == 0) return;
    if (link_ && link_->dataSource() && !link_->edit()) return;
    const auto start = static_cast<std::size_t>(selStart_);
    if (key == keys::Backspace || key == keys::CtrlX) {
        if (selLength_ > 0) {
            text_.erase(start, static_cast<std::size_t>(selLength_));
        } else if (key == keys::Backspace && selStart_ > 0) {
            text_.erase(start - 1, 1);
            --selStart_;
        } else {
            return;
        }
    } else if (printable(key)) {
        text_.replace(start, static_cast<std::size_t>(selLength_), 1, key);
        ++selStart_;
    } else {
        return;
    }
    selLength_ = 0;
    itemIndex_ = -1;
    for (int i = 0; i < count(); ++i)
        if (displayText(i) == text_) itemIndex_ = i;
    markModified();
    if (onChange) onChange();
}

void ComboBoxLogic::type(char32_t key) { defaultKey(keyPress(key)); }

void ComboBoxLogic::showField() {
    modified_ = false;
    if (!link_ || !link_->field()) {
        if (link_ && link_->dataSource()) setItemIndex(-1);
        return;
    }
    const std::string stored = core::trimmedRight(link_->text());
    for (int i = 0; i < count(); ++i)
        if (core::trimmedRight(storedValue(i)) == stored) {
            setItemIndex(i);
            return;
        }
    itemIndex_ = -1;
    text_ = toU32(stored);
    selStart_ = static_cast<int>(text_.size());
    selLength_ = 0;
}

std::string ComboBoxLogic::valueToStore() const {
    if (itemIndex_ >= 0) return storedValue(itemIndex_);
    return typedFreely() ? toUtf8(text_) : std::string();
}

}  // namespace tarlo::components
