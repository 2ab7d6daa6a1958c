#include "core/maintenance/TextComposition.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "core/AppContext.h"
#include "core/base/PendingFile.h"
#include "core/base/UnicodeCompose.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/store/Table.h"
#include "core/modules/CatalogueSchema.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

namespace fs = std::filesystem;

std::string composedTableName(const std::string &path) { return fs::path(path).filename().string(); }

// The stored bytes of a text field without the blanks that pad it.
std::string_view withoutPadding(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
    return bytes;
}

bool recordNeedsComposing(const dbf::store::Record &r, const std::vector<dbf::FieldDef> &fields) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type == FieldType::Character && !isComposed(withoutPadding(r.stored(static_cast<int>(i)))))
            return true;
    return false;
}

bool tableNeedsComposing(const dbf::store::Table &t) {
    dbf::store::Scanner scan(t, true);
    while (scan.next())
        if (recordNeedsComposing(scan.record(), t.fields())) return true;
    return false;
}

// Rewrites one table with its text composed; false when another user has it open.
bool composeTable(const std::string &path, const TableDecl &table, const std::string &password) {
    dbf::store::OpenOptions exclusive;
    exclusive.mode = dbf::store::OpenMode::Exclusive;
    exclusive.password = password;
    std::optional<dbf::store::Table> source;
    try {
        source.emplace(dbf::store::Table::open(path, exclusive));
    } catch (const dbf::DbfError &e) {
        if (e.code() == dbf::ErrorCode::Locked) return false;
        throw;
    }
    if (!tableNeedsComposing(*source)) return true;
    const std::string livePath = source->path();
    std::vector<dbf::FieldDef> layout;
    for (const dbf::FieldDef &f : source->fields())
        layout.push_back({.name = f.name, .type = f.type, .width = f.width, .decimals = f.decimals});
    // Written beside the table under a temporary name and moved over it only when whole.
    PendingFile composed(livePath);
    std::string error;
    if (!composed.reserve(error))
        throw dbf::DbfError(dbf::ErrorCode::Io, "Cannot write the composed copy of " + composedTableName(livePath) + ": " + error);
    {
        dbf::store::OpenOptions create = exclusive;
        if (!source->header().encrypted) create.password.clear();
        dbf::store::Table out = dbf::store::Table::create(composed.tempPath(), layout, create);
        out.beginBulk();
        const std::vector<dbf::FieldDef> &to = out.fields();
        dbf::store::Record copy = out.newRecord();
        dbf::store::Scanner scan(*source, true);
        while (scan.next()) {
            const dbf::store::Record &from = scan.record();
            copy.clear();
            for (std::size_t i = 0; i < to.size(); ++i) {
                std::string_view bytes = from.stored(static_cast<int>(i));
                std::string text;
                if (to[i].type == FieldType::Character) {
                    text = composedText(withoutPadding(bytes));
                    if (text.size() <= static_cast<std::size_t>(to[i].width)) bytes = text;
                }
                std::uint8_t *at = copy.data() + to[i].offset;
                std::memcpy(at, bytes.data(), bytes.size());
                if (to[i].type == FieldType::Character)
                    std::memset(at + bytes.size(), ' ', static_cast<std::size_t>(to[i].width) - bytes.size());
            }
            copy.setDeleted(from.isDeleted());
            out.append(copy);
        }
        out.close();
    }
    source->close();
    source.reset();
    if (!composed.commit(error))
        throw dbf::DbfError(dbf::ErrorCode::Io,
                            "Cannot replace " + composedTableName(livePath) + " by its composed copy: " + error);
    // The keys of the composed names differ: the index is made anew.
    dbf::Cursor reindexed(composedTableName(livePath));
    dbf::CursorOptions options;
    options.mode = dbf::OpenMode::Exclusive;
    options.password = password;
    options.tags = engineTags(table);
    options.rebuildIndex = true;
    options.tableName = composedTableName(livePath);
    reindexed.open(livePath, options);
    reindexed.close();
    return true;
}

constexpr const char *kComposedTablesMark = "TextComposition.txt";

}  // namespace

ComposedTables readComposedTables(const std::string &dataRoot) {
    ComposedTables out;
    for (const auto &[relative, stamps] : readStartMark(dataRoot, kComposedTablesMark, 1)) out[relative] = stamps[0];
    return out;
}

bool writeComposedTables(const std::string &dataRoot, const ComposedTables &composed) {
    StampLines lines;
    for (const auto &[relative, f] : composed) lines[relative] = {f};
    return writeStartMark(dataRoot, kComposedTablesMark, lines);
}

bool needsComposing(const std::string &path, const std::string &password) {
    dbf::store::OpenOptions read;
    read.access = dbf::os::Access::ReadOnly;
    read.password = password;
    const dbf::store::Table t = dbf::store::Table::open(path, read);
    return tableNeedsComposing(t);
}

TextComposition composeTextFields(const std::string &folder, DataModuleId module, const std::string &password,
                                  const CompositionMark *mark) {
    TextComposition result;
    std::vector<std::string> files;
    ListFiles(folder.ends_with('/') ? folder : folder + "/", "*.dbf", files, true);
    // A table changed within the file system's time grain of being looked at is marked only once
    // its time lies further back (StartMarks.h); until then it is read.
    const std::int64_t settled = settledTime();
    for (const std::string &path : files) {
        const std::string name = composedTableName(path);
        const TableDecl *table = findTableByFile(name, module);
        if (!table || table->flags.readOnly) continue;
        const std::string relative =
            mark ? fs::path(path).lexically_relative(mark->dataRoot).generic_string() : std::string();
        // Taken before the records are read: a write while they are read leaves the file
        // different from this, and the table unmarked.
        const std::optional<ComposedFile> before = mark ? fileSizeAndTimeOf(path) : std::nullopt;
        if (mark && mark->known && before) {
            const auto was = mark->known->find(relative);
            if (was != mark->known->end() && was->second == *before) {
                if (mark->composed) (*mark->composed)[relative] = *before;
                continue;
            }
        }
        try {
            result.read.push_back(name);
            bool composed = true;
            if (needsComposing(path, password)) {
                composed = composeTable(path, *table, password);
                (composed ? result.converted : result.inUse).push_back(name);
            }
            if (!composed || !mark || !mark->composed) continue;
            // A table rewritten here is marked as the rewrite left it; one only read, when it is
            // still as it was before the reading.
            const bool rewritten = !result.converted.empty() && result.converted.back() == name;
            const std::optional<ComposedFile> now = fileSizeAndTimeOf(path);
            if (now && (rewritten || now == before) && isSettled(*now, settled)) (*mark->composed)[relative] = *now;
        } catch (const dbf::DbfError &) {
            throw TextCompositionFailure(name);
        }
    }
    return result;
}

bool ComposeOlderText(AppContext &ctx, ui::UserInterface &ui) {
    const std::string root = ctx.folders.DataDirectory;
    const ComposedTables known = readComposedTables(root);
    ComposedTables composed;
    const CompositionMark mark{root, &known, &composed};
    const bool done = ConvertOlderTables(
        ctx, ui,
        [&mark](const std::string &folder, DataModuleId module, const std::string &password) {
            return composeTextFields(folder, module, password, &mark).inUse;
        },
        "the names it holds are found and sorted with names typed on a keyboard",
        "the names they hold are found and sorted with names typed on a keyboard");
    // A start that stopped still marks what it found composed; a mark that could not be written
    // costs the next start its reading, nothing else.
    if (composed != known) writeComposedTables(root, composed);
    return done;
}

}  // namespace tarlo::core
