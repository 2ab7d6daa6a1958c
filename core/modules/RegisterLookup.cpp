/*
 * Answers register lookups through one read-only cursor, opened at the first request and kept for
 * later ones. Each call compares the cursor's path with the component's present file and reopens
 * when they differ.
 */
#include "core/modules/RegisterLookup.h"
#include "core/modules/PupilKey.h"

#include "core/modules/TableComponent.h"
#include "core/modules/TableFile.h"

namespace tarlo::core {

dbf::Value RegisterLookup::value(double pupilId, std::string_view field) {
    const std::string path = pupils_.filePath();
    if (cursor_.isOpen() && cursor_.path() != path) cursor_.close();
    if (!cursor_.isOpen()) {
        openTableFile(cursor_, pupils_, path, {.readOnly = true, .tableName = pupils_.fileName()});
        // seek() works on the active order, and the text from pupilKey() fits the PUPIL_ID tag.
        cursor_.setOrder("PUPIL_ID");
    }
    // Found before the seek, because the blank for a missing pupil needs the field's type as well.
    const int index = cursor_.fieldIndex(field);
    if (pupilId > 0 && cursor_.seek(pupilKey(pupilId))) return cursor_.field(index);
    switch (cursor_.fields()[static_cast<std::size_t>(index)].type) {
    case dbf::FieldType::Date: return dbf::Value::date({});
    case dbf::FieldType::Character: return dbf::Value::text({});
    default: return dbf::Value::blankOf(dbf::ValueType::Number);
    }
}

void RegisterLookup::close() { cursor_.close(); }

}  // namespace tarlo::core
