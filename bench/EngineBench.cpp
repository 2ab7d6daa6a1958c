// The data engine against SQLite on the work reports and analyses do: appending year-table
// records, a filtered scan, building three tags, random exact seeks (on an open table, and the
// first ones after opening it) and scoped History walks, at 10,000 and 100,000 rows (and
// 1,000,000 with --tarlo_1m).
//
// Fair to both sides:
// - every row is made before timing starts, and each side times only its own work;
// - the engine runs as the product runs it ("product": encrypted with the default table
//   password, year and History tables opened shared) and plain ("plain": no password,
//   exclusive), so the price of each is visible; seeks also run on the product's table held
//   exclusively, as imports and checks hold theirs ("product exclusive": its records come
//   through the cursor's read cache);
// - SQLite is set up as someone who knows it would: WAL with synchronous=OFF (the engine does
//   not sync either), a page cache of the engine's own memory budget and a mapping of its
//   file (as the engine's shared opens map theirs), PUPIL_ID as INTEGER
//   PRIMARY KEY on the year table, a covering index for the History walk; the set-up is
//   printed beside each figure;
// - each figure is the median of several repetitions, run interleaved with the others, with
//   its spread (stddev, cv) printed; per_row gives the cost of one row, so growth shows;
// - work on an open table (seek, walk) is timed after one untimed pass over the same keys, so
//   that every iteration does the same work whatever number of them the library settles on;
//   the first seeks after an open are timed on their own (seekopen), each iteration opening anew,
//   and after the program's first open of the table (seekfirstopen: a copy not opened lately);
// - scan, seek and walk also print the work meter's figures per iteration: wall and CPU time,
//   bytes read and written through the file system (pages read through a mapping are not
//   counted) and the memory the work adds to the process.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSqlite.h"
#include "BenchSupport.h"
#include "WorkMeter.h"
#include "core/GlobalVariables.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/store/Table.h"
#include "core/modules/PupilKey.h"
#include "tests/core/dbf/support/Layouts.h"

using namespace tarlo::dbf;
using tarlo::bench::Sqlite;

namespace {

constexpr int kRowsPerPupil = 50;
constexpr int kMaxSeeks = 100000;
constexpr int kSeeksAfterOpen = 10000;
constexpr int kWalks = 10000;
constexpr int kRepetitions = 5;
const char *kFilter = ".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)";
const char *kSqlFilter = "NOT TGT1_VERFD AND (ON_ROLL AND SELECTED)";

// What the engine may keep in memory per table: a cursor's record cache and an index's page
// cache, each growing with the table up to 64 MiB. SQLite gets the same, and since shared
// opens read records through a mapping of the file, SQLite maps its file too.
constexpr int kMemoryBudgetKiB = 64 * 1024 + 64 * 1024;
constexpr long long kSqliteMmapBytes = 1LL << 30;
const std::string kSqliteSetUp =
    "SQLite " SQLITE_VERSION ": WAL, synchronous=OFF, cache_size=" + std::to_string(kMemoryBudgetKiB / 1024) +
    " MiB, mmap_size=" + std::to_string(kSqliteMmapBytes >> 20) + " MiB";

const char *const kSubjects[] = {"READING",  "WRITING",   "SPEAKING",  "LISTENING", "NUMBER",   "USING", "SHAPE",
                                 "DATA",     "SCIENQRY",  "LIFEPROC",  "MATERIALS", "PHYSPROC", "ART",   "CITIZEN",
                                 "DESIGN",   "GEOGRAPHY", "HISTORY",   "ICT",       "MFL",      "MUSIC", "PE",
                                 "INTERACT", "INDEPEND",  "ATTENTION", "PSHE",      "RE"};

const TagDef kPupilTag{"PUPIL_ID", "STR(PUPIL_ID,8,0)"};
const TagDef kNameTag{"SCHNAMEPUP", "SCHOOL_NUM+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", "", true};
const TagDef kHistoryTag{"PUPSUBDATM", "STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)"};

struct Config {
    const char *name;
    bool encrypted;
    bool shared;
};
const Config kPlain{"Engine plain", false, false};
const Config kProduct{"Engine product", true, true};
// The product's table held exclusively, as imports and checks hold theirs: its records are read
// through the cursor's read cache.
const Config kExclusive{"Engine product exclusive", true, false};

std::string openLabel(const Config &c) {
    return std::string(c.encrypted ? "encrypted" : "plain") + (c.shared ? ", shared" : ", exclusive");
}

std::string password(const Config &c) {
    return c.encrypted ? std::string(tarlo::core::kDefaultTablePassword) : std::string();
}

CursorOptions cursorOptions(const Config &c) {
    return {.mode = c.shared ? OpenMode::Shared : OpenMode::Exclusive, .password = password(c)};
}

std::vector<FieldDef> historyFields() {
    using tarlo::dbf::test::field;
    return {field("UPN", FieldType::Character, 13),       field("PUPIL_ID", FieldType::Float, 10, 0),
            field("SUBJECT", FieldType::Character, 10),   field("OLD_VALUE", FieldType::Numeric, 4, 0),
            field("NEW_VALUE", FieldType::Numeric, 4, 0), field("TIMESTAMP", FieldType::Float, 18, 8),
            field("USER_ID", FieldType::Numeric, 6, 0),   field("METHOD_ID", FieldType::Numeric, 3, 0),
            field("COMP_ID", FieldType::Numeric, 6, 0)};
}

struct HistoryRow {
    int pupil;
    const char *subject;
    int oldValue, newValue;
    double timestamp;
    int method;
};

// Each pupil's 50 rows, written over time in an interleaved order as audits are.
std::vector<HistoryRow> historyRows(int count) {
    std::vector<int> pupils;
    for (int p = 1; p <= count / kRowsPerPupil; ++p) pupils.insert(pupils.end(), kRowsPerPupil, p);
    std::mt19937 rng(5);
    std::shuffle(pupils.begin(), pupils.end(), rng);
    std::vector<HistoryRow> rows;
    rows.reserve(pupils.size());
    for (std::size_t i = 0; i < pupils.size(); ++i)
        rows.push_back({pupils[i], kSubjects[rng() % 26], int(rng() % 60), int(rng() % 60), 40000 + i / 1000.0,
                        int(1 + rng() % 12)});
    return rows;
}

std::vector<int> randomIds(int count, int max, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> ids(static_cast<std::size_t>(count));
    for (int &id : ids) id = 1 + static_cast<int>(rng() % static_cast<unsigned>(max));
    return ids;
}

// ---- writing the same rows on both sides

void fillYear(store::Record &rec, const tarlo::bench::YearRow &r, int firstResult) {
    rec.clear();
    rec.setValue(0, Value::logical(r.onRoll));
    rec.setValue(1, Value::logical(r.selected));
    rec.setValue(2, Value::logical(r.toPrint));
    rec.setValue(3, Value::number(r.yearGroup));
    rec.setValue(5, Value::text(r.school));
    rec.setValue(6, Value::text(r.cls));
    for (int i = 0; i < 26; ++i) rec.setValue(firstResult + i, Value::number(r.results[i]));
    rec.setValue("TGT1_VERFD", Value::logical(r.tgt1Verified));
    rec.setValue("SURNAME", Value::text(r.surname));
    rec.setValue("FORENAME", Value::text(r.forename));
    rec.setValue("PUPIL_ID", Value::number(r.pupilId));
}

// Bulk writes open exclusively, as demo trees, imports and conversions do.
void writeEngineYear(const std::string &path, const std::vector<tarlo::bench::YearRow> &rows, const Config &c) {
    store::OpenOptions opts;
    opts.mode = OpenMode::Exclusive;
    opts.password = password(c);
    store::Table t = store::Table::create(path, tarlo::dbf::test::yearTableFields(), opts);
    t.beginBulk();
    store::Record rec = t.newRecord();
    const int firstResult = t.schema()->requireIndex("READING");
    for (const auto &row : rows) {
        fillYear(rec, row, firstResult);
        t.append(rec);
    }
    t.commitBulk();
    t.close();
}

void writeEngineHistory(const std::string &path, const std::vector<HistoryRow> &rows, const Config &c) {
    store::OpenOptions opts;
    opts.mode = OpenMode::Exclusive;
    opts.password = password(c);
    store::Table t = store::Table::create(path, historyFields(), opts);
    t.beginBulk();
    store::Record rec = t.newRecord();
    for (const HistoryRow &h : rows) {
        rec.clear();
        rec.setValue("PUPIL_ID", Value::number(h.pupil));
        rec.setValue("SUBJECT", Value::text(h.subject));
        rec.setValue("OLD_VALUE", Value::number(h.oldValue));
        rec.setValue("NEW_VALUE", Value::number(h.newValue));
        rec.setValue("TIMESTAMP", Value::number(h.timestamp));
        rec.setValue("USER_ID", Value::number(3));
        rec.setValue("METHOD_ID", Value::number(h.method));
        rec.setValue("COMP_ID", Value::number(1));
        t.append(rec);
    }
    t.commitBulk();
    t.close();
}

void expertSetUp(Sqlite &s) {
    s.exec("PRAGMA journal_mode=WAL");
    s.exec("PRAGMA synchronous=OFF");
    s.exec("PRAGMA cache_size=-" + std::to_string(kMemoryBudgetKiB));
    s.exec("PRAGMA mmap_size=" + std::to_string(kSqliteMmapBytes));
    s.exec("PRAGMA temp_store=MEMORY");
}

void writeSqliteYear(Sqlite &s, const std::vector<tarlo::bench::YearRow> &rows) {
    const auto fields = tarlo::dbf::test::yearTableFields();
    std::string create = "CREATE TABLE year (", insert = "INSERT INTO year VALUES (";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldType ft = fields[i].type;
        create += (i ? ",\"" : "\"") + fields[i].name + "\"";
        if (fields[i].name == "PUPIL_ID")
            create += " INTEGER PRIMARY KEY";
        else
            create += ft == FieldType::Character || ft == FieldType::Date ? " TEXT"
                      : ft == FieldType::Float                            ? " REAL"
                                                                          : " INTEGER";
        insert += i ? ",?" : "?";
    }
    s.exec(create + ")");
    sqlite3_stmt *stmt = s.prepare(insert + ")");
    s.exec("BEGIN");
    for (const auto &r : rows) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_bind_int(stmt, 1, r.onRoll);
        sqlite3_bind_int(stmt, 2, r.selected);
        sqlite3_bind_int(stmt, 3, r.toPrint);
        sqlite3_bind_int(stmt, 4, r.yearGroup);
        sqlite3_bind_text(stmt, 6, r.school.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 7, r.cls.c_str(), -1, SQLITE_TRANSIENT);
        for (int k = 0; k < 26; ++k) sqlite3_bind_int(stmt, 19 + k, r.results[k]);
        sqlite3_bind_int(stmt, 97, r.tgt1Verified);
        sqlite3_bind_text(stmt, 99, r.surname.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 100, r.forename.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 101, static_cast<sqlite3_int64>(r.pupilId));
        if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
    }
    s.exec("COMMIT");
    sqlite3_finalize(stmt);
}

void writeSqliteHistory(Sqlite &s, const std::vector<HistoryRow> &rows) {
    s.exec("CREATE TABLE history (UPN TEXT, PUPIL_ID INTEGER, SUBJECT TEXT, OLD_VALUE INTEGER, NEW_VALUE INTEGER,"
           " TIMESTAMP REAL, USER_ID INTEGER, METHOD_ID INTEGER, COMP_ID INTEGER)");
    sqlite3_stmt *h = s.prepare("INSERT INTO history VALUES ('',?,?,?,?,?,3,?,1)");
    s.exec("BEGIN");
    for (const HistoryRow &r : rows) {
        sqlite3_reset(h);
        sqlite3_bind_int(h, 1, r.pupil);
        sqlite3_bind_text(h, 2, r.subject, -1, SQLITE_STATIC);
        sqlite3_bind_int(h, 3, r.oldValue);
        sqlite3_bind_int(h, 4, r.newValue);
        sqlite3_bind_double(h, 5, r.timestamp);
        sqlite3_bind_int(h, 6, r.method);
        if (sqlite3_step(h) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
    }
    s.exec("COMMIT");
    sqlite3_finalize(h);
}

// The year table needs no index on PUPIL_ID (it is the row id); the History walk reads only
// from its covering index.
void buildSqliteIndexes(Sqlite &s) {
    s.exec("BEGIN");
    s.exec("CREATE INDEX year_name ON year(SCHOOL_NUM, upper(SURNAME), upper(FORENAME), PUPIL_ID)");
    s.exec("CREATE INDEX history_walk ON history(PUPIL_ID, SUBJECT, TIMESTAMP DESC, METHOD_ID, NEW_VALUE)");
    s.exec("COMMIT");
}

void dropSqliteIndexes(Sqlite &s) {
    s.exec("DROP INDEX IF EXISTS year_name");
    s.exec("DROP INDEX IF EXISTS history_walk");
}

// ---- the tables of one size, made once, outside every timing

struct Data {
    int rows;
    tarlo::bench::ScratchDir dir;
    std::vector<tarlo::bench::YearRow> year;
    std::vector<HistoryRow> history;

    explicit Data(int n) : rows(n), history(historyRows(n)) {
        year.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) year.push_back(tarlo::bench::YearRow::make(i));
        for (const Config *c : {&kPlain, &kProduct}) {
            writeEngineYear(yearPath(*c), year, *c);
            writeEngineHistory(historyPath(*c), history, *c);
            buildEngineIndexes(*c);
        }
        Sqlite s(sqlitePath());
        expertSetUp(s);
        writeSqliteYear(s, year);
        writeSqliteHistory(s, history);
        buildSqliteIndexes(s);
    }

    int pupilsWithHistory() const { return rows / kRowsPerPupil; }
    std::string yearPath(const Config &c) const { return dir.file(c.encrypted ? "2011E.DBF" : "2011.DBF"); }
    std::string historyPath(const Config &c) const {
        return dir.file(c.encrypted ? "HistoryE_2011.dbf" : "History_2011.dbf");
    }
    std::string sqlitePath() const { return dir.file("tarlo.sqlite"); }

    void dropEngineIndexes(const Config &c) const {
        std::filesystem::path y(yearPath(c)), h(historyPath(c));
        std::filesystem::remove(y.replace_extension(".NSX"));
        std::filesystem::remove(h.replace_extension(".nsx"));
    }

    // Indexes are built on an exclusive open in the product too (reindex, conversions).
    void buildEngineIndexes(const Config &c) const {
        Cursor y;
        y.open(yearPath(c), {.mode = OpenMode::Exclusive, .password = password(c), .tags = {kPupilTag, kNameTag}});
        y.close();
        Cursor h;
        h.open(historyPath(c), {.mode = OpenMode::Exclusive, .password = password(c), .tags = {kHistoryTag}});
        h.close();
    }

    static const Data &get(int n) {
        static std::map<int, std::unique_ptr<Data>> made;
        auto &d = made[n];
        if (!d) d = std::make_unique<Data>(n);
        return *d;
    }
};

void perRow(benchmark::State &state, double rows) {
    state.counters["per_row"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- append

void engineAppend(benchmark::State &state, int n, const Config &c) {
    const Data &d = Data::get(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<tarlo::bench::ScratchDir>();
        state.ResumeTiming();
        writeEngineYear(dir->file("2011.DBF"), d.year, c);
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(c.encrypted ? "encrypted" : "plain") + ", exclusive bulk scope");
    perRow(state, n);
}

void sqliteAppend(benchmark::State &state, int n) {
    const Data &d = Data::get(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<tarlo::bench::ScratchDir>();
        state.ResumeTiming();
        {
            Sqlite s(dir->file("year.sqlite"));
            expertSetUp(s);
            writeSqliteYear(s, d.year);
        }
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kSqliteSetUp + ", one transaction");
    perRow(state, n);
}

// ---- filtered scan

void engineScan(benchmark::State &state, int n, const Config &c) {
    const Data &d = Data::get(n);
    Cursor cur;
    CursorOptions o = cursorOptions(c);
    o.naturalOrder = true;
    cur.open(d.yearPath(c), o);
    cur.setSequential(true);  // as the program's grids and lists read a filtered table
    long matched = 0;
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        cur.setFilter(kFilter);
        matched = 0;
        for (bool on = !cur.isEmpty(); on; on = cur.next()) ++matched;
        benchmark::DoNotOptimize(matched);
    }
    meter.stop(state.iterations());
    meter.report(state);
    state.counters["matched"] = static_cast<double>(matched);
    state.SetLabel(openLabel(c));
    perRow(state, n);
}

void sqliteScan(benchmark::State &state, int n) {
    const Data &d = Data::get(n);
    Sqlite s(d.sqlitePath());
    expertSetUp(s);
    sqlite3_stmt *stmt = s.prepare(std::string("SELECT PUPIL_ID FROM year WHERE ") + kSqlFilter);
    long matched = 0;
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        sqlite3_reset(stmt);
        matched = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) ++matched;
        benchmark::DoNotOptimize(matched);
    }
    meter.stop(state.iterations());
    meter.report(state);
    sqlite3_finalize(stmt);
    state.counters["matched"] = static_cast<double>(matched);
    state.SetLabel(kSqliteSetUp);
    perRow(state, n);
}

// ---- building three tags (two on the year table, one on History)

void engineBuild(benchmark::State &state, int n, const Config &c) {
    const Data &d = Data::get(n);
    for (auto _ : state) {
        state.PauseTiming();
        d.dropEngineIndexes(c);
        state.ResumeTiming();
        d.buildEngineIndexes(c);
    }
    state.SetLabel(c.encrypted ? "encrypted" : "plain");
    perRow(state, 3.0 * n);
}

void sqliteBuild(benchmark::State &state, int n) {
    const Data &d = Data::get(n);
    Sqlite s(d.sqlitePath());
    expertSetUp(s);
    for (auto _ : state) {
        state.PauseTiming();
        dropSqliteIndexes(s);
        state.ResumeTiming();
        buildSqliteIndexes(s);
    }
    state.SetLabel(kSqliteSetUp + ", PUPIL_ID is the row id (two indexes)");
    perRow(state, 3.0 * n);
}

// ---- random exact seeks by pupil

int seekCount(int n) { return std::min(n, kMaxSeeks); }

long seekPupils(Cursor &cur, const std::vector<int> &ids) {
    long found = 0;
    for (int id : ids)
        if (cur.seek(tarlo::core::pupilKey(id))) found += cur.field("SURNAME").asText().size() > 0;
    return found;
}

long sqliteSeekPupils(Sqlite &s, sqlite3_stmt *q, const std::vector<int> &ids) {
    long found = 0;
    s.exec("BEGIN");
    for (int id : ids) {
        sqlite3_reset(q);
        sqlite3_bind_int(q, 1, id);
        if (sqlite3_step(q) == SQLITE_ROW) found += sqlite3_column_bytes(q, 0) > 0;
    }
    s.exec("COMMIT");
    return found;
}

void engineSeek(benchmark::State &state, int n, const Config &c) {
    const Data &d = Data::get(n);
    const std::vector<int> ids = randomIds(seekCount(n), n, 17);
    Cursor cur;
    cur.open(d.yearPath(c), cursorOptions(c));
    cur.setOrder("PUPIL_ID");
    long found = seekPupils(cur, ids);  // untimed: what an open table's caches hold after use
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        found = seekPupils(cur, ids);
        benchmark::DoNotOptimize(found);
    }
    meter.stop(state.iterations());
    meter.report(state);
    if (found != static_cast<long>(ids.size())) state.SkipWithError("a seek missed");
    state.SetLabel(openLabel(c));
    perRow(state, static_cast<double>(ids.size()));
}

// The first seeks after an open, as a lookup that opens the table for its work makes them.
void engineSeekAfterOpen(benchmark::State &state, int n, const Config &c) {
    const Data &d = Data::get(n);
    const std::vector<int> ids = randomIds(std::min(n, kSeeksAfterOpen), n, 19);
    long found = 0;
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        Cursor cur;
        cur.open(d.yearPath(c), cursorOptions(c));
        cur.setOrder("PUPIL_ID");
        found = seekPupils(cur, ids);
        benchmark::DoNotOptimize(found);
    }
    meter.stop(state.iterations());
    meter.report(state);
    if (found != static_cast<long>(ids.size())) state.SkipWithError("a seek missed");
    state.SetLabel(openLabel(c));
    perRow(state, static_cast<double>(ids.size()));
}

void sqliteSeek(benchmark::State &state, int n) {
    const Data &d = Data::get(n);
    const std::vector<int> ids = randomIds(seekCount(n), n, 17);
    Sqlite s(d.sqlitePath());
    expertSetUp(s);
    sqlite3_stmt *q = s.prepare("SELECT SURNAME FROM year WHERE PUPIL_ID = ?");
    long found = sqliteSeekPupils(s, q, ids);  // untimed, as on the engine's side
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        found = sqliteSeekPupils(s, q, ids);
        benchmark::DoNotOptimize(found);
    }
    meter.stop(state.iterations());
    meter.report(state);
    sqlite3_finalize(q);
    if (found != static_cast<long>(ids.size())) state.SkipWithError("a query missed");
    state.SetLabel(kSqliteSetUp + ", INTEGER PRIMARY KEY");
    perRow(state, static_cast<double>(ids.size()));
}

void sqliteSeekAfterOpen(benchmark::State &state, int n) {
    const Data &d = Data::get(n);
    const std::vector<int> ids = randomIds(std::min(n, kSeeksAfterOpen), n, 19);
    long found = 0;
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        Sqlite s(d.sqlitePath());
        expertSetUp(s);
        sqlite3_stmt *q = s.prepare("SELECT SURNAME FROM year WHERE PUPIL_ID = ?");
        found = sqliteSeekPupils(s, q, ids);
        sqlite3_finalize(q);
        benchmark::DoNotOptimize(found);
    }
    meter.stop(state.iterations());
    meter.report(state);
    if (found != static_cast<long>(ids.size())) state.SkipWithError("a query missed");
    state.SetLabel(kSqliteSetUp + ", INTEGER PRIMARY KEY");
    perRow(state, static_cast<double>(ids.size()));
}

// The first seeks after the program's first open of a table: each iteration opens one of four
// copies of it in turn, so that no mapping the engine might keep after a close helps and
// every open starts with none of its pages touched (as SQLite's connection starts with an
// empty cache and a fresh mapping of its copy).
constexpr int kFirstOpenCopies = 4;

std::vector<std::string> copiesOf(const std::vector<std::string> &files, const std::string &name) {
    std::vector<std::string> firsts;
    for (int k = 0; k < kFirstOpenCopies; ++k) {
        const std::filesystem::path folder = std::filesystem::path(files.front()).parent_path() / (name + std::to_string(k));
        std::filesystem::create_directories(folder);
        for (const std::string &f : files)
            std::filesystem::copy_file(f, folder / std::filesystem::path(f).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        firsts.push_back((folder / std::filesystem::path(files.front()).filename()).string());
    }
    return firsts;
}

void removeCopies(const std::vector<std::string> &firsts) {
    for (const std::string &f : firsts) std::filesystem::remove_all(std::filesystem::path(f).parent_path());
}

void engineSeekAfterFirstOpen(benchmark::State &state, int n, const Config &c) {
    const Data &d = Data::get(n);
    const std::vector<int> ids = randomIds(std::min(n, kSeeksAfterOpen), n, 19);
    std::filesystem::path index(d.yearPath(c));
    const std::vector<std::string> copies =
        copiesOf({d.yearPath(c), index.replace_extension(".NSX").string()}, c.encrypted ? "firstE" : "first");
    long found = 0;
    std::size_t next = 0;
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        Cursor cur;
        cur.open(copies[next++ % copies.size()], cursorOptions(c));
        cur.setOrder("PUPIL_ID");
        found = seekPupils(cur, ids);
        benchmark::DoNotOptimize(found);
    }
    meter.stop(state.iterations());
    meter.report(state);
    removeCopies(copies);
    if (found != static_cast<long>(ids.size())) state.SkipWithError("a seek missed");
    state.SetLabel(openLabel(c));
    perRow(state, static_cast<double>(ids.size()));
}

void sqliteSeekAfterFirstOpen(benchmark::State &state, int n) {
    const Data &d = Data::get(n);
    const std::vector<int> ids = randomIds(std::min(n, kSeeksAfterOpen), n, 19);
    { Sqlite settle(d.sqlitePath()); }  // an open leaves the log's changes in the main file, to be copied
    const std::vector<std::string> copies = copiesOf({d.sqlitePath()}, "firstS");
    long found = 0;
    std::size_t next = 0;
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        Sqlite s(copies[next++ % copies.size()]);
        expertSetUp(s);
        sqlite3_stmt *q = s.prepare("SELECT SURNAME FROM year WHERE PUPIL_ID = ?");
        found = sqliteSeekPupils(s, q, ids);
        sqlite3_finalize(q);
        benchmark::DoNotOptimize(found);
    }
    meter.stop(state.iterations());
    meter.report(state);
    removeCopies(copies);
    if (found != static_cast<long>(ids.size())) state.SkipWithError("a query missed");
    state.SetLabel(kSqliteSetUp + ", INTEGER PRIMARY KEY");
    perRow(state, static_cast<double>(ids.size()));
}

// ---- one pupil's History rows in key order, for many pupils

void engineWalk(benchmark::State &state, int n, const Config &c) {
    const Data &d = Data::get(n);
    const std::vector<int> pupils = randomIds(kWalks, d.pupilsWithHistory(), 23);
    Cursor cur;
    cur.open(d.historyPath(c), cursorOptions(c));
    cur.setOrder("PUPSUBDATM");
    auto walk = [&](long &rows, long &sum) {
        rows = sum = 0;
        for (int p : pupils) {
            const std::string key = tarlo::core::pupilKey(p);
            cur.setScope(key, key);
            for (bool on = !cur.isEmpty(); on; on = cur.next()) {
                sum += static_cast<long>(cur.field("NEW_VALUE").asNumber());
                ++rows;
            }
        }
    };
    long rows = 0, sum = 0;
    walk(rows, sum);  // untimed: what an open table's caches hold after use
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        walk(rows, sum);
        benchmark::DoNotOptimize(sum);
    }
    meter.stop(state.iterations());
    meter.report(state);
    if (rows != long{kWalks} * kRowsPerPupil) state.SkipWithError("a walk missed rows");
    state.SetLabel(openLabel(c));
    perRow(state, static_cast<double>(rows));
}

void sqliteWalk(benchmark::State &state, int n) {
    const Data &d = Data::get(n);
    const std::vector<int> pupils = randomIds(kWalks, d.pupilsWithHistory(), 23);
    Sqlite s(d.sqlitePath());
    expertSetUp(s);
    sqlite3_stmt *q = s.prepare("SELECT NEW_VALUE FROM history WHERE PUPIL_ID = ?"
                                " ORDER BY PUPIL_ID, SUBJECT, TIMESTAMP DESC, METHOD_ID");
    auto walk = [&](long &rows, long &sum) {
        rows = sum = 0;
        s.exec("BEGIN");
        for (int p : pupils) {
            sqlite3_reset(q);
            sqlite3_bind_int(q, 1, p);
            while (sqlite3_step(q) == SQLITE_ROW) {
                sum += sqlite3_column_int(q, 0);
                ++rows;
            }
        }
        s.exec("COMMIT");
    };
    long rows = 0, sum = 0;
    walk(rows, sum);  // untimed, as on the engine's side
    tarlo::bench::WorkMeter meter;
    meter.start();
    for (auto _ : state) {
        walk(rows, sum);
        benchmark::DoNotOptimize(sum);
    }
    meter.stop(state.iterations());
    meter.report(state);
    sqlite3_finalize(q);
    if (rows != long{kWalks} * kRowsPerPupil) state.SkipWithError("a query missed rows");
    state.SetLabel(kSqliteSetUp + ", covering index");
    perRow(state, static_cast<double>(rows));
}

using EngineBench = void (*)(benchmark::State &, int, const Config &);
using SqliteBench = void (*)(benchmark::State &, int);

// `alsoExclusive`: the product's table held exclusively as well.
void add(const std::string &work, int n, EngineBench engine, SqliteBench sqlite, bool heavy,
         bool alsoExclusive = false) {
    const std::string prefix = work + "/" + std::to_string(n) + "/";
    auto set = [heavy](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
        if (heavy) b->Iterations(1);
    };
    std::vector<const Config *> configs{&kPlain, &kProduct};
    if (alsoExclusive) configs.push_back(&kExclusive);
    for (const Config *c : configs)
        set(benchmark::RegisterBenchmark((prefix + c->name).c_str(),
                                         [engine, n, c](benchmark::State &s) { engine(s, n, *c); }));
    set(benchmark::RegisterBenchmark((prefix + "SQLite").c_str(), [sqlite, n](benchmark::State &s) { sqlite(s, n); }));
}

}  // namespace

namespace tarlo::bench {

void registerEngineBenchmarks(bool withMillion) {
    std::vector<int> sizes{10000, 100000};
    if (withMillion) sizes.push_back(1000000);
    for (int n : sizes) {
        add("append", n, engineAppend, sqliteAppend, true);
        add("scan", n, engineScan, sqliteScan, false);
        add("build3tags", n, engineBuild, sqliteBuild, true);
        add("seek", n, engineSeek, sqliteSeek, n >= 1000000, true);
        add("seekopen", n, engineSeekAfterOpen, sqliteSeekAfterOpen, n >= 1000000, true);
        add("seekfirstopen", n, engineSeekAfterFirstOpen, sqliteSeekAfterFirstOpen, n >= 1000000);
        add("walk", n, engineWalk, sqliteWalk, n >= 1000000);
    }
}

}  // namespace tarlo::bench
