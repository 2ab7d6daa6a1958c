#pragma once
// The parts of Cursor shared by its source files.

#include <memory>
#include <optional>
#include <string>

#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/index/NsxFile.h"
#include "core/dbf/index/NsxIterator.h"

namespace tarlo::dbf {

struct Cursor::IndexFile {
    std::string path;
    std::unique_ptr<index::NsxFile> nsx;
    bool structural = false;
    std::string activeTag;  // the structural file's, as it was at open
};

struct Cursor::Tag {
    index::TagInfo info;
    IndexFile *file = nullptr;
    std::optional<expr::Expression> key;      // none for a custom tag whose expression does not compile
    std::optional<expr::Expression> forCond;  // none: every record has a key
    bool maintained() const { return !info.custom && key.has_value(); }
    // What its character keys hold of fields' and literals' text.
    expr::KeyText keyText() const {
        if (!info.caseInsensitive) return expr::KeyText::AsStored;
        return info.foldLetters ? expr::KeyText::UpperFolded : expr::KeyText::Upper;
    }
    // Made before letters were folded: kept by the older rule until a reindex.
    bool olderKeyRule() const {
        return info.caseInsensitive && !info.foldLetters && info.keyType == index::KeyType::Character;
    }
};

// QKeyVal for expressions over this cursor's table.
class Cursor::Keys final : public TagKeySource {
public:
    explicit Keys(const Cursor &cursor) : cursor_(cursor) {}
    std::optional<int> tagKeyWidth(std::string_view upperTagName) const override;
    std::string tagKey(std::string_view upperTagName, const store::Record &record) const override;

private:
    const Cursor &cursor_;
};

namespace cursor_detail {

// Key bytes for messages: printable ASCII as it stands, other bytes as \xNN.
std::string showKey(std::string_view key);

}  // namespace cursor_detail

}  // namespace tarlo::dbf
