// The LA's pupil import and the CTF pupil reader at the sizes an LA and a large school meet, each
// beside a quarter of its size so that a cost growing faster than the file shows:
//  - an LA CSV file of 20,000 (and 5,000) pupils in 150 schools refreshing the LA demo of the same
//    pupils (three surnames changed, two new pupils), from the file dialog to the last record
//    written, with the integrity checks and the restore point timed apart (the restore point is
//    not made); target under 5 s wall and 5 s CPU at 20,000. The second argument is 1 for the
//    LA's next refresh from the same file: the demo tree holds names in mixed case and the import
//    stores them upper-cased, so the first refresh rewrites every pupil's names in every year
//    table, which a refresh of a tree the program has written before does not;
//  - a Common Transfer File of 2,000 (and 500) pupils read and staged into INTERIM.DBF; target
//    under 0.5 s wall at 2,000.
// Each prints wall and CPU time and the memory the work adds to the process.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/base/DayNumber.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/CatalogueSchema.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "import/common/CsvReader.h"
#include "import/pupils/CtfPupilFile.h"
#include "import/pupils/LaModulePupilImport.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/ErrorList.h"
#include "validation/UpnMatching.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"

namespace {

using namespace tarlo;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Yes to every question but the follow-up offers, OK to every notice; the file dialog gives the file.
class Answering : public ui::UserInterface, public validation::ErrorListView, public validation::MatchServices {
public:
    std::string file;
    std::function<void()> fileChosen;
    ui::Button message(const ui::Message &m) override {
        if (!m.buttons.has(ui::Button::Yes)) return ui::defaultButtonOf(m);
        for (const char *offer : {"Do you wish to view or print", "Do you wish to review which"})
            if (m.text.find(offer) != std::string::npos) return ui::Button::No;
        return ui::Button::Yes;
    }
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &) override {
        if (fileChosen) fileChosen();
        return ui::FileAnswer{file, 1};
    }
    std::string chooseFolder(const ui::FolderChoice &) override { return {}; }
    std::optional<std::string> askText(const ui::TextQuestion &) override { return std::nullopt; }
    bool waitForLock(ui::LockWaitModel &) override { return false; }
    void showWaitNotice(const ui::WaitNotice &) override {}
    void hideWaitNotice() override {}
    ui::Button showErrorList(validation::ErrorList &) override { return ui::Button::Ok; }
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }

protected:
    void progressOpen(const ui::ProgressFormState &) override {}
    void progressRefresh(const ui::ProgressFormState &) override {}
    void progressClose() override {}
};

// ---- the LA refresh -------------------------------------------------------------------------

constexpr int kLaSchools = 150;

std::string csvJoin(const std::vector<std::string> &cells) {
    std::string joined;
    for (const std::string &c : cells)
        joined += (joined.empty() ? "" : ",") + (c.find_first_of(",\"") == std::string::npos ? c : "\"" + c + "\"");
    return joined;
}

// The school of a pupil among the LA's 150: by its UPN, the same in the tree and in the file.
std::string schoolOf(const std::string &upn, const std::vector<std::string> &schools) {
    return schools[std::hash<std::string>{}(upn) % schools.size()];
}

// One run's LA tree of 20,000 pupils spread over 150 schools, started, with the generator's LA file
// moved to the same schools.
struct LaRun {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    core::AppContext ctx;
    Answering ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    validation::ErrorList list{ctx.years, ctx.dmImport, ui};

    explicit LaRun(int pupils) : ctx(bench::writeTree(dir, laOptions(pupils))) {
        const std::vector<std::string> schools = addSchools();
        spreadPupils(schools);
        startup = bench::startTree(dir, ctx, ui);
        mkdemo::writeImportFiles(options, dir.file("files"));
        ui.file = dir.file("files/pupils_la.csv");
        spreadFile(schools);
        list.setView(&ui);
    }
    mkdemo::DemoOptions &laOptions(int pupils) {
        options.type = mkdemo::InstallType::La;
        options.pupils = pupils;
        return options;
    }
    std::string table(const std::string &relative) const { return options.outDir + "/" + relative; }

    dbf::CursorOptions open(const std::vector<dbf::TagDef> &tags) const {
        dbf::CursorOptions o;
        o.password = options.password;
        o.tags = tags;
        return o;
    }

    // The LA's schools, with new ones up to 150 in Schools.dbf.
    std::vector<std::string> addSchools() {
        dbf::Cursor c;
        c.open(table("Data/LKP/Schools.dbf"), open({}));
        std::vector<std::string> schools;
        for (bool on = c.first(); on && !c.eof(); on = c.next()) schools.push_back(core::trimmedText(c, "SCHOOL_NUM"));
        for (int n = 1; static_cast<int>(schools.size()) < kLaSchools; ++n) {
            const std::string number = options.la + std::to_string(5000 + n);
            c.append();
            c.setField("SCHOOL_NUM", dbf::Value::text(number));
            c.setField("NAME", dbf::Value::text("Bench School " + std::to_string(n)));
            c.setField("TYPE", dbf::Value::text("Special"));
            c.setField("MIS_NONE", dbf::Value::logical(true));
            c.post();
            schools.push_back(number);
        }
        return schools;
    }

    // Every pupil of the register and the current year moved to its school of the 150.
    void spreadPupils(const std::vector<std::string> &schools) {
        std::map<double, std::string> byId;
        {
            dbf::Cursor c;
            c.open(table("Data/PPD/Pupils.dbf"), open({}));
            for (bool on = c.first(); on && !c.eof(); on = c.next()) {
                const std::string school = schoolOf(core::trimmedText(c, "UPN"), schools);
                byId[c.field("PUPIL_ID").asNumber()] = school;
                c.edit();
                c.setField("SCHOOL_NUM", dbf::Value::text(school));
                c.post();
            }
        }
        dbf::Cursor c;
        c.open(table("Data/PPD/" + std::to_string(options.year) + ".dbf"), open({}));
        for (bool on = c.first(); on && !c.eof(); on = c.next()) {
            const auto it = byId.find(c.field("PUPIL_ID").asNumber());
            if (it == byId.end()) continue;
            c.edit();
            c.setField("SCHOOL_NUM", dbf::Value::text(it->second));
            c.post();
        }
    }

    void spreadFile(const std::vector<std::string> &schools) {
        std::ifstream in(ui.file, std::ios::binary);
        std::ostringstream out;
        std::string line;
        bool header = true;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> cells = imports::splitCsvLine(line);
            if (!header && cells.size() > 1) cells[0] = schoolOf(cells[1], schools);
            header = false;
            out << csvJoin(cells) << "\r\n";
        }
        in.close();
        std::ofstream(ui.file, std::ios::binary | std::ios::trunc) << out.str();
    }
};

void LaCsvRefreshIn150Schools(benchmark::State &state) {
    double before = 0, readS = 0, matchS = 0, updateS = 0, after = 0;
    bench::WorkMeter meter;
    std::unique_ptr<LaRun> run;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        run = std::make_unique<LaRun>(static_cast<int>(state.range(0)));
        core::AppContext &ctx = run->ctx;
        Answering &ui = run->ui;
        Clock::time_point chosen, matched, lastRecord;
        ui.fileChosen = [&] { chosen = Clock::now(); };
        imports::pupils::PupilImportServices s;
        s.confirmExclusiveUse = [] { return true; };
        s.pupilDataState = [] { return 0; };
        s.clock = [] { return core::dayNumber(2011, 3, 1, 10, 0); };
        Clock::time_point loaded;
        s.validate = [&](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *importRun) {
            validation::ValidationServices services{validation::validationParts(ctx), ui, run->list, importRun};
            const bool ok = validation::ValidatePupilData(services, d, mode);
            loaded = Clock::now();
            return ok;
        };
        // No restore point: the benchmark times the import's own work.
        s.bulk.createRestorePoint = [&](std::string_view, std::string &) {
            matched = Clock::now();
            return true;
        };
        s.bulk.beforeRecord = [&](int) { lastRecord = Clock::now(); };
        s.confirmMatches = &ui;
        core::AuditMethodScope method(ctx.audit, core::auditMethodId(ctx.audit, "AUD_PupilsCSV"));
        if (state.range(1) > 0 &&
            !imports::pupils::ImportCsvPupilDataLaModule(imports::pupils::pupilImportParts(ctx), ui, "CSVData", s))
            throw std::runtime_error("the first LA import stopped");
        state.ResumeTiming();

        meter.start();
        const auto start = Clock::now();
        if (!imports::pupils::ImportCsvPupilDataLaModule(imports::pupils::pupilImportParts(ctx), ui, "CSVData", s))
            throw std::runtime_error("the LA import stopped");
        const auto end = Clock::now();
        meter.stop();
        before += seconds(start, chosen);
        readS += seconds(chosen, loaded);
        matchS += seconds(loaded, matched);
        updateS += seconds(matched, lastRecord);
        after += seconds(lastRecord, end);
    }
    run.reset();
    using C = benchmark::Counter;
    state.counters["integrity before s"] = C(before, C::kAvgIterations);
    state.counters["read s"] = C(readS, C::kAvgIterations);
    state.counters["match s"] = C(matchS, C::kAvgIterations);
    state.counters["update s"] = C(updateS, C::kAvgIterations);
    state.counters["read to update s"] = C(readS + matchS + updateS, C::kAvgIterations);
    state.counters["log and integrity after s"] = C(after, C::kAvgIterations);
    meter.report(state);
}

// ---- the CTF of 2,000 pupils ------------------------------------------------------------------

// A version 19.0 Common Transfer File of `count` pupils of the school, each with its school
// history, an SEN record with two needs and a language, as the CTF's published layout has them.
std::string ctfOf(const std::string &school, int count) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CTfile><Header><CTFversion>19.0</CTFversion>"
                    "<SourceSchool><LEA>" +
                    school.substr(0, 3) + "</LEA><Estab>" + school.substr(3) +
                    "</Estab></SourceSchool></Header><CTFpupilData>";
    s.reserve(static_cast<std::size_t>(count) * 900);
    for (int i = 0; i < count; ++i) {
        char upn[16];
        std::snprintf(upn, sizeof upn, "B%s%05d", school.substr(0, 7).c_str(), i);
        const std::string year = std::to_string(1 + i % 11);
        s += "<Pupil><UPN>" + std::string(upn) + "</UPN><Surname>Surname" + std::to_string(i) +
             "</Surname><Forename>Forename</Forename><DOB>2001-01-15</DOB><Gender>" + (i % 2 ? "M" : "F") +
             "</Gender><BasicDetails><NCyearActual>" + year +
             "</NCyearActual><Ethnicity>WBRI</Ethnicity><Languages><Type><LanguageType>F</LanguageType>"
             "<Language>ENG</Language></Type></Languages><InCare>false</InCare></BasicDetails>"
             "<SENhistory><SEN><StartDate>2009-09-01</StartDate><SENprovision>S</SENprovision><SENneeds>"
             "<SENneed><SENtypeRank>1</SENtypeRank><SENtype>MLD</SENtype></SENneed>"
             "<SENneed><SENtypeRank>2</SENtypeRank><SENtype>ASD</SENtype></SENneed></SENneeds></SEN></SENhistory>"
             "<SchoolHistory><School><LEA>" +
             school.substr(0, 3) + "</LEA><Estab>" + school.substr(3) +
             "</Estab><EntryDate>2006-09-01</EntryDate></School></SchoolHistory></Pupil>";
    }
    return s + "</CTFpupilData></CTfile>\n";
}

void CtfPupilsReadAndStaged(benchmark::State &state) {
    bench::StartedTree tree(mkdemo::DemoOptions{}, "the CTF benchmark");
    core::AppContext &ctx = *tree.ctx;
    const std::string school = ctx.installation.SchoolNumber;
    const std::string file = tree.dir.file(school + "_CTF_bench.xml");
    Answering ui;
    core::TableComponent &interim = ctx.dmImport.taInterim;
    imports::pupils::CtfPupilReading r;
    r.interim = &interim;
    r.mappingFolder = std::string(TARLO_SOURCE_DIR) + "/data/mappings";
    r.schoolNumber = school;
    r.currentYear = ctx.years.yearText();
    r.ncYears = &ctx.lookups.NcYears;
    r.ncYearComboItems = &ctx.lookups.NcYearComboItems;
    r.needCodes = &ctx.lookups.NeedCodes;
    r.legacyNeedCodeMap = &ctx.lookups.LegacyNeedCodeMap;
    r.validatePupils = [](validation::ValidationDataSet &) { return true; };
    r.today = dbf::Date::fromYmd(2011, 3, 1);
    const int pupils = static_cast<int>(state.range(0));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << ctfOf(school, pupils);
    std::uint64_t staged = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        interim.setExclusive(true);
        interim.open();
        interim.zap();
        imports::pupils::CtfPupilImporter reader(ui, r, imports::pupils::PupilImportMode::Extract);
        imports::ImportRunState run(tree.dir.file("run"), 64);
        run.path = file;
        reader.read(run);
        staged = interim.recordCount();
        interim.close();
        interim.setExclusive(false);
        meter.stop();
    }
    if (staged != static_cast<std::uint64_t>(pupils))
        throw std::runtime_error("the CTF staged " + std::to_string(staged) + " pupils, not " + std::to_string(pupils));
    state.counters["pupils"] = static_cast<double>(staged);
    meter.report(state);
}

}  // namespace

BENCHMARK(LaCsvRefreshIn150Schools)
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CtfPupilsReadAndStaged)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
