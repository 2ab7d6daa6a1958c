/*
 * Compares the text fields of each catalogued table in a folder with their declared widths and
 * rewrites the tables that fall short. ConvertOlderTextWidths hands ConvertOlderTables a callback,
 * which runs widenTextFields on a folder and reports the tables in use. Each file gets a read-only
 * look by needsWidening first, and only a narrow one goes on to widenTable, which needs it
 * exclusively. Both judge by widenedLayout, so they share one idea of what is too narrow. The
 * order in widenTable matters: copy, close both tables, rename, then rebuild the index.
 */
#include "core/maintenance/TextWidthConversion.h"

#include <cstring>
#include <filesystem>

#include "core/AppContext.h"
#include "core/base/PendingFile.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/dbf/store/Table.h"
#include "core/modules/CatalogueSchema.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

namespace fs = std::filesystem;

// The file's layout with every text field the declaration holds wider taken at the declared
// width; empty when nothing is narrower.
std::vector<dbf::FieldDef> widenedLayout(const std::vector<dbf::FieldDef> &fields, const TableDecl &table) {
    std::vector<dbf::FieldDef> out;
    bool wider = false;
    for (const dbf::FieldDef &f : fields) {
        // The offset is left out on purpose: a widened field shifts those behind it, so the new
        // table's own offsets are used when records are copied.
        dbf::FieldDef g{.name = f.name, .type = f.type, .width = f.width, .decimals = f.decimals};
        if (f.type == FieldType::Character)
            if (const FieldDecl *d = table.field(f.name); d && d->type == FieldType::Character && d->width > f.width) {
                g.width = d->width;
                wider = true;
            }
        out.push_back(std::move(g));
    }
    // An empty layout is the signal both callers test for nothing to do, so an unchanged copy of
    // the fields must not be returned.
    if (!wider) out.clear();
    return out;
}

std::string fileNameOf(const std::string &path) { return fs::path(path).filename().string(); }

// Rewrites one table at the wider layout; false when another user has it open.
bool widenTable(const std::string &path, const TableDecl &table, const std::string &password) {
    dbf::store::OpenOptions exclusive;
    exclusive.mode = dbf::store::OpenMode::Exclusive;
    exclusive.password = password;
    // Held in an optional so that the table can be closed and destroyed before the rename, while
    // the function goes on.
    std::optional<dbf::store::Table> source;
    try {
        source.emplace(dbf::store::Table::open(path, exclusive));
    } catch (const dbf::DbfError &e) {
        if (e.code() == dbf::ErrorCode::Locked) return false;
        throw;
    }
    // Worked out again under the exclusive open, because the earlier look was read-only and the
    // file may have changed since.
    const std::vector<dbf::FieldDef> layout = widenedLayout(source->fields(), table);
    if (layout.empty()) return true;
    const std::string livePath = source->path();
    // Written beside the table under a temporary name and moved over it only when whole: a failed
    // copy leaves the table as it was and no copy behind.
    PendingFile widened(livePath);
    std::string error;
    if (!widened.reserve(error))
        throw dbf::DbfError(dbf::ErrorCode::Io,
                            "Cannot write the widened copy of " + fileNameOf(livePath) + ": " + error);
    {
        dbf::store::OpenOptions create = exclusive;
        // The password came from the caller, not from the file: a source that is not encrypted
        // must give a copy that is not encrypted either.
        if (!source->header().encrypted) create.password.clear();
        dbf::store::Table out = dbf::store::Table::create(widened.tempPath(), layout, create);
        out.beginBulk();
        const std::vector<dbf::FieldDef> &to = out.fields();
        dbf::store::Record copy = out.newRecord();
        dbf::store::Scanner scan(*source, true);
        while (scan.next()) {
            const dbf::store::Record &from = scan.record();
            copy.clear();
            // One index serves both tables because widenedLayout keeps the number and order of the
            // fields.
            for (std::size_t i = 0; i < to.size(); ++i) {
                const std::string_view bytes = from.stored(static_cast<int>(i));
                std::uint8_t *at = copy.data() + to[i].offset;
                std::memcpy(at, bytes.data(), bytes.size());
                // Text is padded with blanks up to the new width: 35 stored bytes in a field now
                // 140 wide are followed by 105 blanks. Other types keep their width.
                if (to[i].type == FieldType::Character)
                    std::memset(at + bytes.size(), ' ', static_cast<std::size_t>(to[i].width) - bytes.size());
            }
            copy.setDeleted(from.isDeleted());
            out.append(copy);
        }
        out.close();
    }
    // The source must let go of the file before commit puts the copy in its place.
    source->close();
    source.reset();
    if (!widened.commit(error))
        throw dbf::DbfError(dbf::ErrorCode::Io,
                            "Cannot replace " + fileNameOf(livePath) + " by its widened copy: " + error);
    // The keys of the name tags are longer now: the index is made anew.
    dbf::Cursor reindexed(fileNameOf(livePath));
    dbf::CursorOptions options;
    options.mode = dbf::OpenMode::Exclusive;
    options.password = password;
    options.tags = engineTags(table);
    options.rebuildIndex = true;
    options.tableName = fileNameOf(livePath);
    reindexed.open(livePath, options);
    reindexed.close();
    return true;
}

}  // namespace

bool needsWidening(const std::string &path, const TableDecl &table, const std::string &password) {
    dbf::store::OpenOptions read;
    read.access = dbf::os::Access::ReadOnly;
    read.password = password;
    const dbf::store::Table t = dbf::store::Table::open(path, read);
    return !widenedLayout(t.fields(), table).empty();
}

TextWidthConversion widenTextFields(const std::string &folder, DataModuleId module, const std::string &password) {
    TextWidthConversion result;
    std::vector<std::string> files;
    ListFiles(folder.ends_with('/') ? folder : folder + "/", "*.dbf", files, true);
    for (const std::string &path : files) {
        const std::string name = fileNameOf(path);
        const TableDecl *table = findTableByFile(name, module);
        if (!table || table->flags.readOnly) continue;
        try {
            if (!needsWidening(path, *table, password)) continue;
            if (widenTable(path, *table, password))
                result.converted.push_back(name);
            else
                result.inUse.push_back(name);
        } catch (const dbf::DbfError &) {
            // The first failure ends the pass over the folder; tables already rewritten stay
            // widened.
            throw TextWidthFailure(name);
        }
    }
    return result;
}

bool ConvertOlderTextWidths(AppContext &ctx, ui::UserInterface &ui) {
    return ConvertOlderTables(
        ctx, ui,
        [](const std::string &folder, DataModuleId module, const std::string &password) {
            return widenTextFields(folder, module, password).inUse;
        },
        "it holds names in every alphabet", "they hold names in every alphabet");
}

}  // namespace tarlo::core
