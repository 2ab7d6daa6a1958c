// The level each table opens at: staging tables are written without a flush per row and flushed
// once when they close, and every live table keeps the level its declaration gives.

#include <gtest/gtest.h>

#include "core/catalogue/TableCatalogue.h"
#include "core/modules/CatalogueSchema.h"

namespace tarlo::core {
namespace {

TEST(CommitLevel, StagingTablesAreFlushedAtCloseAndLiveTablesKeepTheirs) {
    struct Case {
        const char *component;
        dbf::CommitLevel level;
    } cases[] = {
        // Staging, whatever the declaration says (INTERIM.DBF and the CSV staging are declared Full).
        {"taInterim", dbf::CommitLevel::AtClose},
        {"taInterimCSV", dbf::CommitLevel::AtClose},
        {"taInterimCSVLaModule", dbf::CommitLevel::AtClose},
        {"taInterimCTF", dbf::CommitLevel::AtClose},
        // Live tables of the same module and others, as declared.
        {"taFieldImportTransform", dbf::CommitLevel::Default},
        {"taNotes", dbf::CommitLevel::Full},
        {"taPupilCounter", dbf::CommitLevel::Full},
        {"taUsers", dbf::CommitLevel::Full},
        {"taPupils", dbf::CommitLevel::Default},
        {"taCompData", dbf::CommitLevel::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.component);
        const ComponentDecl *decl = findComponent(c.component);
        ASSERT_NE(decl, nullptr);
        EXPECT_EQ(engineCommit(*decl), c.level);
    }
}

TEST(CommitLevel, OnlyTheImportsInterimTablesAreStaging) {
    for (const TableDecl &t : allTables()) {
        SCOPED_TRACE(std::string(t.fileName));
        std::string start(t.fileName.substr(0, 7));
        for (char &ch : start) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(isStagingTable(t), t.module == DataModuleId::Import && start == "interim");
    }
}

}  // namespace
}  // namespace tarlo::core
