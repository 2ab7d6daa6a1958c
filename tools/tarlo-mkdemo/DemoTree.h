#pragma once
// A complete data tree for one installation type: TARLO.INI, every folder, every table of the
// catalogue with its index, reference data, settings, counters, pupils and their history.

#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "tools/tarlo-mkdemo/DemoOptions.h"

namespace tarlo::mkdemo {

struct TreeTable {
    const core::TableDecl *table = nullptr;
    std::string relativePath;  // below the data root, "/" separated: "Data/PPD/2011.dbf"
    int year = 0;              // the academic year of a per-year table, else 0
};

// Every table a tree of these options holds, in the order they are written: the catalogue's
// order, per-year families from the effective year back. The installer's own tables and the
// copies made at run time are not part of a tree.
std::vector<TreeTable> treeTables(const DemoOptions &options);

// The folders below the data root.
std::vector<std::string> treeFolders();

// The academic years with year tables, effective year first.
std::vector<int> treeYears(const DemoOptions &options);

struct TreeSummary {
    std::size_t tables = 0;
    std::size_t pupils = 0;
    std::size_t historyRows = 0;
    std::size_t users = 0;
};

// What a caller adds to the tree once its tables are written and before TARLO.INI (the tool's
// evidence items, which need the Qt side).
using TreeExtras = std::function<void(const DemoOptions &options)>;

// Writes the tree into options.outDir, TARLO.INI last so that a tree with TARLO.INI is whole.
// Throws DemoError, ReferenceError (a bad reference file) or dbf::DbfError.
TreeSummary writeDemoTree(const DemoOptions &options, const TreeExtras &extras = {});

// The installer's tables AllSystemSettings.dbf, AllSchools.dbf, AllAuths.dbf from the reference
// data and an empty installation list Til.dbf, in `folder`.
class ReferenceData;
void writeInstallerTables(const std::string &folder, const ReferenceData &reference, const std::string &password);

// The reference CSV folder the options name, or the one of the source tree.
std::string referenceFolder(const DemoOptions &options);

}  // namespace tarlo::mkdemo
