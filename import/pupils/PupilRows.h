#pragma once
// Reading fields and finding pupils in the pupil and staging tables: the small helpers the pupil
// imports' matching, record updates and matching reports share.

#include <string>
#include <string_view>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/Field.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableComponent.h"

namespace tarlo::imports::pupils {

// A character field without its trailing blanks.
inline std::string text(const dbf::Cursor &t, std::string_view field) { return core::rightTrimmedText(t, field); }

// A catalogue field's position in an open table: where its declaration puts it, which is where
// every file the program made keeps it, else (a file of an older layout) found by name. A read by
// name looks the name up afresh each time, and an update reads some thirty fields of each of
// thousands of pupils. A table without the field throws as a read by name does.
template <class T, dbf::FieldType K>
int placeOf(const dbf::Cursor &t, core::Field<T, K> f) {
    const dbf::store::Schema &schema = t.schema();
    if (f.index >= 0 && f.index < schema.fieldCount() && core::equalsAsciiNoCase(schema.field(f.index).name, f.name))
        return f.index;
    return t.fieldIndex(f.name);
}

// The field's value in the current record (the buffer while editing).
template <class T, dbf::FieldType K>
dbf::Value value(const dbf::Cursor &t, core::Field<T, K> f) {
    return t.field(placeOf(t, f));
}

// A character field without its trailing blanks, taken from the record's bytes.
template <class T>
std::string text(const dbf::Cursor &t, core::Field<T, dbf::FieldType::Character> f) {
    const int at = placeOf(t, f);
    const dbf::FieldDef &stored = t.schema().field(at);
    if (stored.type != dbf::FieldType::Character) return core::trimmedRight(t.field(at).asText());
    const auto *bytes = reinterpret_cast<const char *>(t.record().data()) + stored.offset;
    return core::trimmedRight(std::string_view(bytes, static_cast<std::size_t>(stored.width)));
}

// A character field without its trailing blanks, as a view of the current record's bytes: valid
// until the cursor moves or the record changes. `at` is the field's position (placeOf).
inline std::string_view trimmedBytes(const dbf::Cursor &t, int at) {
    const dbf::FieldDef &stored = t.schema().field(at);
    const std::string_view bytes(reinterpret_cast<const char *>(t.record().data()) + stored.offset,
                                 static_cast<std::size_t>(stored.width));
    const auto end = bytes.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
}

// Moves to the pupil's record, in PUPIL_ID order; false when the table holds none.
inline bool seekPupil(core::TableComponent &t, double pupilId) {
    if (t.order() != "PUPIL_ID") t.setOrder("PUPIL_ID");
    return t.seek(core::pupilKey(pupilId));
}

}  // namespace tarlo::imports::pupils
