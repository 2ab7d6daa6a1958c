#pragma once
// Tables as trees and returns of older versions wrote them: name fields one byte a character
// (SURNAME C 35), every other field as now, the records and their values kept. The tests of the
// conversion and of older returns make their old files with this.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/store/Table.h"
#include "core/modules/CatalogueSchema.h"

namespace tarlo::imports::test {

// Rewrites the table at `path` with its name fields (those the catalogue's `table` declares in
// characters) as wide in bytes as in characters, as older trees kept them, and each field of
// `olderWidths` at the width given there; rebuilds its index; true when a field was narrowed.
// Values are copied whole (they must fit).
inline bool narrowToOlderLayout(const std::string &path, const core::TableDecl &table, const std::string &password,
                                const std::map<std::string, int> &olderWidths = {}) {
    namespace fs = std::filesystem;
    dbf::store::OpenOptions exclusive;
    exclusive.mode = dbf::store::OpenMode::Exclusive;
    exclusive.password = password;
    std::vector<dbf::FieldDef> layout;
    bool narrowed = false;
    const std::string older = path + ".older";
    {
        dbf::store::Table source = dbf::store::Table::open(path, exclusive);
        for (const dbf::FieldDef &f : source.fields()) {
            dbf::FieldDef g{.name = f.name, .type = f.type, .width = f.width, .decimals = f.decimals};
            if (const core::FieldDecl *d = table.field(f.name); d && d->characters > 0 && f.width > d->characters) {
                g.width = d->characters;
                narrowed = true;
            }
            if (const auto older = olderWidths.find(f.name); older != olderWidths.end() && f.width > older->second) {
                g.width = older->second;
                narrowed = true;
            }
            layout.push_back(g);
        }
        if (!narrowed) return false;
        dbf::store::OpenOptions create = exclusive;
        if (!source.header().encrypted) create.password.clear();
        dbf::store::Table out = dbf::store::Table::create(older, layout, create);
        dbf::store::Scanner scan(source, true);
        while (scan.next()) {
            dbf::store::Record copy = out.newRecord();
            for (int i = 0; i < static_cast<int>(layout.size()); ++i) {
                dbf::Value v = scan.record().value(i);
                if (v.type() == dbf::ValueType::Text) {
                    std::string s = v.asText();
                    s.erase(s.find_last_not_of(' ') + 1);
                    v = dbf::Value::text(s);
                }
                copy.setValue(i, v);
            }
            copy.setDeleted(scan.record().isDeleted());
            out.append(copy);
        }
        out.close();
    }
    fs::rename(older, path);
    for (const char *ext : {".nsx", ".NSX"}) fs::remove(fs::path(path).replace_extension(ext));
    if (!table.tags.empty()) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.mode = dbf::OpenMode::Exclusive;
        o.password = password;
        o.tags = core::engineTags(table);
        c.open(path, o);
        c.close();
    }
    return true;
}

// Every table of `folder` that `module` declares, narrowed as above; the file names narrowed.
inline std::vector<std::string> narrowFolderToOlderLayout(const std::string &folder, core::DataModuleId module,
                                                          const std::string &password,
                                                          const std::map<std::string, int> &olderWidths = {}) {
    std::vector<std::string> narrowed;
    for (const auto &e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".dbf" && e.path().extension() != ".DBF") continue;
        const core::TableDecl *table = core::findTableByFile(name, module);
        if (table && !table->flags.readOnly && narrowToOlderLayout(e.path().string(), *table, password, olderWidths))
            narrowed.push_back(name);
    }
    return narrowed;
}

// The width in bytes of a field of a table file (0 when it has none).
inline int storedWidth(const std::string &path, const std::string &field, const std::string &password) {
    dbf::store::OpenOptions read;
    read.access = dbf::os::Access::ReadOnly;
    read.password = password;
    const dbf::store::Table t = dbf::store::Table::open(path, read);
    for (const dbf::FieldDef &f : t.fields())
        if (f.name == field) return f.width;
    return 0;
}

}  // namespace tarlo::imports::test
