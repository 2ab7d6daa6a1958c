/*
 * Carries one field's value between a control and the cursor's edit buffer. A data event drops the
 * modified mark and shows the field again; modified() sets the mark after a user's change, and
 * updateRecord() collects the control's value only while it stands. Call edit() before modified(),
 * which touches the buffer only in edit or insert state.
 */
#include "core/components/binding/FieldLink.h"

#include "core/components/binding/FieldText.h"
#include "core/dbf/DbfError.h"

namespace tarlo::components {

void FieldLink::setFieldName(std::string name) {
    fieldName_ = std::move(name);
    modified_ = false;
    if (onDataChange) onDataChange();
}

const dbf::FieldDef *FieldLink::field() const {
    if (!active() || fieldName_.empty()) return nullptr;
    const dbf::store::Schema &schema = dataSet()->schema();
    const int i = schema.indexOf(fieldName_);
    return i < 0 ? nullptr : &schema.field(i);
}

int FieldLink::characterLimit() const {
    const dbf::FieldDef *f = field();
    return f ? fieldCharacterLimit(*dataSet(), *f) : 0;
}

dbf::Value FieldLink::value() const {
    const dbf::FieldDef *f = field();
    if (!f) return {};
    const dbf::Cursor &c = *dataSet();
    // Record number 0 means no current record, except during an insert, when the buffer can
    // already be read.
    if (c.recno() == 0 && c.state() != dbf::CursorState::Insert) return {};
    return c.field(f->name);
}

std::string FieldLink::text() const {
    const dbf::FieldDef *f = field();
    return f ? fieldDisplayText(value(), *f) : std::string();
}

// field() must be tested before isReadOnly(): a non-null field proves that there is an open cursor
// to ask.
bool FieldLink::canModify() const { return !readOnly_ && field() && !dataSet()->isReadOnly(); }

void FieldLink::modified() {
    modified_ = true;
    // A cursor posts on a move only when its buffer changed: give it the field's own value so
    // that it knows, before the control's value is collected.
    if (editing() && field()) dataSet()->setField(fieldName_, dataSet()->field(fieldName_));
}

bool FieldLink::updateRecord() {
    if (!modified_ || !editing() || !onUpdateData) return true;
    // Cleared before collecting, so a refused value is reported once and not tried again until the
    // user changes the control again.
    modified_ = false;
    try {
        const dbf::Value v = onUpdateData();
        // Checked here as well, because onUpdateData may come from a control that does not check
        // length itself.
        if (const dbf::FieldDef *f = field(); f && v.type() == dbf::ValueType::Text && !v.isBlank())
            if (const std::string why = fieldTextRefusal(v.asText(), *f, characterLimit()); !why.empty()) {
                if (onError) onError(why);
                return false;
            }
        dataSet()->setField(fieldName_, v);
    } catch (const dbf::DbfError &e) {
        if (onError) onError(e.what());
        return false;
    }
    return true;
}

void FieldLink::dataEvent(DataEvent) {
    modified_ = false;
    if (onDataChange) onDataChange();
}

}  // namespace tarlo::components
