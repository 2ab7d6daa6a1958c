#include "core/dbf/cursor/GatheredFields.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/RecordBinding.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::dbf {

GatheredFields::GatheredFields(std::shared_ptr<const store::Schema> schema, const std::vector<TagDef> &tags,
                               std::size_t limit)
    : schema_(std::move(schema)), limit_(limit) {
    const SchemaFields resolver(*schema_);
    try {
        for (const TagDef &t : tags) {
            if (t.custom) continue;
            for (const std::string *text : {&t.expression, &t.forCondition}) {
                if (text->empty()) continue;
                const expr::Expression e = expr::Expression::compile(*text, resolver);
                if (!e.fieldsRead()) {
                    drop();
                    return;
                }
                fields_.insert(fields_.end(), e.fieldsRead()->begin(), e.fieldsRead()->end());
            }
        }
    } catch (const DbfError &) {
        drop();
        return;
    }
    std::sort(fields_.begin(), fields_.end());
    fields_.erase(std::unique(fields_.begin(), fields_.end()), fields_.end());
}

// Records of the table being written: its own schema object, or one with the same fields.
bool GatheredFields::sameLayout(const store::Schema &s) {
    if (&s == seen_ || &s == schema_.get()) return true;
    if (s.fieldCount() != schema_->fieldCount() || s.recordLength() != schema_->recordLength()) return false;
    for (int i = 0; i < s.fieldCount(); ++i) {
        const store::FieldDef &a = s.field(i), &b = schema_->field(i);
        if (a.name != b.name || a.type != b.type || a.width != b.width || a.decimals != b.decimals ||
            a.offset != b.offset)
            return false;
    }
    seen_ = &s;
    return true;
}

void GatheredFields::drop() {
    holding_ = false;
    count_ = 0;
    fields_.clear();
    std::vector<std::uint8_t>().swap(data_);
}

void GatheredFields::add(const store::Record &record) {
    if (!holding_) return;
    if (record.recno() != count_ + 1 || !sameLayout(record.schema())) {
        drop();
        return;
    }
    std::size_t need = 1;
    for (int f : fields_) need += 2 + record.stored(f).size();
    if (data_.size() + need > limit_) {
        drop();
        return;
    }
    // Grown by doubling as a vector does, but never past the limit.
    if (data_.capacity() < data_.size() + need)
        data_.reserve(std::min(limit_, std::max(data_.size() + need, data_.capacity() * 2)));
    data_.push_back(record.data()[0]);
    for (int f : fields_) {
        std::string_view v = record.stored(f);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        data_.push_back(static_cast<std::uint8_t>(v.size() & 0xFF));
        data_.push_back(static_cast<std::uint8_t>(v.size() >> 8));
        data_.insert(data_.end(), v.begin(), v.end());
    }
    ++count_;
}

void GatheredFields::forEach(const std::function<void(const store::Record &)> &visit) const {
    if (!holding_) return;
    store::Record r(schema_);
    std::vector<std::size_t> offsets, widths;
    for (int f : fields_) {
        offsets.push_back(static_cast<std::size_t>(r.stored(f).data() - reinterpret_cast<const char *>(r.data())));
        widths.push_back(r.stored(f).size());
    }
    std::uint8_t *bytes = r.data();
    const std::uint8_t *p = data_.data();
    for (std::uint32_t n = 1; n <= count_; ++n) {
        bytes[0] = *p++;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const std::size_t length = std::size_t(p[0]) | std::size_t(p[1]) << 8;
            p += 2;
            std::uint8_t *at = bytes + offsets[i];
            std::memcpy(at, p, length);
            std::memset(at + length, ' ', widths[i] - length);
            p += length;
        }
        r.setRecno(n);
        visit(r);
    }
}

}  // namespace tarlo::dbf
