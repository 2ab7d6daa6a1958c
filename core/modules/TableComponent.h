#pragma once
// One table component of a data module: an engine cursor that remembers, across closes, the
// file it is bound to and how it opens (password, sharing, order), as the catalogue declares it.

#include <string>
#include <string_view>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

class DataModule;

class TableComponent : public dbf::Cursor {
public:
    TableComponent(DataModule &module, const ComponentDecl &decl);

    const std::string &name() const { return decl_.name; }
    const ComponentDecl &decl() const { return decl_; }
    const TableDecl &table() const { return *decl_.table; }
    DataModule &module() const { return module_; }
    int slot() const { return decl_.slot; }  // -1 outside the per-year families

    // The file in the module's folder; empty for a year slot not yet bound to a year.
    const std::string &fileName() const { return fileName_; }
    void setFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // Binds a year slot (or a second cursor on one) to the table of an academic year.
    void setYear(int year);
    // The module's folder and the file name. Throws DbfError(State) while either is unset.
    std::string filePath() const;

    const std::string &password() const { return password_; }
    void setPassword(std::string password) { password_ = std::move(password); }
    // Takes effect at the next open.
    bool exclusive() const { return exclusive_; }
    void setExclusive(bool exclusive) { exclusive_ = exclusive; }
    // The order the table opens in: the declared one at first, then the one it was closed in.
    const std::string &indexName() const { return indexName_; }

    // Opens the bound file shared (or exclusively), with the catalogue's tags, so a missing
    // index file is made anew, and the component's commit level and password.
    void open();
    // Makes an empty table at the bound path with the catalogue's fields and tags.
    void createTable() const;

    // Follows `master` with the link key the catalogue declares for this component.
    void setMaster(dbf::Cursor &master, std::string_view masterField, std::string_view detailTag) {
        dbf::Cursor::setMaster(master, masterField, detailTag, decl_.masterKey);
    }

    // A calculated field of the current record (or of the edit buffer).
    std::string calcField(std::string_view field) const;
    // A lookup field of the current record (or of the edit buffer).
    dbf::Value lookupField(std::string_view field) const;

    // The order the table opens in from now on; set at once when it is open.
    void setIndexName(std::string index);

private:
    friend class DataModule;

    DataModule &module_;
    const ComponentDecl &decl_;
    std::string fileName_;
    std::string password_;
    bool exclusive_ = false;
    std::string indexName_;
};

}  // namespace tarlo::core
