#pragma once
// The data link of a control that shows one field of the current record: the control shows the
// field again whenever the record changes, and when the user has changed it, its value goes
// into the edit buffer as the cursor posts.
//
//   FieldLink link("SURNAME");
//   link.setDataSource(&dsPupils);
//   link.onDataChange = [&] { edit.setText(link.text()); };
//   link.onUpdateData = [&] { return dbf::Value::text(edit.text()); };
//   // the user typed: link.edit() && (link.modified(), true)

#include <functional>
#include <string>

#include "core/components/binding/DataSource.h"

namespace tarlo::components {

class FieldLink : public DataLink {
public:
    explicit FieldLink(std::string fieldName = {}) : fieldName_(std::move(fieldName)) {}

    const std::string &fieldName() const { return fieldName_; }
    void setFieldName(std::string name);

    // The field's definition; null when the cursor is closed or has no such field.
    const dbf::FieldDef *field() const;
    // The most characters the field holds (fieldCharacterLimit); 0 without a field.
    int characterLimit() const;
    // The field of the current record (of the buffer while editing); blank when there is none.
    dbf::Value value() const;
    std::string text() const;

    // The control's own read-only setting.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    // The control may change the field: an open, writable cursor with the field, and not read-only.
    bool canModify() const;

    // The control changed its value: it is collected through onUpdateData at the next post,
    // including the post a move makes (the record counts as changed from now on).
    void modified();
    bool isModified() const { return modified_; }
    // Writes the control's value into the buffer now, when it changed. False when the value
    // does not suit the field, text longer than its characters included (the error says why;
    // the buffer keeps its value).
    bool updateRecord();

    std::function<void()> onDataChange;
    std::function<dbf::Value()> onUpdateData;
    // A value that could not be written at post; the post goes on without it.
    std::function<void(const std::string &)> onError;

protected:
    void dataEvent(DataEvent event) override;
    void updateData() override { updateRecord(); }

private:
    std::string fieldName_;
    bool readOnly_ = false;
    bool modified_ = false;
};

}  // namespace tarlo::components
