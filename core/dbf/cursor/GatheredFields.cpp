/*
 * Keeps a compact in-memory copy of the fields that a table's tag expressions read, and plays the
 * records back in order. The constructor works out which fields those are, add() encodes one
 * record after another into a chain of blocks, and forEach() decodes them with the same rules.
 * Encoder and decoder walk the fields in the same order and number repeated words alike, so a
 * change to one needs the same change in the other. Whatever cannot be held, such as an unknown
 * field set, a record out of sequence or a spent memory limit, ends in drop(), after which add()
 * and forEach() do nothing.
 */
#include "core/dbf/cursor/GatheredFields.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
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
            // Custom tags do not count here, as their keys are not maintained from the records.
            if (t.custom) continue;
            for (const std::string *text : {&t.expression, &t.forCondition}) {
                if (text->empty()) continue;
                const expr::Expression e = expr::Expression::compile(*text, resolver);
                // Without a known field list the copy could miss a value the expression needs, so
                // the whole gathering is given up.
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
    // Two tags may read the same field; it must be encoded only once per record.
    std::sort(fields_.begin(), fields_.end());
    fields_.erase(std::unique(fields_.begin(), fields_.end()), fields_.end());
    const store::Record blank(schema_);
    // Upper bound for one encoded record: its first byte, then for each field up to three bytes of
    // code and length plus the full width. Fields of 10 and 20 bytes give 1 + 13 + 23 = 37.
    longest_ = 1;
    for (int f : fields_) longest_ += 3 + blank.stored(f).size();
    previous_.resize(static_cast<std::size_t>(schema_->recordLength()));
    words_.resize(fields_.size());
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
    // Remembers the schema object, so that the field by field comparison is not repeated for each
    // record.
    seen_ = &s;
    return true;
}

void GatheredFields::drop() {
    holding_ = false;
    count_ = 0;
    fields_.clear();
    blocks_.clear();
    taken_ = 0;
    std::vector<std::uint8_t>().swap(previous_);
    words_.clear();
}

bool GatheredFields::room(std::size_t need) {
    if (!blocks_.empty() && blocks_.back().size - blocks_.back().used >= need) return true;
    // Blocks grow from 64 KB to a large page, so that a small table takes little and a large one
    // is never copied to grow.
    std::size_t size = blocks_.empty() ? std::size_t(64) << 10 : std::min(os::kLargePage, blocks_.back().size * 2);
    // The block shrinks to what the limit leaves, but not below the need: with 192 KB taken of 200
    // KB, the next one gets 8 KB.
    size = std::max(std::min(size, limit_ - std::min(limit_, taken_)), need);
    if (taken_ + size > limit_) return false;
    Block b;
    if (size >= os::kLargePage) {
        size = (size + os::kLargePage - 1) / os::kLargePage * os::kLargePage;
        if (taken_ + size > limit_) return false;
        b.bytes = os::largePageBlock(size);
    } else {
        b.bytes.reset(static_cast<std::uint8_t *>(std::malloc(size)));
        if (!b.bytes) throw std::bad_alloc();
    }
    b.size = size;
    taken_ += size;
    blocks_.push_back(std::move(b));
    return true;
}

void GatheredFields::add(const store::Record &record) {
    if (!holding_) return;
    // Record numbers are not stored, so records must come as 1, 2, 3 without gaps. Room for the
    // longest encoding is secured up front; the writes below go unchecked, and no record spans two
    // blocks.
    if (record.recno() != count_ + 1 || !sameLayout(record.schema()) || !room(longest_)) {
        drop();
        return;
    }
    Block &b = blocks_.back();
    std::uint8_t *const start = b.bytes.get() + b.used;
    std::uint8_t *out = start;
    const auto *data = reinterpret_cast<const char *>(record.data());
    *out++ = record.data()[0];
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        std::string_view v = record.stored(fields_[i]);
        const auto at = static_cast<std::size_t>(v.data() - data);
        // The first record has no predecessor, so it writes all its fields out.
        if (count_ > 0 && std::memcmp(v.data(), previous_.data() + at, v.size()) == 0) {
            *out++ = kSame;
            continue;
        }
        std::memcpy(previous_.data() + at, v.data(), v.size());
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        std::unordered_map<std::string_view, std::uint8_t> &words = words_[i];
        if (wordLength(v.size())) {
            const auto word = words.find(v);
            if (word != words.end()) {
                *out++ = kWord;
                *out++ = word->second;
                continue;
            }
        }
        if (v.size() < kWord) {
            *out++ = static_cast<std::uint8_t>(v.size());
        } else {
            *out++ = kLong;
            *out++ = static_cast<std::uint8_t>(v.size() & 0xFF);
            *out++ = static_cast<std::uint8_t>(v.size() >> 8);
        }
        std::memcpy(out, v.data(), v.size());
        // The key views the text inside the block, whose bytes stay put when further blocks are
        // added. A word's number is its order of first appearance, which forEach() counts again.
        if (wordLength(v.size()) && words.size() < kWords)
            words.emplace(std::string_view(reinterpret_cast<const char *>(out), v.size()),
                          static_cast<std::uint8_t>(words.size()));
        out += v.size();
    }
    b.used += static_cast<std::size_t>(out - start);
    ++count_;
}

// Fields that were not gathered stay blank in the visited record. The same object is overwritten
// for the next record, so a visitor must copy what it wants to keep.
void GatheredFields::forEach(const std::function<void(const store::Record &)> &visit) const {
    if (!holding_) return;
    // One record object for all: a field kept as "the same as before" still holds its value.
    store::Record r(schema_);
    std::vector<std::size_t> offsets, widths;
    for (int f : fields_) {
        offsets.push_back(static_cast<std::size_t>(r.stored(f).data() - reinterpret_cast<const char *>(r.data())));
        widths.push_back(r.stored(f).size());
    }
    std::uint8_t *bytes = r.data();
    std::vector<std::vector<const std::uint8_t *>> words(fields_.size());  // each word's length byte
    std::uint32_t n = 0;
    for (const Block &b : blocks_) {
        const std::uint8_t *p = b.bytes.get();
        const std::uint8_t *const end = p + b.used;
        while (p < end) {
            bytes[0] = *p++;
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                std::uint8_t *at = bytes + offsets[i];
                const std::uint8_t code = *p++;
                if (code == kSame) continue;
                if (code == kWord) {
                    const std::uint8_t *word = words[i][*p++];
                    std::memcpy(at, word + 1, *word);
                    // Trailing spaces were cut off by add(); padding also wipes the rest of a
                    // longer earlier value.
                    std::memset(at + *word, ' ', widths[i] - *word);
                    continue;
                }
                std::size_t length = code;
                if (code == kLong) {
                    // Low byte first: 300 is stored as 0x2C, 0x01.
                    length = std::size_t(p[0]) | std::size_t(p[1]) << 8;
                    p += 2;
                } else if (wordLength(length) && words[i].size() < kWords) {
                    // Must admit a word under the same conditions as add(), or later word numbers
                    // would point to the wrong text.
                    words[i].push_back(p - 1);
                }
                std::memcpy(at, p, length);
                std::memset(at + length, ' ', widths[i] - length);
                p += length;
            }
            r.setRecno(++n);
            visit(r);
        }
    }
}

}  // namespace tarlo::dbf
