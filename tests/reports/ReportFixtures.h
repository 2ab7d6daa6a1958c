#pragma once
// Small reports the tests share, and readers of the files the outputs write.

#include <memory>
#include <string>
#include <vector>

#include "core/dbf/cursor/Cursor.h"
#include "reports/document/Report.h"
#include "tests/support/Command.h"

namespace tarlo::reports::test {

// The grouped class list: landscape, 10 mm margins, `rows` pupils in classes of `perClass`,
// grouped on CLASS with a new page per group and a group page counter in the page footer.
// With a cursor, the rows come from it (see classListTable) instead of from memory.
std::unique_ptr<Report> classListReport(int rows, int perClass, dbf::Cursor *table = nullptr);
// The same pupils as a DBF table (CLASS, FULLNAME, NC_YEAR) opened in CLASS order.
void classListTable(dbf::Cursor &cursor, const std::string &path, int rows, int perClass);

using tarlo::test::pdfPages;
using tarlo::test::pdfText;
using tarlo::test::runCommand;
// A fresh folder under the build folder for one test's files.
std::string outputFolder(const std::string &name);

}  // namespace tarlo::reports::test
