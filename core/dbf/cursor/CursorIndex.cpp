// Index files and their tags: opening, building, upkeep helpers, bulk work and the check.

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <cstring>

#include "core/dbf/cursor/CursorPrivate.h"
#include "core/dbf/cursor/GatheredFields.h"
#include "core/dbf/cursor/RecordLending.h"
#include "core/dbf/Text.h"
#include "core/dbf/os/File.h"
#include "core/dbf/os/LargePages.h"

namespace tarlo::dbf {

using cursor_detail::showKey;

namespace {

struct KeyShape {
    index::KeyType type;
    int length;
};

KeyShape shapeOf(const expr::Expression &e) {
    switch (e.resultType()) {
    case ValueType::Text: return {index::KeyType::Character, e.resultWidth()};
    case ValueType::Number: return {index::KeyType::Numeric, 8};
    case ValueType::Date: return {index::KeyType::Date, 8};
    case ValueType::Logical: return {index::KeyType::Logical, 1};
    }
    return {index::KeyType::Character, 0};
}

// The structural index of a table: its base name with .nsx, in the case of the table's
// extension; an existing file of any case wins.
std::string structuralPathOf(const std::string &tablePath) {
    const std::size_t slash = tablePath.find_last_of('/');
    const std::size_t dot = tablePath.find_last_of('.');
    std::string base = tablePath, ext = ".nsx";
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = tablePath.substr(0, dot);
        const std::string oldExt = tablePath.substr(dot + 1);
        if (!oldExt.empty() &&
            std::all_of(oldExt.begin(), oldExt.end(), [](char c) { return !(c >= 'a' && c <= 'z'); }))
            ext = ".NSX";
    }
    const std::string wanted = base + ext;
    if (auto existing = os::resolveExisting(wanted)) return *existing;
    return wanted;
}

TagDef defOf(const index::TagInfo &t) {
    return TagDef{t.name, t.expression, t.forCondition, t.caseInsensitive, t.unique, t.descending, t.custom};
}

// How long a shared open waits for other users' edits to end before it builds a deferred tag.
constexpr int kDeferredBuildWaitMs = 10000;

// What the keys of one rebuild may hold at once.
constexpr std::size_t kKeyBudget = std::size_t(32) << 20;

bool isNumberText(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return true;
    std::size_t e = s.find_last_not_of(' ');
    s = s.substr(b, e - b + 1);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

}  // namespace

void Cursor::setSequential(bool on) {
    requireOpen("read");
    sequential_ = on;
    invalidateBlock();
}

void Cursor::beginBulk() {
    requireOpen("write to");
    if (bulkDepth_++ > 0) return;
    table_->beginBulk();
    for (const auto &f : files_) f->nsx->setDeferred(true);
}

void Cursor::commitBulk() {
    if (!table_ || bulkDepth_ == 0 || --bulkDepth_ > 0) return;
    table_->commitBulk();
    const bool atClose = options_.commit == CommitLevel::AtClose;
    for (const auto &f : files_) f->nsx->setDeferred(atClose);
}

bool Cursor::keyOf(const Tag &tag, const store::Record &record, std::string &out, bool honourFor) const {
    const RecordValues access(record);
    if (honourFor && tag.forCond && !tag.forCond->test(access)) return false;
    tag.key->evaluateKey(access, out, tag.keyText());
    return true;
}

index::OpenOptions Cursor::indexOptions() const {
    index::OpenOptions io;
    io.password = options_.password;
    io.exclusive = table_->isExclusive();
    io.readOnly = options_.readOnly;
    io.syncWrites = options_.commit == CommitLevel::Full;
    return io;
}

// ---- index files and tags

void Cursor::openStructural(const CursorOptions &options) {
    const std::string nsxPath = structuralPathOf(table_->path());
    const bool exists = os::resolveExisting(nsxPath).has_value();
    if (options.rebuildIndex) {
        requireExclusive("rebuild the index of");
        std::vector<TagDef> defs;
        std::string active;
        if (exists) {
            try {
                std::unique_ptr<index::NsxFile> old = index::NsxFile::open(nsxPath, indexOptions());
                for (const index::TagInfo &t : old->tags()) defs.push_back(defOf(t));
                active = old->activeTag();
                // A directory that lists no tags may have lost them: pages that belong to no
                // tag show it, and then the tags cannot be rebuilt from the file.
                if (defs.empty()) old->verify();
            } catch (const DbfError &e) {
                if (e.code() != ErrorCode::Damaged) throw;
                if (options.tags.empty())
                    fail(ErrorCode::Damaged,
                         std::string(e.what()) + "; its tags cannot be rebuilt without their definitions");
                defs = options.tags;
                active.clear();
            }
        } else {
            defs = options.tags;
        }
        if (!defs.empty()) recreateStructural(nsxPath, defs, active, {});
        return;
    }
    if (options.withoutIndex) return;
    if (exists) {
        addFile(index::NsxFile::open(nsxPath, indexOptions()), true);
    } else if (!options.tags.empty() && !options.readOnly) {
        recreateStructural(nsxPath, options.tags, {}, {}, options.gathered);
    }
}

Cursor::IndexFile &Cursor::addFile(std::unique_ptr<index::NsxFile> nsx, bool structural) {
    auto file = std::make_unique<IndexFile>();
    file->path = nsx->path();
    file->structural = structural;
    if (structural) file->activeTag = nsx->activeTag();
    file->nsx = std::move(nsx);
    if (bulkDepth_ > 0 || options_.commit == CommitLevel::AtClose) file->nsx->setDeferred(true);
    IndexFile &f = *file;
    // A tag its table's writer left to be built when first read is built from the records as
    // they then are, whatever reads it first.
    f.nsx->setTagBuilder([this, &f](std::string_view name) { buildDeferred(f, name); });
    files_.push_back(std::move(file));
    try {
        loadTags(f);
    } catch (...) {
        std::erase_if(tags_, [&](const std::unique_ptr<Tag> &t) { return t->file == &f; });
        files_.pop_back();
        throw;
    }
    return f;
}

void Cursor::loadTags(IndexFile &file) {
    const SchemaFields fields(schema());
    auto unfit = [&](const std::string &tag, const std::string &fault) {
        fail(ErrorCode::Damaged,
             "Index file " + file.path + " does not fit table " + name_ + ": tag " + tag + " " + fault);
    };
    for (const index::TagInfo &info : file.nsx->tags()) {
        if (findTag(info.name))
            fail(ErrorCode::InvalidArgument,
                 "Index file " + file.path + " has a tag " + info.name + ", which table " + name_ + " already has");
        auto t = std::make_unique<Tag>();
        t->info = info;
        t->file = &file;
        try {
            t->key.emplace(expr::Expression::compile(info.expression, fields));
        } catch (const DbfError &e) {
            if (!info.custom) unfit(info.name, std::string("has an expression the table cannot evaluate: ") + e.what());
        }
        if (t->key && !info.custom) {
            const KeyShape s = shapeOf(*t->key);
            if (s.type != info.keyType || s.length != info.keyLength)
                unfit(info.name, "keeps keys of type " + std::string(1, static_cast<char>(info.keyType)) + " and " +
                                     std::to_string(info.keyLength) + " bytes; its expression gives " +
                                     std::string(1, static_cast<char>(s.type)) + " and " + std::to_string(s.length));
        }
        if (!info.forCondition.empty()) {
            try {
                t->forCond.emplace(expr::Expression::compile(info.forCondition, fields));
            } catch (const DbfError &e) {
                unfit(info.name, std::string("has a for-condition the table cannot evaluate: ") + e.what());
            }
            if (t->forCond->resultType() != ValueType::Logical)
                unfit(info.name, "has a for-condition that is not a condition");
        }
        tags_.push_back(std::move(t));
    }
}

// Closes the file and forgets its tags; natural order when the order was one of them.
void Cursor::dropFile(IndexFile &file) {
    if (order_ && order_->file == &file) useOrder(nullptr);
    std::erase_if(tags_, [&](const std::unique_ptr<Tag> &t) { return t->file == &file; });
    std::unique_ptr<index::NsxFile> nsx = std::move(file.nsx);
    std::erase_if(files_, [&](const std::unique_ptr<IndexFile> &f) { return f.get() == &file; });
    nsx->close();
}

index::TagSpec Cursor::specFor(const TagDef &def) const {
    const SchemaFields fields(schema());
    auto bad = [&](const std::string &fault) {
        fail(ErrorCode::InvalidArgument, "Tag " + def.name + " of table " + name_ + " " + fault);
    };
    auto compile = [&](const std::string &text) {
        try {
            return expr::Expression::compile(text, fields);
        } catch (const DbfError &e) {
            fail(e.code(), "Tag " + shownText(def.name) + " of table " + name_ + " cannot be made: " + e.what());
        }
    };
    expr::Expression key = compile(def.expression);
    const KeyShape s = shapeOf(key);
    if (s.length < 1 || s.length > index::NsxFile::maxKeyLength())
        bad("would have keys of " + std::to_string(s.length) + " bytes; a key has 1 to " +
            std::to_string(index::NsxFile::maxKeyLength()));
    if (!def.forCondition.empty() && compile(def.forCondition).resultType() != ValueType::Logical)
        bad("has a for-condition that is not a condition");
    index::TagSpec spec;
    spec.name = def.name;
    spec.expression = def.expression;
    spec.forCondition = def.forCondition;
    spec.keyType = s.type;
    spec.keyLength = s.length;
    spec.caseInsensitive = def.caseInsensitive;
    spec.foldLetters = def.caseInsensitive && s.type == index::KeyType::Character;
    spec.unique = def.unique;
    spec.descending = def.descending;
    spec.custom = def.custom;
    spec.deferred = def.deferred && !def.custom;
    return spec;
}

std::vector<Cursor::Tag *> Cursor::maintainedTags(const IndexFile *file) const {
    std::vector<Tag *> out;
    for (const auto &t : tags_)
        if (t->maintained() && (!file || t->file == file)) out.push_back(t.get());
    return out;
}

// Builds the tags from every record (deleted ones keep their keys). The keys of as many tags as
// fit kKeyBudget are gathered in one pass over the records: a pass takes every tag still to
// build, and when their keys outgrow the budget it lets go of its last tags (one always stays),
// which the next pass takes. Each tag's keys are thus evaluated once, and a build of many wide
// tags over a large table holds about the budget rather than all their keys at once. From fields
// gathered in memory, a pass takes only the tags whose longest keys fit the budget together.
void Cursor::rebuildTags(const std::vector<Tag *> &tags, const Progress &progress, const GatheredFields *from) {
    if (tags.empty()) return;
    const std::uint32_t total = table_->recordCount();
    if (from && !(from->holding() && from->count() == total)) from = nullptr;
    auto gatheredHas = [&](const std::optional<expr::Expression> &e) {
        if (!e) return true;
        const std::optional<std::vector<int>> &read = e->fieldsRead();
        return read && std::includes(from->fields().begin(), from->fields().end(), read->begin(), read->end());
    };
    for (const Tag *t : tags)
        if (from && !(gatheredHas(t->key) && gatheredHas(t->forCond))) from = nullptr;
    // Every record in turn, deleted ones too: from the gathering, or read from the table.
    auto eachRecord = [&](const std::function<void(const store::Record &)> &visit) {
        if (from) {
            from->forEach(visit);
            return;
        }
        store::Scanner scan(*table_, true);
        while (scan.next()) visit(scan.record());
    };
    const std::uint64_t work = std::uint64_t(total) * tags.size();
    std::uint64_t built = 0;  // records x tags already built
    std::uint32_t shown = 0;
    std::string key;
    for (std::size_t first = 0; first < tags.size();) {
        // A pass over the gathered fields costs little beside the keys: it takes the tags whose
        // longest keys fit the budget together (one at least), so that no key is made and let go of.
        auto last = tags.end();
        if (from) {
            auto longest = [&](const Tag *t) {
                return std::size_t(total) * (std::size_t(t->info.keyLength) + index::kBatchEntryExtra);
            };
            std::size_t end = first + 1, held = longest(tags[first]);
            while (end < tags.size() && held + longest(tags[end]) <= kKeyBudget) held += longest(tags[end++]);
            last = tags.begin() + static_cast<std::ptrdiff_t>(end);
        }
        std::vector<Tag *> pass(tags.begin() + static_cast<std::ptrdiff_t>(first), last);
        std::vector<index::KeyBatch> batches;
        batches.reserve(pass.size());
        for (Tag *t : pass) {
            batches.emplace_back(t->info.keyLength);
            batches.back().reserve(total);
        }
        std::vector<std::size_t> held(pass.size(), 0);
        std::size_t heldAll = 0;
        std::uint32_t done = 0;
        eachRecord([&](const store::Record &r) {
            for (std::size_t i = 0; i < pass.size(); ++i) {
                if (!keyOf(*pass[i], r, key)) continue;
                batches[i].add(key, r.recno());
                const std::size_t bytes = index::keptPart(key).length + index::kBatchEntryExtra;
                held[i] += bytes;
                heldAll += bytes;
            }
            while (heldAll > kKeyBudget && pass.size() > 1) {
                heldAll -= held.back();
                held.pop_back();
                batches.pop_back();
                pass.pop_back();
            }
            if (progress && (++done & 4095) == 0 && work) {
                const auto at = static_cast<std::uint32_t>((built + std::uint64_t(done) * pass.size()) * total / work);
                if (at > shown) progress(shown = at, total);
            }
        });
        for (std::size_t i = 0; i < pass.size(); ++i) {
            pass[i]->file->nsx->build(pass[i]->info.name, std::move(batches[i]));
            pass[i]->info.deferred = false;
        }
        first += pass.size();
        built += std::uint64_t(total) * pass.size();
    }
    if (progress) progress(total, total);
}

void Cursor::buildDeferred(IndexFile &file, std::string_view name) {
    Tag *t = findTag(name);
    if (!t || t->file != &file || !t->maintained())
        fail(ErrorCode::State, "Tag " + std::string(name) + " of table " + name_ + " cannot be built here");
    if (options_.readOnly)
        fail(ErrorCode::State, "Tag " + t->info.name + " of table " + name_ +
                                   " has not been built yet, and the table is open read-only");
    if (file.nsx->isExclusive()) {
        rebuildTags({t}, {});
    } else {
        // Under the table lock no other user is half way through an edit or an append (each
        // holds its record's lock until the keys are posted, and those posts leave a deferred
        // tag alone); under the index write guard nobody else builds the tag meanwhile. Another
        // user may have built it already.
        const bool hadLock = tableLocked_;
        if (!lockTable(kDeferredBuildWaitMs))
            fail(ErrorCode::Locked, "The index of table " + name_ + " cannot be brought up to date now: another "
                                    "user is changing the table");
        struct Release {
            Cursor *cursor;
            bool keep;
            ~Release() {
                if (keep) return;
                try {
                    cursor->unlockTable();
                } catch (...) {}
            }
        } release{this, hadLock};
        table_->refresh();
        index::NsxFile::WriteGuard guard = file.nsx->writeGuard();
        const std::optional<index::TagInfo> now = file.nsx->tag(t->info.name);
        if (now && now->deferred) rebuildTags({t}, {});
        guard.commit();
    }
    t->info.deferred = false;
}

// A tag not built yet holds no entries to be wrong: a check compares nothing and builds nothing
// (another user may have built it since this open read the directory).
bool Cursor::stillDeferred(Tag &t) const {
    if (!t.info.deferred) return false;
    const std::optional<index::TagInfo> now = t.file->nsx->tag(t.info.name);
    t.info.deferred = now && now->deferred;
    return t.info.deferred;
}

void Cursor::recreateStructural(const std::string &nsxPath, const std::vector<TagDef> &defs, const std::string &active,
                                const Progress &progress, const GatheredFields *from) {
    for (const auto &f : files_) {
        if (f->structural) {
            dropFile(*f);
            break;
        }
    }
    std::vector<index::TagSpec> specs;
    try {
        for (const TagDef &d : defs) specs.push_back(specFor(d));
    } catch (const DbfError &e) {
        fail(e.code(), "Index file " + nsxPath + " cannot be made for table " + name_ + ": " + e.what());
    }
    std::unique_ptr<index::NsxFile> nsx = index::NsxFile::create(nsxPath, indexOptions());
    for (const index::TagSpec &s : specs) nsx->addTag(s);
    std::string activeTag = active;
    for (const TagDef &d : defs)
        if (activeTag.empty() && d.active) activeTag = d.name;
    if (!activeTag.empty()) nsx->setActiveTag(activeTag);
    IndexFile &f = addFile(std::move(nsx), true);
    std::unique_ptr<IndexFile> moved = std::move(files_.back());
    files_.pop_back();
    files_.insert(files_.begin(), std::move(moved));
    std::vector<Tag *> now = maintainedTags(&f);
    std::erase_if(now, [](const Tag *t) { return t->info.deferred; });
    rebuildTags(now, progress, from);
}

// ---- creating

void Cursor::create(const std::string &path, const std::vector<FieldDef> &fields, const std::vector<TagDef> &tags,
                    const std::string &password) {
    store::OpenOptions so;
    so.mode = OpenMode::Exclusive;
    so.password = password;
    store::Table t = store::Table::create(path, fields, so);
    const std::string tablePath = t.path();
    t.close();
    // An index left by an earlier table of this name would describe the wrong records.
    if (auto stale = os::resolveExisting(structuralPathOf(tablePath))) os::removeFile(*stale);
    if (tags.empty()) return;
    Cursor c;
    CursorOptions o;
    o.mode = OpenMode::Exclusive;
    o.password = password;
    o.tags = tags;
    c.open(tablePath, o);
    c.close();
}

// ---- bulk work

void Cursor::zap() {
    requireExclusive("zap");
    refuseInAppends("zap");
    checkBrowseMode();
    const std::string orderName = order();
    const bool scoped = scoped_, emptyScope = emptyScope_;
    const std::string low = low_, high = high_;
    table_->zap();
    forgetReads();
    // The structural index is made anew, empty: cleared tags would leave all their pages on the
    // free list, and a refill would read each one back from the disk to use it again. A custom
    // tag whose expression the table cannot compile cannot be made again: its file is cleared.
    IndexFile *structural = nullptr;
    for (const auto &f : files_)
        if (f->structural) structural = f.get();
    const bool remake = structural && std::none_of(tags_.begin(), tags_.end(),
                                                   [&](const auto &t) { return t->file == structural && !t->key; });
    if (remake) {
        std::vector<TagDef> defs;
        for (const auto &t : tags_)
            if (t->file == structural) defs.push_back(defOf(t->info));
        const std::string active = structural->activeTag;
        const std::string nsxPath = structural->path;
        recreateStructural(nsxPath, defs, active, {});
    }
    for (const auto &t : tags_) {
        if (remake && t->file->structural) continue;
        t->file->nsx->clearTag(t->info.name);
        t->info.deferred = false;  // emptied is built
    }
    useOrder(orderName.empty() ? nullptr : findTag(orderName));
    scoped_ = scoped;
    emptyScope_ = emptyScope;
    low_ = low;
    high_ = high;
    setEmpty();
    afterMove();
}

void Cursor::pack(const Progress &progress) {
    requireExclusive("pack");
    refuseInAppends("pack");
    checkBrowseMode();
    table_->pack(progress);
    forgetReads();
    // Record numbers changed: keys added by hand no longer point at their records.
    for (const auto &t : tags_)
        if (!t->maintained()) t->file->nsx->clearTag(t->info.name);
    rebuildTags(maintainedTags(), {});
    first();
}

void Cursor::reindex(const Progress &progress) {
    requireExclusive("reindex");
    refuseInAppends("reindex");
    checkBrowseMode();
    const std::string orderName = order();
    const std::uint32_t keep = recno_;
    std::vector<Tag *> extra;
    for (const auto &t : tags_) {
        if (!t->maintained() || t->file->structural) continue;
        if (t->olderKeyRule()) {
            // Made anew under the current key rule; the rebuild below fills it.
            index::TagSpec spec = t->info;
            spec.foldLetters = true;
            t->file->nsx->dropTag(spec.name);
            t->file->nsx->addTag(spec);
            t->info.foldLetters = true;
        }
        extra.push_back(t.get());
    }
    auto structural = std::find_if(files_.begin(), files_.end(), [](const auto &f) { return f->structural; });
    if (structural != files_.end()) {
        IndexFile &f = **structural;
        std::vector<TagDef> defs;
        for (const auto &t : tags_)
            if (t->file == &f) defs.push_back(defOf(t->info));
        std::string active = f.activeTag;
        const std::string nsxPath = f.path;
        recreateStructural(nsxPath, defs, active, progress);
    }
    rebuildTags(extra, {});
    returnAfterRebuild(orderName, keep);
}

void Cursor::returnAfterRebuild(const std::string &orderName, std::uint32_t keep) {
    invalidateBlock();
    useOrder(orderName.empty() ? nullptr : findTag(orderName));
    if (keep != 0 && keep <= table_->recordCount()) {
        table_->read(keep, *rec_);
        recno_ = keep;
        bof_ = eof_ = false;
        positionIterator();
    } else if (moveFirst(Dir::Forward)) {
        accept();
        bof_ = true;
    } else {
        setEmpty();
    }
    afterMove();
}

namespace {

// The keys a rebuild gives one tag, by record number, which a walk of the tag's stored entries
// meets one by one: the tag is right when every entry is met once, at its record's key, and no
// key is left over. No sort is needed, and the index is only read. The keys live in `keys`
// (keyLength bytes for each record); a record's are read only once add() has written them.
class ExpectedKeys final : public index::EntryVisitor {
public:
    ExpectedKeys(std::size_t keyLength, std::uint32_t records, char *keys)
        : keyLength_(keyLength), keys_(keys), state_(records, kNone) {}

    void add(std::uint32_t recno, std::string_view key) {
        std::memcpy(keys_ + std::size_t(recno - 1) * keyLength_, key.data(), keyLength_);
        state_[recno - 1] = kAwaited;
        ++expected_;
    }

    void entry(std::string_view key, std::uint32_t recno) override {
        ++walked_;
        if (!fault_.empty()) return;
        if (recno == 0 || recno > state_.size() || state_[recno - 1] == kNone) {
            fault_ = "holds an entry for record " + std::to_string(recno) + " with key " + showKey(key) +
                     ", which a rebuild does not give";
            return;
        }
        const std::string_view want(keys_ + std::size_t(recno - 1) * keyLength_, keyLength_);
        if (state_[recno - 1] == kMet || key != want) {
            fault_ = "holds record " + std::to_string(recno) + " with key " + showKey(key) +
                     "; a rebuild gives it once, with key " + showKey(want);
            return;
        }
        state_[recno - 1] = kMet;
    }

    // Empty when the tag holds exactly what a rebuild gives.
    std::string fault() const {
        if (!fault_.empty()) return fault_;
        if (walked_ != expected_)
            return "holds " + std::to_string(walked_) + " entries; a rebuild gives " + std::to_string(expected_);
        return {};
    }

private:
    static constexpr std::uint8_t kNone = 0, kAwaited = 1, kMet = 2;
    std::size_t keyLength_;
    char *keys_;
    std::vector<std::uint8_t> state_;
    std::uint64_t expected_ = 0, walked_ = 0;
    std::string fault_;
};

}  // namespace

std::vector<Cursor::Tag *> Cursor::tagsOutOfStep(const std::vector<Tag *> &asked, std::vector<IndexFile *> &damaged,
                                                 std::vector<std::string> &fileFaults,
                                                 std::vector<std::string> &tagFaults) {
    // A tag not built yet holds no entries to be wrong.
    std::vector<Tag *> tags = asked;
    std::erase_if(tags, [this](Tag *t) { return stillDeferred(*t); });
    const std::uint32_t total = table_->recordCount();
    std::string key;
    os::AlignedBlock largeKeys;
    std::unique_ptr<char[]> smallKeys;
    std::size_t keySpace = 0;
    // A block for a pass's keys, never cleared (the walk reads only the keys the pass wrote): the
    // one a check of many tables keeps, else one of the pass's own, faulted in a large page at a
    // time when large.
    auto keyBlock = [&](std::size_t held) -> char * {
        if (char *kept = keptKeyBlock(held)) return kept;
        if (held > keySpace) {
            if (held >= os::kLargePage / 2) {
                largeKeys = os::largePageBlock(held);
                smallKeys.reset();
            } else {
                smallKeys.reset(new char[held]);
                largeKeys.reset();
            }
            keySpace = held;
        }
        return largeKeys ? reinterpret_cast<char *>(largeKeys.get()) : smallKeys.get();
    };
    // As a rebuild does, the keys of as many tags as fit the budget are gathered in one pass.
    auto passEnd = [&](const std::vector<Tag *> &list, std::size_t first, std::size_t &held) {
        std::size_t end = first;
        held = 0;
        while (end < list.size() &&
               (end == first || held + std::size_t(list[end]->info.keyLength) * total <= kKeyBudget))
            held += std::size_t(list[end++]->info.keyLength) * total;
        return end;
    };
    auto gather = [&](const std::vector<Tag *> &list, std::size_t first, std::size_t end, std::size_t held,
                      bool lend) {
        char *keys = end > first ? keyBlock(held) : nullptr;
        std::vector<std::unique_ptr<ExpectedKeys>> expected;
        std::size_t at = 0;
        for (std::size_t i = first; i < end; ++i) {
            const std::size_t keyLength = std::size_t(list[i]->info.keyLength);
            expected.push_back(std::make_unique<ExpectedKeys>(keyLength, total, keys + at));
            at += keyLength * total;
        }
        if (end == first) return expected;
        // The first pass lends its records to work that would otherwise read the table again.
        RecordSink *lent = lend ? lentRecordSink(table_->path()) : nullptr;
        store::Scanner scan(*table_, true);
        while (scan.next()) {
            const store::Record &r = scan.record();
            for (std::size_t i = first; i < end; ++i)
                if (keyOf(*list[i], r, key)) expected[i - first]->add(r.recno(), key);
            if (lent) lent->take(r);
        }
        if (lent) lent->whole();
        return expected;
    };

    std::vector<std::string> found(tags.size());  // each tag's fault; empty when it is right
    auto isDamaged = [&](const IndexFile *f) { return std::find(damaged.begin(), damaged.end(), f) != damaged.end(); };

    // The first pass: every index file's pages are walked once, checking the trees and handing
    // the pass's tags their stored entries as the walk meets them.
    std::size_t held = 0;
    const std::size_t firstEnd = passEnd(tags, 0, held);
    {
        const std::vector<std::unique_ptr<ExpectedKeys>> expected = gather(tags, 0, firstEnd, held, true);
        for (const auto &f : files_) {
            try {
                f->nsx->verify([&](std::string_view name) -> index::EntryVisitor * {
                    for (std::size_t i = 0; i < firstEnd; ++i)
                        if (tags[i]->file == f.get() && equalsAsciiNoCase(tags[i]->info.name, name))
                            return expected[i].get();
                    return nullptr;
                });
            } catch (const DbfError &e) {
                if (e.code() != ErrorCode::Damaged) throw;
                fileFaults.push_back(e.what());
                damaged.push_back(f.get());
            }
        }
        for (std::size_t i = 0; i < firstEnd; ++i)
            if (!isDamaged(tags[i]->file)) found[i] = expected[i]->fault();
    }

    // Tags beyond the first pass's budget (of sound files): a pass each batch, each tag walked.
    std::vector<Tag *> rest;
    std::vector<std::size_t> restAt;
    for (std::size_t i = firstEnd; i < tags.size(); ++i)
        if (!isDamaged(tags[i]->file)) {
            rest.push_back(tags[i]);
            restAt.push_back(i);
        }
    for (std::size_t first = 0; first < rest.size();) {
        const std::size_t end = passEnd(rest, first, held);
        const std::vector<std::unique_ptr<ExpectedKeys>> expected = gather(rest, first, end, held, false);
        for (std::size_t i = first; i < end; ++i) {
            Tag &t = *rest[i];
            std::string &fault = found[restAt[i]];
            try {
                t.file->nsx->verify(t.info.name, *expected[i - first]);
                fault = expected[i - first]->fault();
            } catch (const DbfError &e) {
                if (e.code() != ErrorCode::Damaged) throw;
                fault = e.what();
            }
        }
        first = end;
    }

    std::vector<Tag *> wrong;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (found[i].empty()) continue;
        tagFaults.push_back("Tag " + tags[i]->info.name + " of " + tags[i]->file->path + " " + found[i]);
        wrong.push_back(tags[i]);
    }
    return wrong;
}

std::vector<IndexFault> Cursor::verifyIndexes() {
    requireOpen("verify the indexes of");
    checkBrowseMode();
    refreshCount();
    std::vector<Tag *> toCompare;
    for (Tag *t : maintainedTags())
        if (!t->olderKeyRule()) toCompare.push_back(t);
    std::vector<IndexFile *> broken;
    std::vector<std::string> fileLines, tagLines;
    const std::vector<Tag *> wrong = tagsOutOfStep(toCompare, broken, fileLines, tagLines);
    std::vector<IndexFault> out;
    // tagsOutOfStep words one line for each file it finds damaged and each tag it finds wrong,
    // in the same order.
    for (std::size_t i = 0; i < broken.size() && i < fileLines.size(); ++i)
        out.push_back({broken[i]->path, {}, fileLines[i]});
    for (Tag *t : maintainedTags()) {
        if (!t->olderKeyRule() || std::find(broken.begin(), broken.end(), t->file) != broken.end()) continue;
        // Sound by its own rule, but a seek with folded letters misses in it: repairIndexes
        // rebuilds it, so it is reported as wrong here too.
        out.push_back({t->file->path, t->info.name,
                       "Tag " + t->info.name + " of " + t->file->path +
                           " keeps its keys by the older rule, without letters such as Ł or é folded to L or E"});
    }
    for (std::size_t i = 0; i < wrong.size() && i < tagLines.size(); ++i)
        out.push_back({wrong[i]->file->path, wrong[i]->info.name, tagLines[i]});
    restoreIterator();
    return out;
}

std::vector<std::string> Cursor::repairIndexes(const Progress &progress) {
    requireExclusive("repair the indexes of");
    refuseInAppends("repair the indexes of");
    checkBrowseMode();
    const std::string orderName = order();
    const std::uint32_t keep = recno_;

    // A file whose pages are broken (a tree out of order, a page used twice or by nothing, the
    // free list) is made anew whole, as is a structural file holding a tag of the older key rule.
    // The walks that check the files' pages compare the other tags with the table as they go.
    std::vector<Tag *> toCompare;
    for (Tag *t : maintainedTags())
        if (!t->olderKeyRule()) toCompare.push_back(t);
    std::vector<IndexFile *> remade;
    std::vector<std::string> faults, tagFaults;
    std::vector<Tag *> wrong = tagsOutOfStep(toCompare, remade, faults, tagFaults);
    auto isRemade = [&](const IndexFile *f) { return std::find(remade.begin(), remade.end(), f) != remade.end(); };
    for (Tag *t : maintainedTags()) {
        if (isRemade(t->file) || !t->olderKeyRule()) continue;
        faults.push_back("Tag " + t->info.name + " of " + t->file->path +
                         " keeps its keys by the older rule, without letters such as Ł or é "
                         "folded to L or E");
        if (t->file->structural) {
            remade.push_back(t->file);
        } else {
            index::TagSpec spec = t->info;
            spec.foldLetters = true;
            t->file->nsx->dropTag(spec.name);
            t->file->nsx->addTag(spec);
            t->info.foldLetters = true;
            rebuildTags({t}, {});
        }
    }
    // A tag of a file made anew whole is neither reported nor rebuilt on its own.
    for (std::size_t i = 0; i < wrong.size(); ++i)
        if (!isRemade(wrong[i]->file)) faults.push_back(std::move(tagFaults[i]));
    std::erase_if(wrong, [&](const Tag *t) { return isRemade(t->file); });
    if (faults.empty()) return faults;

    for (IndexFile *f : remade)
        if (!f->structural)
            for (Tag *t : maintainedTags(f)) wrong.push_back(t);
    rebuildTags(wrong, {});
    auto structural = std::find_if(files_.begin(), files_.end(), [](const auto &f) { return f->structural; });
    if (structural != files_.end() && isRemade(structural->get())) {
        IndexFile &f = **structural;
        std::vector<TagDef> defs;
        for (const auto &t : tags_)
            if (t->file == &f) defs.push_back(defOf(t->info));
        const std::string active = f.activeTag;
        const std::string nsxPath = f.path;
        recreateStructural(nsxPath, defs, active, progress);
    }
    if (!faults.empty()) returnAfterRebuild(orderName, keep);
    return faults;
}

void Cursor::copyTo(const std::string &path, const std::string &password, const std::vector<TagDef> &tags) {
    requireOpen("copy");
    checkBrowseMode();
    store::OpenOptions so;
    so.mode = OpenMode::Exclusive;
    so.password = password;
    store::Table out = store::Table::create(path, fields(), so);
    out.beginBulk();  // a new file nobody else sees yet: written whole at close
    const std::string outPath = out.path();
    store::Record copy = out.newRecord();
    forEachVisible(
        [&](const store::Record &r) {
            // The fields lie at the same offsets; only the padding of a sealed record differs.
            copy.clear();
            std::memcpy(copy.data(), r.data(), std::min(r.size(), copy.size()));
            out.append(copy);
        },
        true);
    out.close();
    if (auto stale = os::resolveExisting(structuralPathOf(outPath))) os::removeFile(*stale);
    if (!tags.empty()) {
        Cursor c;
        CursorOptions o;
        o.mode = OpenMode::Exclusive;
        o.password = password;
        o.tags = tags;
        c.open(outPath, o);
        c.close();
    }
}

std::vector<std::string> Cursor::check() {
    requireOpen("check");
    checkBrowseMode();
    refreshCount();
    std::vector<std::string> faults;
    constexpr std::size_t kMaxRecordFaults = 20;
    std::size_t recordFaults = 0;
    auto recordFault = [&](std::uint32_t recno, const std::string &what) {
        if (++recordFaults <= kMaxRecordFaults)
            faults.push_back("Record " + std::to_string(recno) + " of table " + name_ + " " + what);
    };

    std::vector<Tag *> tags = maintainedTags();
    std::erase_if(tags, [this](Tag *t) { return stillDeferred(*t); });
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> expected(tags.size());
    std::string key;
    std::uint32_t seen = 0;
    const store::Schema &s = schema();
    store::Scanner scan(*table_, true);
    while (scan.next()) {
        const store::Record &r = scan.record();
        ++seen;
        const std::uint8_t flag = r.data()[0];
        if (flag != ' ' && flag != '*')
            recordFault(r.recno(), "has the deletion flag " + showKey(std::string(1, static_cast<char>(flag))));
        for (int i = 0; i < s.fieldCount(); ++i) {
            const FieldDef &f = s.field(i);
            const std::string_view v = r.stored(i);
            bool sound = true;
            switch (f.type) {
            case FieldType::Numeric:
            case FieldType::Float: sound = isNumberText(v); break;
            case FieldType::Date:
                sound = v.find_first_not_of(' ') == std::string_view::npos || !Date::fromDtos(v).isBlank();
                break;
            case FieldType::Logical:
                sound = v.size() == 1 && std::string_view("TtFfYyNn? ").find(v[0]) != std::string_view::npos;
                break;
            case FieldType::Character:
                if (!isValidUtf8(v)) {
                    recordFault(r.recno(), "holds text that is not UTF-8 in field " + f.name + ": " + showKey(v));
                    continue;
                }
                break;
            }
            if (!sound) recordFault(r.recno(), "holds " + showKey(v) + " in field " + f.name);
        }
        for (std::size_t i = 0; i < tags.size(); ++i) {
            try {
                if (keyOf(*tags[i], r, key)) expected[i].emplace_back(key, r.recno());
            } catch (const DbfError &e) {
                recordFault(r.recno(), std::string("has no key in tag ") + tags[i]->info.name + ": " + e.what());
            }
        }
    }
    if (recordFaults > kMaxRecordFaults)
        faults.push_back("... and " + std::to_string(recordFaults - kMaxRecordFaults) +
                         " more faults in the records of table " + name_);
    if (seen != table_->recordCount())
        faults.push_back("Table " + name_ + " counts " + std::to_string(table_->recordCount()) + " records but holds " +
                         std::to_string(seen));

    for (const auto &f : files_) {
        try {
            f->nsx->verify();
        } catch (const DbfError &e) {
            faults.push_back(e.what());
        }
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Tag &t = *tags[i];
        const std::string where = "Tag " + t.info.name + " of " + t.file->path;
        if (t.olderKeyRule())
            faults.push_back(where + " keeps its keys by the older rule, without letters such as Ł or é folded to L "
                                     "or E: a reindex rebuilds it");
        auto &want = expected[i];
        try {
            std::sort(want.begin(), want.end());
            const std::optional<index::TagInfo> info = t.file->nsx->tag(t.info.name);
            if (info && info->entryCount != want.size())
                faults.push_back(where + " holds " + std::to_string(info->entryCount) + " entries; a rebuild gives " +
                                 std::to_string(want.size()));
            if (t.info.unique)
                want.erase(std::unique(want.begin(), want.end(),
                                       [](const auto &a, const auto &b) { return a.first == b.first; }),
                           want.end());
            if (t.info.descending) std::reverse(want.begin(), want.end());
            std::optional<index::NsxFile::ReadGuard> guard;
            if (!t.file->nsx->isExclusive()) guard.emplace(t.file->nsx->readGuard());
            index::NsxIterator it(*t.file->nsx, t.info.name);
            std::size_t n = 0;
            bool on = it.first();
            for (; on && n < want.size(); on = it.next(), ++n) {
                if (it.key() != want[n].first || it.recno() != want[n].second) {
                    faults.push_back(where + ": entry " + std::to_string(n + 1) + " is record " +
                                     std::to_string(it.recno()) + " with key " + showKey(it.key()) +
                                     "; a rebuild gives record " + std::to_string(want[n].second) + " with key " +
                                     showKey(want[n].first));
                    break;
                }
            }
            if (n == want.size() && on)
                faults.push_back(where + " shows more entries than the " + std::to_string(want.size()) +
                                 " a rebuild gives (the next is record " + std::to_string(it.recno()) + ")");
            else if (!on && n < want.size())
                faults.push_back(where + " shows " + std::to_string(n) + " entries; a rebuild shows " +
                                 std::to_string(want.size()));
        } catch (const DbfError &e) {
            faults.push_back(where + ": " + e.what());
        }
    }
    restoreIterator();
    return faults;
}

// ---- extra index files

void Cursor::createIndexFile(const std::string &path, const std::vector<TagDef> &tags) {
    requireOpen("index");
    refuseInAppends("index");
    for (const TagDef &d : tags)
        if (findTag(d.name)) fail(ErrorCode::InvalidArgument, "Table " + name_ + " already has a tag " + d.name);
    std::vector<index::TagSpec> specs;
    for (const TagDef &d : tags) specs.push_back(specFor(d));
    index::OpenOptions io = indexOptions();
    io.readOnly = false;
    std::unique_ptr<index::NsxFile> nsx = index::NsxFile::create(path, io);
    for (const index::TagSpec &s : specs) nsx->addTag(s);
    IndexFile &f = addFile(std::move(nsx), false);
    rebuildTags(maintainedTags(&f), {});
}

void Cursor::openIndexFile(const std::string &path) {
    requireOpen("index");
    refuseInAppends("index");
    addFile(index::NsxFile::open(path, indexOptions()), false);
}

void Cursor::closeIndexFile(const std::string &path) {
    requireOpen("index");
    refuseInAppends("index");
    const std::string resolved = os::resolveExisting(path).value_or(path);
    for (const auto &f : files_) {
        if (f->path != resolved && f->path != path) continue;
        if (f->structural)
            fail(ErrorCode::InvalidArgument,
                 "Index file " + f->path + " is the structural index of table " + name_ + " and stays open with it");
        dropFile(*f);
        return;
    }
    fail(ErrorCode::InvalidArgument, "Index file " + path + " is not open with table " + name_);
}

Cursor::Tag &Cursor::customTag(std::string_view tag, std::uint32_t recno, const char *what) const {
    requireOpen(what);
    Tag &t = requireTag(tag);
    if (!t.info.custom)
        fail(ErrorCode::InvalidArgument, "Tag " + t.info.name + " of table " + name_ +
                                             " is kept by the table: keys are added by hand only to custom tags");
    if (recno == 0)
        fail(ErrorCode::State, std::string("Cannot ") + what + " table " + name_ + ": there is no current record");
    return t;
}

std::string Cursor::customKey(const Tag &t, std::string_view key) const {
    const auto len = static_cast<std::size_t>(t.info.keyLength);
    if (key.size() > len || (t.info.keyType != index::KeyType::Character && key.size() != len))
        fail(ErrorCode::InvalidArgument, "A key of " + std::to_string(key.size()) + " bytes does not fit tag " +
                                             t.info.name + " of table " + name_ + ", whose keys have " +
                                             std::to_string(len));
    return prepareKey(t, key, true);
}

bool Cursor::addKey(std::string_view tag, std::string_view key, std::uint32_t recno) {
    const std::uint32_t r = recno ? recno : recno_;
    Tag &t = customTag(tag, r, "add a key to");
    return t.file->nsx->insert(t.info.name, customKey(t, key), r);
}

bool Cursor::removeKey(std::string_view tag, std::string_view key, std::uint32_t recno) {
    const std::uint32_t r = recno ? recno : recno_;
    Tag &t = customTag(tag, r, "remove a key from");
    return t.file->nsx->remove(t.info.name, customKey(t, key), r);
}

}  // namespace tarlo::dbf
