#include "core/modules/TableWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/cursor/GatheredFields.h"
#include "core/dbf/os/KeptMappings.h"
#include "core/dbf/Text.h"
#include "core/modules/CatalogueSchema.h"

namespace tarlo::core {

namespace fs = std::filesystem;

namespace {

std::string indexPathOf(const std::string &path) {
    return fs::path(path).replace_extension(fs::path(path).extension() == ".DBF" ? ".NSX" : ".nsx").string();
}

bool named(const std::vector<std::string> &names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string &n) { return dbf::equalsAsciiNoCase(n, name); });
}

// The table's tags, those not to be built now marked to be built when first read.
std::vector<dbf::TagDef> tagsOf(const TableDecl &table, const std::optional<std::vector<std::string>> &buildOnly) {
    std::vector<dbf::TagDef> tags = engineTags(table);
    if (buildOnly)
        for (dbf::TagDef &t : tags) t.deferred = !named(*buildOnly, t.name);
    return tags;
}

}  // namespace

TableWriter::TableWriter(const TableDecl &table, const std::string &path, const std::string &password)
    : RecordFiller(table), path_(path), password_(password) {
    dbf::store::OpenOptions options;
    options.mode = dbf::store::OpenMode::Exclusive;
    options.password = password;
    // A staging table is flushed to disk once, when it is finished; other new files are left
    // to the system.
    commit_ = isStagingTable(table) ? dbf::store::CommitLevel::AtClose : dbf::store::CommitLevel::None;
    options.commit = commit_;
    file_.emplace(dbf::store::Table::create(path, engineFields(table), options));
    // Only once the table is ours: another user's open table keeps its index.
    std::error_code ec;
    dbf::os::letGoOfKeptMappingsOf(indexPathOf(path));  // or a kept one would keep the file's space
    fs::remove(indexPathOf(path), ec);
    if (!table.tags.empty()) gathered_ = std::make_unique<dbf::GatheredFields>(file_->schema(), engineTags(table));
    file_->beginBulk();  // the rows reach the file together at finish()
    startRow();
}

TableWriter::~TableWriter() = default;

void TableWriter::startRow() {
    if (row_ && !blankRow_.empty()) {
        // The next row reuses the last one's record, starting again from the blank bytes.
        std::memcpy(row_->data(), blankRow_.data(), blankRow_.size());
        row_->setRecno(0);
        return;
    }
    row_.emplace(file_->newRecord());
    for (int i = 0; i < row_->schema().fieldCount(); ++i)
        if (row_->schema().field(i).type == FieldType::Logical) row_->setValue(i, dbf::Value::logical(false));
    blankRow_.assign(row_->data(), row_->data() + row_->size());
}

// The file was made from the declaration, so a declared field's position is its column.
void TableWriter::store(std::string_view name, int index, const dbf::Value &v) {
    if (index >= 0)
        row_->setValue(index, v);
    else
        row_->setValue(name, v);
}

// Text that fits its character field goes into the row's bytes as the record stores it: the text,
// then blanks to the field's width. Anything else (a field not of text, text too long) goes
// through the record, which refuses it.
void TableWriter::storeText(std::string_view name, int index, std::string_view text) {
    if (index >= 0) {
        const dbf::store::FieldDef &f = row_->schema().field(index);
        const auto width = static_cast<std::size_t>(f.width);
        if (f.type == FieldType::Character && text.size() <= width) {
            std::uint8_t *p = row_->data() + f.offset;
            std::memcpy(p, text.data(), text.size());
            std::memset(p + text.size(), ' ', width - text.size());
            return;
        }
    }
    store(name, index, dbf::Value::text(std::string(text)));
}

void TableWriter::buildOnly(const std::vector<std::string_view> &tags) {
    if (rows_ != 0) throw std::logic_error("TableWriter::buildOnly after the first row");
    std::vector<std::string> names(tags.begin(), tags.end());
    for (const std::string &n : names)
        if (std::none_of(table().tags.begin(), table().tags.end(),
                         [&](const TagDecl &t) { return dbf::equalsAsciiNoCase(t.name, n); }))
            throw std::logic_error("Table " + std::string(table().fileName) + " has no tag " + n);
    buildOnly_ = std::move(names);
    std::vector<dbf::TagDef> now = tagsOf(table(), buildOnly_);
    std::erase_if(now, [](const dbf::TagDef &t) { return t.deferred; });
    gathered_.reset();
    if (!now.empty()) gathered_ = std::make_unique<dbf::GatheredFields>(file_->schema(), now);
}

void TableWriter::setAll(const std::vector<dbf::Value> &values) {
    for (std::size_t i = 0; i < values.size(); ++i) row_->setValue(static_cast<int>(i), values[i]);
}

void TableWriter::append() {
    file_->append(*row_);
    if (gathered_) gathered_->add(*row_);
    ++rows_;
    startRow();
}

void TableWriter::finish() {
    row_.reset();
    file_->close();
    file_.reset();
    if (table().tags.empty()) return;
    // With no index beside it, an exclusive open builds the structural index from the tags.
    dbf::Cursor cursor;
    dbf::CursorOptions options;
    options.mode = dbf::OpenMode::Exclusive;
    options.password = password_;
    options.tableName = std::string(table().fileName);
    options.tags = tagsOf(table(), buildOnly_);
    options.commit = commit_;
    options.gathered = gathered_.get();
    try {
        cursor.open(path_, options);
        cursor.close();
        gathered_.reset();
    } catch (...) {
        gathered_.reset();
        // A half-made index would not open; without one, the next open makes it from the rows.
        std::error_code ec;
        dbf::os::letGoOfKeptMappingsOf(indexPathOf(path_));
        fs::remove(indexPathOf(path_), ec);
        throw;
    }
}

}  // namespace tarlo::core
