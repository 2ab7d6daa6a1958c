// tarlo-mkdemo: writes a complete demo data tree for one installation type.

#include <iostream>
#include <string>
#include <vector>

#include "core/dbf/DbfError.h"
#include "tools/tarlo-mkdemo/DemoEvidence.h"
#include "tools/tarlo-mkdemo/DemoOptions.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "tools/tarlo-mkdemo/ReferenceData.h"

// Exit codes: 0 for success or help, 1 when writing fails, 2 when the options cannot be used.
// Results go to standard output, errors to standard error.
int main(int argc, char **argv) {
    using namespace tarlo::mkdemo;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Help is tested first, so asking for it succeeds even when no usable options were parsed.
    if (parsed.help) {
        std::cout << kUsage;
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "tarlo-mkdemo: " << parsed.error << "\n" << kUsage;
        return 2;
    }
    const DemoOptions &o = *parsed.options;
    try {
        const TreeSummary s = writeDemoTree(o, writeDemoEvidence);
        // The shipped tree ends here, so a folder for import files has no effect together with it.
        if (o.shipped) {
            std::cout << "Wrote the shipped data tree to " << o.outDir << ": " << s.tables << " tables, year tables "
                      << kShippedFirstYear << "-" << kShippedYear << ".\n";
            return 0;
        }
        std::cout << "Wrote the " << displayName(o.type) << " tree for " << o.year << " to " << o.outDir << ": "
                  << s.pupils << " pupils, " << treeYears(o).size() << " years, " << s.tables << " tables"
                  << (o.password.empty() ? " (plain DBF)" : " (encrypted)") << ", ";
        if (s.users)
            std::cout << s.users << " demo users (password \"" << kDemoUserPassword << "\").\n";
        else
            std::cout << "no users yet: the first login creates the System manager.\n";
        std::cout << "The national comparative tables in it are synthetic.\n";
        // Runs after the tree is written and reported; a failure here still returns 1, with the
        // tree's success message already printed.
        if (!o.importFilesDir.empty()) {
            const auto files = writeImportFiles(o, o.importFilesDir);
            std::cout << "Wrote " << files.size() << " files to import to " << o.importFilesDir << ".\n";
        }
    } catch (const DemoError &e) {
        std::cerr << "tarlo-mkdemo: " << e.what() << "\n";
        return 1;
    } catch (const ReferenceError &e) {
        std::cerr << "tarlo-mkdemo: " << e.what() << "\n";
        return 1;
    } catch (const tarlo::dbf::DbfError &e) {
        std::cerr << "tarlo-mkdemo: " << e.what() << "\n";
        return 1;
    } catch (const std::exception &e) {
        // Must stay the last handler: handlers are tried in order, and this one would also catch
        // ReferenceError, which derives from std::runtime_error. It turns other standard
        // exceptions, such as a file system error, into a message and exit code 1.
        std::cerr << "tarlo-mkdemo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
