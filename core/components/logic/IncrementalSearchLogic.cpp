/*
 * Keeps the text, caret and selection of a search box and moves a cursor to a matching record as
 * the user types. keyPress edits the text, then keyRelease checks whether it is new and calls
 * search(), so a press has to arrive before its release. search() picks the field and case rule,
 * runs the caller's search or the built-in one, sets the colour and may replace text_ with the
 * found value, its untyped rest selected so that the next character overwrites it.
 */
#include "core/components/logic/IncrementalSearchLogic.h"
#include "core/base/Text.h"

#include <algorithm>

#include "core/components/binding/CursorSearch.h"
#include "core/components/binding/FieldText.h"
#include "core/components/logic/Utf32.h"
#include "core/dbf/DbfError.h"
#include "core/base/UnicodeCompose.h"

namespace tarlo::components {

bool searchesOnRelease(int vk) { return vk == 8 || vk == 32 || vk == 46 || (vk >= 48 && vk <= 111) || vk > 145; }

IncrementalSearchLogic::IncrementalSearchLogic(ui::UserInterface &ui, std::string name)
    : ui_(ui), name_(std::move(name)) {}

std::string IncrementalSearchLogic::textUtf8() const { return toUtf8(text_); }

void IncrementalSearchLogic::setEditState(std::u32string text, int selStart, int selLength) {
    text_ = std::move(text);
    const int size = static_cast<int>(text_.size());
    selStart_ = std::clamp(selStart, 0, size);
    selLength_ = std::clamp(selLength, 0, size - selStart_);
}

void IncrementalSearchLogic::keyPress(char32_t key) {
    if (key == 8) {
        // With "Smith" shown and "ith" highlighted, this leaves "Sm" with the caret at the end,
        // and the deletion below then gives "S". Without it Backspace would remove only the
        // completion, which the next search would put back.
        if (showMatchText) {
            // The highlighted completion goes first; the Backspace then acts at the end.
            text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
            selStart_ = static_cast<int>(text_.size());
            selLength_ = 0;
            if (text_.empty()) colour_ = SearchColour::WindowText;
        }
        if (selLength_ > 0) {
            text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
        } else if (selStart_ > 0) {
            text_.erase(static_cast<std::size_t>(selStart_ - 1), 1);
            --selStart_;
        }
        selLength_ = 0;
        return;
    }
    if (key < 32 || key == 127) return;
    const char32_t c = upperCaseEntry ? upperChar(key) : key;
    text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), 1, c);
    ++selStart_;
    selLength_ = 0;
}

void IncrementalSearchLogic::keyRelease(int virtualKey) {
    if (text_ == lastSearched_ || !searchesOnRelease(virtualKey)) return;
    if (!source_) {
        ui_.inform(ui::MessageKind::Warning, "DataSource not defined - object " + name_);
        return;
    }
    if (!source_->dataSet()) {
        ui_.inform(ui::MessageKind::Warning, "Dataset not defined for DataSource");
        return;
    }
    search();
    // Stored after search() because a completion may have replaced text_. Saving the typed text
    // instead would make the next qualifying release see a difference and search again.
    lastSearched_ = text_;
}

bool IncrementalSearchLogic::caseSensitiveFor(const dbf::Cursor &cursor) const {
    bool sensitive = false;
    if (caseSensitivity == CaseSensitivity::CaseSensitive) return true;
    if (caseSensitivity == CaseSensitivity::CaseInsensitive) return false;
    const std::string order = cursor.isOpen() ? cursor.order() : std::string();
    // Under AutoDetect the tag of the current order decides; with no order, or none of that name,
    // the search ignores case.
    if (!order.empty())
        for (const auto &t : cursor.tags())
            if (t.name == order) sensitive = !t.caseInsensitive;
    return sensitive;
}

bool IncrementalSearchLogic::search() {
    if (!source_ || !source_->dataSet()) return false;
    dbf::Cursor &cursor = *source_->dataSet();
    // A custom search may run on a closed cursor; def then stays null, so its text is passed uncut
    // and no completion follows.
    if (!onPerformCustomSearch && !cursor.isOpen()) return false;

    std::string field = searchField;
    const bool caseSensitive = caseSensitiveFor(cursor);
    if (field.empty() && cursor.isOpen() && !cursor.order().empty())
        for (const auto &t : cursor.tags())
            if (t.name == cursor.order()) field = firstFieldOfExpression(cursor, t.expression);

    const std::string typed = core::composedText(toUtf8(text_));
    // Empty text goes to the first record instead of searching, and onAfterSearch is not called.
    if (text_.empty()) {
        if (cursor.isOpen()) cursor.first();
        return false;
    }

    bool found = false;
    const dbf::FieldDef *def = nullptr;
    if (cursor.isOpen()) {
        if (field.empty() && !cursor.fields().empty()) field = cursor.fields().front().name;
        const int i = cursor.schema().indexOf(field);
        if (i >= 0) def = &cursor.schema().field(i);
    }
    if (onPerformCustomSearch) {
        // The key holds no more than the field: at most its characters, at most its bytes.
        const std::string cut =
            def && def->type == dbf::FieldType::Character
                ? core::cutUtf8(core::cutCharacters(typed, static_cast<std::size_t>(fieldCharacterLimit(cursor, *def))),
                                static_cast<std::size_t>(def->width))
                : typed;
        found = onPerformCustomSearch(cursor, field, cut);
    } else if (def) {
        // Text that gives no value for the field's type counts as not found. Character fields
        // match by prefix, other types by the whole value.
        const std::optional<dbf::Value> value = fieldValueFromText(typed, *def);
        try {
            if (value && def->type == dbf::FieldType::Character)
                found = locatePrefix(cursor, def->name, typed, !caseSensitive);
            else if (value)
                found = cursor.locate(def->name, *value);
        } catch (const dbf::DbfError &) {
            // A database error in the built-in search counts as no match; exceptions from
            // onPerformCustomSearch are not caught here.
            found = false;
        }
    }

    // Runs before the completion below reads the field, so a callback that moves the cursor
    // changes the text shown.
    if (onAfterSearch) onAfterSearch(found);
    colour_ = !found && !text_.empty() ? SearchColour::Red : SearchColour::WindowText;
    if (showMatchText && found && def) {
        std::u32string value = toU32(core::trimmedRight(fieldDisplayText(cursor.field(def->name), *def)));
        if (upperCaseEntry) value = upperU32(value);
        const int typedLength = static_cast<int>(text_.size());
        text_ = value;
        // Typing "Sm" and finding "Smith" puts the caret at 2 and selects 3 characters; min keeps
        // the caret inside a value shorter than the typed text.
        selStart_ = std::min(typedLength, static_cast<int>(text_.size()));
        selLength_ = static_cast<int>(text_.size()) - selStart_;
    }
    return found;
}

}  // namespace tarlo::components
