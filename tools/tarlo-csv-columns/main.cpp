// tarlo-csv-columns: writes the column tables of the CSV pupil files, as the readers check them,
// for the help build to print into the CSV pupil data documents.
//
//   tarlo-csv-columns OUT_DIR
//
// writes OUT_DIR/csv-columns-school.tsv and OUT_DIR/csv-columns-la.tsv, one column a line:
// name, width, required ("Yes", "No", "While on roll"), 1 when only a virtual school's file has
// it else 0, and the rule, separated by tabs.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "import/pupils/CsvPupilColumns.h"

namespace {

using tarlo::imports::pupils::CsvPupilEdition;

bool writeTable(const std::filesystem::path &file, CsvPupilEdition edition) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto &c : tarlo::imports::pupils::csvPupilColumnTable(edition)) {
        for (const std::string *text : {&c.name, &c.rule})
            if (text->find_first_of("\t\r\n") != std::string::npos)
                throw std::logic_error("the column " + c.name + " holds a tab or a line break");
        out << c.name << '\t' << c.width << '\t' << tarlo::imports::pupils::requiredText(c.required) << '\t'
            << (c.virtualSchoolOnly ? 1 : 0) << '\t' << c.rule << '\n';
    }
    out.close();
    if (!out) std::cerr << "cannot write " << file.string() << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: tarlo-csv-columns OUT_DIR\n";
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        const bool written = writeTable(folder / "csv-columns-school.tsv", CsvPupilEdition::School) &&
                             writeTable(folder / "csv-columns-la.tsv", CsvPupilEdition::LaModule);
        return written ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "tarlo-csv-columns: " << e.what() << '\n';
        return 1;
    }
}
