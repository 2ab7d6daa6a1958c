#pragma once
// The fields that a new table's structural tags read, gathered from its records while a writer
// appends them, so that the index can be built at the end from memory: without reading every
// record back from the file and decrypting it once for every pass of the build.
//
// Only those fields are kept, each without its trailing blanks, beside the deletion mark; a field
// the same as in the record before (the rows a writer makes for one pupil share the pupil's
// school and name) is kept as one byte, and a short value the field had before (the groups that
// every pupil's rows go through again) as two. A record of a working table keeps a few bytes of
// its several hundred. A writer that outgrows the limit, or tags whose expressions read what no
// field list shows, gather nothing: the build then reads the records as it always has. Either
// way the index is the same file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/LargePages.h"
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
    // Bytes taken from the system for the gathering (what the limit bounds).
    std::size_t bytes() const { return taken_; }

    // Hands each record in turn to `visit`: the deletion mark and the fields held as they were
    // added, every other field blank, its number set.
    void forEach(const std::function<void(const store::Record &)> &visit) const;

private:
    void drop();
    bool sameLayout(const store::Schema &schema);
    // Room for `need` more bytes at the end, in a new block when the last is full; false past the
    // limit.
    bool room(std::size_t need);

    std::shared_ptr<const store::Schema> schema_;
    const store::Schema *seen_ = nullptr;  // another schema object found to be the same layout
    std::vector<int> fields_;
    std::size_t limit_;
    bool holding_ = true;
    std::uint32_t count_ = 0;
    // Per record: the deletion mark, then per field kSame; or kWord and the number of one of the
    // field's words; or its kept length (one byte below kWord, else kLong and two bytes) and
    // bytes. A record never spans two blocks. The first kWords values of a field kept whole
    // whose length is from kWordMin to kWordMax are its words, numbered in turn.
    static constexpr std::uint8_t kSame = 0xFF, kLong = 0xFE, kWord = 0xFD;
    static constexpr std::size_t kWords = 255, kWordMin = 2, kWordMax = 40;
    static bool wordLength(std::size_t length) { return length >= kWordMin && length <= kWordMax; }
    struct Block {
        os::AlignedBlock bytes;
        std::size_t size = 0, used = 0;
    };
    std::vector<Block> blocks_;
    std::size_t taken_ = 0;
    std::size_t longest_ = 0;  // the most one record can take
    std::vector<std::uint8_t> previous_;  // the last record added
    // Per field held: its words (in the blocks) and their numbers.
    std::vector<std::unordered_map<std::string_view, std::uint8_t>> words_;
};

}  // namespace tarlo::dbf
