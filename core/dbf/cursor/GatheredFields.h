#pragma once
// The fields that a new table's structural tags read, gathered from its records while a writer
// appends them, so that the index can be built at the end from memory: without reading every
// record back from the file and decrypting it once for every pass of the build.
//
// Only those fields are kept, each without its trailing blanks (a record of a working table
// keeps a few dozen bytes of its several hundred), beside the deletion mark. A writer that
// outgrows the limit, or tags whose expressions read what no field list shows, gather nothing:
// the build then reads the records as it always has. Either way the index is the same file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/store/Record.h"
#include "core/dbf/store/Schema.h"

namespace tarlo::dbf {

class GatheredFields {
public:
    // What the gathered bytes may take before the writer gives up gathering.
    static constexpr std::size_t kDefaultLimit = std::size_t(64) << 20;

    // The fields read by the keys and for-conditions of `tags` (custom tags are never built from
    // records and are left out). A tag the table cannot evaluate gathers nothing: the open that
    // builds the index reports it.
    GatheredFields(std::shared_ptr<const store::Schema> schema, const std::vector<TagDef> &tags,
                   std::size_t limit = kDefaultLimit);

    // The next record of the table: record numbers 1, 2, ... in turn, each once. A record out of
    // turn ends the gathering.
    void add(const store::Record &record);

    // True while every record added so far is held; count() is how many (none once given up).
    bool holding() const { return holding_; }
    std::uint32_t count() const { return count_; }
    // Field indexes held, ascending.
    const std::vector<int> &fields() const { return fields_; }
    std::size_t bytes() const { return data_.size(); }

    // Hands each record in turn to `visit`: the deletion mark and the fields held as they were
    // added, every other field blank, its number set.
    void forEach(const std::function<void(const store::Record &)> &visit) const;

private:
    void drop();
    bool sameLayout(const store::Schema &schema);

    std::shared_ptr<const store::Schema> schema_;
    const store::Schema *seen_ = nullptr;  // another schema object found to be the same layout
    std::vector<int> fields_;
    std::size_t limit_;
    bool holding_ = true;
    std::uint32_t count_ = 0;
    // Per record: the deletion mark, then per field its kept length (two bytes) and bytes.
    std::vector<std::uint8_t> data_;
};

}  // namespace tarlo::dbf
