#pragma once
// Small reports the tests share, and readers of the files the outputs write.

#include <memory>
#include <string>
#include <vector>

#include "reports/document/Report.h"

namespace tarlo::reports::test {

// The grouped class list: landscape, 10 mm margins, `rows` pupils in classes of `perClass`,
// grouped on CLASS with a new page per group and a group page counter in the page footer.
std::unique_ptr<Report> classListReport(int rows, int perClass);

// Output of a command (stdout), or empty when it fails; the exit code in *status.
std::string runCommand(const std::string &command, int *status = nullptr);
std::string pdfText(const std::string &pdf);
int pdfPages(const std::string &pdf);
// A fresh folder under the build folder for one test's files.
std::string outputFolder(const std::string &name);

}  // namespace tarlo::reports::test
