/*
 * Keeps a record as one flat buffer, whose length, blanks and field positions all come from the
 * shared schema.
 */
#include "Record.h"

namespace tarlo::dbf::store {

// schema_ is declared before bytes_, so it is set when the buffer is sized.
Record::Record(std::shared_ptr<const Schema> schema)
    : schema_(std::move(schema)), bytes_(static_cast<std::size_t>(schema_->recordLength())) {
    clear();
}

std::string_view Record::stored(int index) const {
    const FieldDef &f = schema_->field(index);
    return {reinterpret_cast<const char *>(bytes_.data() + f.offset), static_cast<std::size_t>(f.width)};
}

void Record::clear() { schema_->blank(bytes_.data()); }

}  // namespace tarlo::dbf::store
