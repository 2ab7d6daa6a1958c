// The imports' shared readers at the sizes schools send, each beside a quarter of it so that a cost
// growing faster than the input shows: a pupil CSV of 25,000 and 100,000 rows guarded, read, staged
// into InterimCSV.dbf and validated ("PreInterimData"); a Common Transfer File of 5 and 20 MB into
// record sets; a workbook (.xlsx) of 25,000 and 100,000 rows by 30 columns into memory. Each prints
// its wall and CPU time and the memory the work itself adds (bench::WorkMeter).

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "import/common/CsvReader.h"
#include "import/common/CsvStaging.h"
#include "import/common/ImportFile.h"
#include "import/common/WorkbookReader.h"
#include "import/common/XmlRecordSets.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"

namespace {

using namespace tarlo;

// Times three import readers on generated input: a pupil CSV taken through copying, staging and
// validation, a CTF XML file read into record sets, and a workbook read into memory. Each
// benchmark writes its input file before the loop and then reads the same file again in each pass.
// Only the CSV path needs an installation, which SchoolTree supplies; the other two need just a
// scratch folder. Quiet answers the prompts that the code may raise, so no run waits for a person.
class Quiet : public ui::UserInterface, public validation::ErrorListView {
public:
    // Answers with the message's own default button, so the code goes on as if the user had
    // pressed Enter.
    ui::Button message(const ui::Message &m) override { return ui::defaultButtonOf(m); }
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &) override { return std::nullopt; }
    std::string chooseFolder(const ui::FolderChoice &) override { return {}; }
    std::optional<std::string> askText(const ui::TextQuestion &) override { return std::nullopt; }
    bool waitForLock(ui::LockWaitModel &) override { return false; }
    void showWaitNotice(const ui::WaitNotice &) override {}
    void hideWaitNotice() override {}
    // Returns at once, so showing the validation errors adds no waiting to the measured time.
    ui::Button showErrorList(validation::ErrorList &) override { return ui::Button::Ok; }

protected:
    void progressOpen(const ui::ProgressFormState &) override {}
    void progressRefresh(const ui::ProgressFormState &) override {}
    void progressClose() override {}
};

// The order of the members matters: makeTree uses dir and options while ctx is being initialised,
// so both must be declared before it.
struct SchoolTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    core::AppContext ctx;
    Quiet ui;

    SchoolTree() : ctx(makeTree(dir, options)) {
        bench::startTree(dir, ctx, ui);
    }

    static std::string makeTree(const bench::ScratchDir &dir, mkdemo::DemoOptions &options) {
        // A small tree is enough, because the load comes from the CSV rows and not from the pupils
        // already there.
        options.pupils = 120;
        return bench::writeTree(dir, options);
    }
};

// Builds the whole file in memory, with fields in the order of the header. Row 17 becomes UPN
// A000000000017, surname "Smith-17", gender M, born 2004-09-17, year 7, FSM 0 and Class 5. The
// quoted surname and the accented forename make the reader deal with more than bare ASCII fields.
std::string pupilCsv(int rows) {
    std::ostringstream s;
    s << "UPN,FORMERUPN,SURNAME,FORENAME,ADNO,GENDER,DOB,DOA,DOL,NCYEAR,FSM,INCARE,ETHNICITY,FIRSTLANG,SENSTATUS,"
         "CLASS,PLASCNEED1,PLASCNEED2,PLASCNEED3\r\n";
    for (int i = 0; i < rows; ++i) {
        // Exactly enough for the letter, twelve digits and the closing null.
        char upn[14];
        std::snprintf(upn, sizeof upn, "A%012d", i);
        // The month runs from 01 to 09 and the day from 10 to 19, so each date of birth is a real
        // one.
        s << upn << ",,\"Smith-" << i << "\",Zoë,," << (i % 2 ? "M" : "F") << ",2004-0" << (1 + i % 9) << "-1"
          << (i % 10) << ",2009-09-01,," << (1 + i % 11) << "," << (i % 3 == 0) << ",0,WBRI,ENG,S,Class "
          << (i % 12) << ",MLD,,\r\n";
    }
    return s.str();
}

void PupilCsvReadStagedValidated(benchmark::State &state) {
    const int rows = static_cast<int>(state.range(0));
    SchoolTree tree;
    const std::string source = tree.dir.file("pupils.csv");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read. Binary mode keeps the CRLF line ends as written.
    std::ofstream(source, std::ios::binary) << pupilCsv(rows);
    core::TableComponent &staging = tree.ctx.dmImport.taInterimCSV;
    validation::ErrorList list(tree.ctx.years, tree.ctx.dmImport, tree.ui);
    list.setView(&tree.ui);
    validation::ValidationServices services{validation::validationParts(tree.ctx), tree.ui, list, nullptr};
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        // Made anew in each pass. The reader's stream and the opened table are declared later and
        // so are released before it, and all of that happens after meter.stop.
        core::RunFolder work(tree.dir.file("run"), "import");
        const imports::TextCopy copy = imports::copyImportTextFile(source, 64, work);
        std::ifstream in(copy.path, std::ios::binary);
        imports::CsvReader reader(in);
        std::vector<std::string> header;
        // Takes the header row off the reader, so that staging sees data rows only.
        reader.next(header);
        imports::CsvStaging s;
        s.table = &staging.table();
        s.path = staging.filePath();
        s.module = &staging.module();
        s.identityColumns = {"UPN", "FORMERUPN", "SURNAME", "FORENAME"};
        s.totalBytes = copy.bytes;
        // Compares the staged rows with the data rows, header not counted: a run of 25,000 comes
        // from a file of 25,001 lines. Any difference throws, so a faulty staging never yields a
        // time.
        if (imports::stageCsvRows(reader, s) != static_cast<std::uint32_t>(rows)) throw std::runtime_error("rows lost");
        // Opened only once staging is done, so validation reads the rows just staged.
        core::OpenedTable table(staging);
        validation::TableDataSet ds(*table);
        benchmark::DoNotOptimize(validation::ValidatePupilData(services, ds, "PreInterimData"));
        meter.stop();
    }
    meter.report(state);
}

void CtfIntoRecordSets(benchmark::State &state) {
    const std::int64_t megabytes = state.range(0);
    bench::ScratchDir dir;
    std::ostringstream s;
    s << "<?xml version=\"1.0\"?><CTfile><Header><CTFversion>19.0</CTFversion></Header><CTFpupilData>";
    // The size is tested before each pupil, so the file passes the target by less than one pupil
    // plus the closing tags.
    for (int i = 0; s.tellp() < megabytes * 1024 * 1024; ++i)
        s << "<Pupil><UPN>A" << i << "</UPN><Surname>Smith</Surname><Forename>Ann</Forename><DOB>2004-03-05</DOB>"
          << "<Gender>F</Gender><BasicDetails><NCyearActual>6</NCyearActual><Ethnicity>WBRI</Ethnicity></BasicDetails>"
          << "<SENhistory><SEN><StartDate>2009-09-01</StartDate><SENprovision>S</SENprovision><SENneeds><SENneed>"
          << "<SENtypeRank>1</SENtypeRank><SENtype>MLD</SENtype></SENneed></SENneeds></SEN></SENhistory>"
          << "<SchoolHistory><School><LEA>999</LEA><Estab>1234</Estab><EntryDate>2009-09-01</EntryDate></School>"
          << "</SchoolHistory><StageAssessments><KeyStage><Stage>KS2</Stage><StageAssessment><Year>2010</Year>"
          << "<Subject>ENG</Subject><Method>TA</Method><Component>RE</Component><Result>3</Result>"
          << "</StageAssessment></KeyStage></StageAssessments></Pupil>";
    s << "</CTFpupilData></CTfile>";
    std::ofstream(dir.file("ctf.xml"), std::ios::binary) << s.str();
    // Loaded once from the source tree, outside the loop, so reading the mapping is not part of
    // the measured work.
    const auto mapping =
        imports::RecordMapping::load(std::string(TARLO_SOURCE_DIR) + "/data/mappings/CtfPupilData.xtr");
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        auto sets = imports::XmlRecordSets::read(dir.file("ctf.xml"), 64, mapping);
        // Uses the result, so that the compiler cannot drop the read. The record sets are freed
        // after the meter has stopped.
        benchmark::DoNotOptimize(sets.top(0).size());
        meter.stop();
    }
    meter.report(state);
}

void WorkbookBy30IntoMemory(benchmark::State &state) {
    const auto rows = static_cast<lxw_row_t>(state.range(0));
    bench::ScratchDir dir;
    const std::string path = dir.file("big.xlsx");
    // With constant_memory the library holds only the current row and flushes it when a later one
    // begins. Cells must therefore be written row by row, which is why the row loop is the outer
    // one.
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = nullptr, .use_zip64 = LXW_FALSE};
    lxw_workbook *book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Results");
    // Ten of the 30 columns hold text, from 97 different strings, and twenty hold numbers. In row
    // 100, column 3 is "T3" and column 4 is 100 * 0.5 + 4 = 54. 25,000 rows make 750,000 cells.
    for (lxw_row_t r = 0; r < rows; ++r)
        for (lxw_col_t c = 0; c < 30; ++c)
            if (c % 3 == 0)
                worksheet_write_string(sheet, r, c, ("T" + std::to_string(r % 97)).c_str(), nullptr);
            else
                worksheet_write_number(sheet, r, c, r * 0.5 + c, nullptr);
    // Writes the file and frees the workbook, so book and sheet must not be used after this.
    workbook_close(book);
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        const auto wb = imports::readWorkbook(path, 64);
        benchmark::DoNotOptimize(wb.sheets.at(0).rows);
        meter.stop();
    }
    meter.report(state);
}

}  // namespace

// Three passes are fixed for each size, so the library does not search for a count by running
// these long jobs again.
BENCHMARK(PupilCsvReadStagedValidated)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CtfIntoRecordSets)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WorkbookBy30IntoMemory)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
