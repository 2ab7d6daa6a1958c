/*
 * Ties a catalogue declaration to an engine cursor. open() takes the folder from the module and
 * the file name from the declaration, or from setYear() for a per-year table, so both must be set
 * beforehand. The index name lives longer than an open: it starts as the declared tag, is applied
 * at each open and is saved again by the module's before-close hook. Calculated and lookup fields
 * are passed to the module.
 */
#include "core/modules/TableComponent.h"

#include "core/dbf/DbfError.h"
#include "core/modules/CatalogueSchema.h"
#include "core/modules/DataModule.h"

namespace tarlo::core {

TableComponent::TableComponent(DataModule &module, const ComponentDecl &decl)
    : dbf::Cursor(decl.name), module_(module), decl_(decl), exclusive_(decl.table->flags.openedExclusively),
      indexName_(decl.activeTag) {
    // Year slots are bound to their files by the effective year.
    if (!decl.table->perYear()) fileName_ = std::string(decl.table->fileName);
}

// Changes the name only: a table that is already open stays on its old file until it is closed and
// opened again.
void TableComponent::setYear(int year) { fileName_ = table().fileNameFor(year); }

std::string TableComponent::filePath() const {
    if (module_.databasePath().empty())
        throw dbf::DbfError(dbf::ErrorCode::State, "Table " + name() + " cannot be opened: the folder of " +
                                                       std::string(module_.className()) + " is not set");
    if (fileName_.empty())
        throw dbf::DbfError(dbf::ErrorCode::State,
                            "Table " + name() + " cannot be opened: it is not bound to a year's file");
    return module_.databasePath() + fileName_;
}

void TableComponent::open() {
    dbf::CursorOptions options;
    options.mode = exclusive_ ? dbf::OpenMode::Exclusive : dbf::OpenMode::Shared;
    options.password = password_;
    options.commit = engineCommit(decl_);
    options.tags = engineTags(table());
    dbf::Cursor::open(filePath(), options);
    // An empty index name means natural order, so there is nothing to set.
    if (indexName_.empty()) return;
    try {
        setOrder(indexName_);
    } catch (...) {
        // close() runs the before-close hook, which overwrites the index name with the order then
        // active. Putting the wanted name back lets a later open try the same tag, and the caller
        // gets the first error with the table closed.
        const std::string keep = indexName_;
        close();
        indexName_ = keep;
        throw;
    }
}

void TableComponent::createTable() const {
    dbf::Cursor::create(filePath(), engineFields(table()), engineTags(table()), password_);
}

std::string TableComponent::calcField(std::string_view field) const { return module_.calcField(*this, field); }

dbf::Value TableComponent::lookupField(std::string_view field) const { return module_.lookupField(*this, field); }

void TableComponent::setIndexName(std::string index) {
    indexName_ = std::move(index);
    // On a closed table the name is just remembered, and open() applies it.
    if (isOpen() && order() != indexName_) setOrder(indexName_);
}

}  // namespace tarlo::core
