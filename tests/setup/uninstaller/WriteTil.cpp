// Writes an installation list as the installer does, for the end-to-end run of Uninstall.
//
//   tarlo_write_til PATH PASSWORD < rows      (one row a line: the kind, a tab, the path)

#include <iostream>
#include <string>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CatalogueSchema.h"

int main(int argc, char **argv) {
    using namespace tarlo;
    if (argc != 3) {
        std::cerr << "usage: tarlo_write_til PATH PASSWORD < rows\n";
        return 2;
    }
    const core::TableDecl *til = core::findTableByFile("Til.dbf", core::DataModuleId::Installer);
    dbf::Cursor::create(argv[1], core::engineFields(*til), {}, argv[2]);
    dbf::Cursor t;
    dbf::CursorOptions o;
    o.password = argv[2];
    t.open(argv[1], o);
    for (std::string line; std::getline(std::cin, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        t.append();
        t.setField("DATA_TYPE", dbf::Value::text(line.substr(0, tab)));
        t.setField("DATA_ITEM", dbf::Value::text(line.substr(tab + 1)));
        t.post();
    }
    return 0;
}
