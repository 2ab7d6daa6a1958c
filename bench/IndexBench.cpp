// Index work through cursors against SQLite doing the same in one transaction: building three
// tags over 100,000 records, 100,000 random exact seeks, and a scoped walk of one pupil's 50
// History rows repeated 10,000 times. Bulk work opens tables exclusively, as the product does.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSqlite.h"
#include "BenchSupport.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/dbf/support/Layouts.h"

using namespace tarlo::dbf;

namespace {

using tarlo::bench::Sqlite;

// Times index building, exact seeks and scoped walks on dBASE-style tables, and the same work on
// SQLite. Data writes equal rows into both once, and every benchmark uses that one instance. The
// tables start without the benchmark indexes; each benchmark drops and builds what it needs, so
// the order of runs does not matter. Both sides draw their keys from the same seeds. Seeks and
// walks compare their counts with the expected ones after the loop, so a run that missed rows
// reports an error.
constexpr int kYearRows = 100000;
// 2,000 pupils with 50 rows each give 100,000 history rows, as many as the year table has.
constexpr int kPupilsWithHistory = 2000;
constexpr int kRowsPerPupil = 50;
constexpr int kSeeks = 100000;
// More walks than pupils, so pupils come up repeatedly; one pass reads 10,000 * 50 = 500,000 rows.
constexpr int kWalks = 10000;

// historyRows picks from this list with a fixed modulus of 26, so the two must change together.
const char *const kSubjects[] = {"READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE",
                                 "DATA", "SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN",
                                 "DESIGN", "GEOGRAPHY", "HISTORY", "ICT", "MFL", "MUSIC", "PE", "INTERACT",
                                 "INDEPEND", "ATTENTION", "PSHE", "RE"};

// STR pads on the left to eight characters, so text order is number order: 42 is stored as six
// spaces and "42", and sorts before 100.
const TagDef kPupilTag{"PUPIL_ID", "STR(PUPIL_ID,8,0)"};
// The pupil number at the end keeps apart pupils who share school, surname and forename.
const TagDef kNameTag{"SCHNAMEPUP", "SCHOOL_NUM+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", "", true};
// The fixed-width pupil number comes first, so one pupil's rows lie together and can be scoped by
// that prefix alone. Within a subject DESC puts the latest timestamp first.
const TagDef kHistoryTag{"PUPSUBDATM", "STR(PUPIL_ID,8,0)+SUBJECT+DESC(STR(TIMESTAMP,18,8))+STR(METHOD_ID,3,0)"};

// The fields stand in the same order as the columns of the SQLite history table, whose INSERT goes
// by position. A change here has to be made there too.
std::vector<FieldDef> historyFields()
{
    using tarlo::dbf::test::field;
    return {field("UPN", FieldType::Character, 13),    field("PUPIL_ID", FieldType::Float, 10, 0),
            field("SUBJECT", FieldType::Character, 10), field("OLD_VALUE", FieldType::Numeric, 4, 0),
            field("NEW_VALUE", FieldType::Numeric, 4, 0), field("TIMESTAMP", FieldType::Float, 18, 8),
            field("USER_ID", FieldType::Numeric, 6, 0),  field("METHOD_ID", FieldType::Numeric, 3, 0),
            field("COMP_ID", FieldType::Numeric, 6, 0)};
}

// subject points at a literal in kSubjects, which lives as long as the program; the SQLite insert
// relies on that.
struct HistoryRow {
    int pupil;
    const char *subject;
    int oldValue, newValue;
    double timestamp;
    int method;
};

// Each pupil's 50 rows, written over time in an interleaved order as audits are.
std::vector<HistoryRow> historyRows()
{
    std::vector<int> pupils;
    // Puts each pupil number in 50 times before the shuffle, so the order is mixed but each pupil
    // still has exactly 50 rows. The walks check for that number.
    for (int p = 1; p <= kPupilsWithHistory; ++p)
        pupils.insert(pupils.end(), kRowsPerPupil, p);
    // The fixed seed gives the same rows on each run of the program.
    std::mt19937 rng(5);
    std::shuffle(pupils.begin(), pupils.end(), rng);
    std::vector<HistoryRow> rows;
    rows.reserve(pupils.size());
    // Timestamps rise with the row number, from 40000 in the first row to 40099.999 in the last,
    // so file order is time order. Old and new values lie between 0 and 59, methods between 1 and
    // 12.
    for (std::size_t i = 0; i < pupils.size(); ++i)
        rows.push_back({pupils[i], kSubjects[rng() % 26], int(rng() % 60), int(rng() % 60), 40000 + i / 1000.0,
                        int(1 + rng() % 12)});
    return rows;
}


// The same tables in both engines, made once for all the benchmarks.
struct Data {
    tarlo::bench::ScratchDir dir;
    std::string year, history, sqlite;

    // Writes both engine tables and then the SQLite file from the same rows. No tags are given
    // here, so only records are written and the index work is left to the benchmarks.
    Data()
    {
        year = dir.file("2011.DBF");
        history = dir.file("History_2011.dbf");
        sqlite = dir.file("tarlo.sqlite");
        const auto yearFields = tarlo::dbf::test::yearTableFields();
        const std::vector<HistoryRow> rows = historyRows();
        {
            Cursor::create(year, yearFields);
            store::Table t = store::Table::open(year, {.mode = OpenMode::Exclusive});
            t.beginBulk();
            // One record serves all rows; clear takes out the previous row's values before the
            // next are set.
            store::Record rec = t.newRecord();
            // Looked up once. The 26 results are then set by counting on from here, so they must
            // be adjacent columns beginning with READING.
            const int firstResult = t.schema()->requireIndex("READING");
            for (int i = 0; i < kYearRows; ++i) {
                const auto r = tarlo::bench::YearRow::make(i);
                rec.clear();
                // Set by position in the field list. The SQLite parameters below are the same
                // positions plus one, as they count from 1: field 3 here is parameter 4 there.
                rec.setValue(0, Value::logical(r.onRoll));
                rec.setValue(1, Value::logical(r.selected));
                rec.setValue(3, Value::number(r.yearGroup));
                rec.setValue(5, Value::text(r.school));
                rec.setValue(6, Value::text(r.cls));
                for (int k = 0; k < 26; ++k)
                    rec.setValue(firstResult + k, Value::number(r.results[k]));
                rec.setValue("SURNAME", Value::text(r.surname));
                rec.setValue("FORENAME", Value::text(r.forename));
                rec.setValue("PUPIL_ID", Value::number(r.pupilId));
                t.append(rec);
            }
            // Closed before the table is opened again to build its indexes.
            t.close();
        }
        {
            Cursor::create(history, historyFields());
            store::Table t = store::Table::open(history, {.mode = OpenMode::Exclusive});
            t.beginBulk();
            store::Record rec = t.newRecord();
            for (const HistoryRow &h : rows) {
                rec.clear();
                rec.setValue("PUPIL_ID", Value::number(h.pupil));
                rec.setValue("SUBJECT", Value::text(h.subject));
                rec.setValue("OLD_VALUE", Value::number(h.oldValue));
                rec.setValue("NEW_VALUE", Value::number(h.newValue));
                rec.setValue("TIMESTAMP", Value::number(h.timestamp));
                // USER_ID 3 and COMP_ID 1 are the same in every row, and the SQLite INSERT has
                // them as literals.
                rec.setValue("USER_ID", Value::number(3));
                rec.setValue("METHOD_ID", Value::number(h.method));
                rec.setValue("COMP_ID", Value::number(1));
                t.append(rec);
            }
            t.close();
        }
        Sqlite s(sqlite);
        // Builds the CREATE and INSERT texts side by side, one column and one question mark for
        // each field, so the two always agree in number. The closing brackets are added where the
        // texts are used.
        std::string create = "CREATE TABLE year (", insert = "INSERT INTO year VALUES (";
        for (std::size_t i = 0; i < yearFields.size(); ++i) {
            const FieldType ft = yearFields[i].type;
            // Text and dates become TEXT and floats REAL; the remaining types, logical values
            // among them, become INTEGER.
            create += (i ? ",\"" : "\"") + yearFields[i].name + "\"" +
                      (ft == FieldType::Character || ft == FieldType::Date ? " TEXT"
                       : ft == FieldType::Float                            ? " REAL"
                                                                           : " INTEGER");
            insert += i ? ",?" : "?";
        }
        s.exec(create + ")");
        s.exec("CREATE TABLE history (UPN TEXT, PUPIL_ID REAL, SUBJECT TEXT, OLD_VALUE INTEGER, NEW_VALUE INTEGER,"
               " TIMESTAMP REAL, USER_ID INTEGER, METHOD_ID INTEGER, COMP_ID INTEGER)");
        // One transaction for all the inserts. Without it SQLite would commit each row by itself,
        // which is far slower.
        s.exec("BEGIN");
        sqlite3_stmt *y = s.prepare(insert + ")");
        for (int i = 0; i < kYearRows; ++i) {
            const auto r = tarlo::bench::YearRow::make(i);
            sqlite3_reset(y);
            // sqlite3_reset keeps the old bindings; clearing them makes every column that is not
            // bound below NULL.
            sqlite3_clear_bindings(y);
            sqlite3_bind_int(y, 1, r.onRoll);
            sqlite3_bind_int(y, 2, r.selected);
            sqlite3_bind_int(y, 4, r.yearGroup);
            // SQLITE_TRANSIENT has SQLite copy the text, as the row r lasts only for this pass of
            // the loop.
            sqlite3_bind_text(y, 6, r.school.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(y, 7, r.cls.c_str(), -1, SQLITE_TRANSIENT);
            // READING is parameter 19 and the last of the 26 results is 44. These numbers, and 99
            // to 101 below, depend on the layout of the year table.
            for (int k = 0; k < 26; ++k)
                sqlite3_bind_int(y, 19 + k, r.results[k]);
            sqlite3_bind_text(y, 99, r.surname.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(y, 100, r.forename.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(y, 101, r.pupilId);
            // An insert ends with SQLITE_DONE. Anything else throws before the COMMIT, so a partly
            // filled table is never measured.
            if (sqlite3_step(y) != SQLITE_DONE)
                throw std::runtime_error("sqlite insert");
        }
        sqlite3_finalize(y);
        // UPN, USER_ID and COMP_ID are literals, so the six parameters skip them and METHOD_ID is
        // number 6. All six are bound for each row, so no clearing is needed.
        sqlite3_stmt *h = s.prepare("INSERT INTO history VALUES ('',?,?,?,?,?,3,?,1)");
        for (const HistoryRow &r : rows) {
            sqlite3_reset(h);
            sqlite3_bind_double(h, 1, r.pupil);
            // SQLITE_STATIC makes no copy; this is allowed because the subjects are literals.
            sqlite3_bind_text(h, 2, r.subject, -1, SQLITE_STATIC);
            sqlite3_bind_int(h, 3, r.oldValue);
            sqlite3_bind_int(h, 4, r.newValue);
            sqlite3_bind_double(h, 5, r.timestamp);
            sqlite3_bind_int(h, 6, r.method);
            if (sqlite3_step(h) != SQLITE_DONE)
                throw std::runtime_error("sqlite insert");
        }
        sqlite3_finalize(h);
        s.exec("COMMIT");
    }

    // Removing a file that is not there does nothing, so the first call is harmless. It also gives
    // no sign of a wrong name: on a case-sensitive file system .NSX and .nsx must be spelt as the
    // engine writes them. The tables have to be closed when this runs.
    void dropEngineIndexes() const
    {
        std::filesystem::remove(dir.file("2011.NSX"));
        std::filesystem::remove(dir.file("History_2011.nsx"));
    }

    // The tags are built by opening a table with them, so the old index files must be gone first
    // or there is nothing to build. Closing is part of the call, so a timed run includes it.
    void buildEngineIndexes() const
    {
        Cursor y;
        y.open(year, {.mode = OpenMode::Exclusive, .tags = {kPupilTag, kNameTag}});
        y.close();
        Cursor h;
        h.open(history, {.mode = OpenMode::Exclusive, .tags = {kHistoryTag}});
        h.close();
    }

    // The counterparts of the three tags, with separate key columns in place of one joined text,
    // all built in one transaction.
    static void buildSqliteIndexes(Sqlite &s)
    {
        s.exec("BEGIN");
        s.exec("CREATE INDEX year_pupil ON year(PUPIL_ID)");
        s.exec("CREATE INDEX year_name ON year(SCHOOL_NUM, upper(SURNAME), upper(FORENAME), PUPIL_ID)");
        // Has the columns and directions of the walk's ORDER BY, so SQLite can read the rows in
        // index order without sorting.
        s.exec("CREATE INDEX history_pupil ON history(PUPIL_ID, SUBJECT, TIMESTAMP DESC, METHOD_ID)");
        s.exec("COMMIT");
    }

    // IF EXISTS lets this run on a database that has no indexes yet, as on the first call.
    static void dropSqliteIndexes(Sqlite &s)
    {
        s.exec("DROP INDEX IF EXISTS year_pupil");
        s.exec("DROP INDEX IF EXISTS year_name");
        s.exec("DROP INDEX IF EXISTS history_pupil");
    }

    // Built on the first call and kept until the program ends. Each benchmark calls it before its
    // loop, so filling the tables is never timed.
    static const Data &get()
    {
        static Data data;
        return data;
    }
};

// Gives numbers from 1 to max, repeats allowed; max must be above zero. The same seed gives the
// same list, which is how both engines get the same keys in the same order.
std::vector<int> randomIds(int count, int max, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int> ids(static_cast<std::size_t>(count));
    for (int &id : ids)
        id = 1 + static_cast<int>(rng() % static_cast<unsigned>(max));
    return ids;
}

void Engine_BuildThreeTags(benchmark::State &state)
{
    const Data &d = Data::get();
    for (auto _ : state) {
        // The removal of the old indexes is kept out of the time; only the building counts.
        state.PauseTiming();
        d.dropEngineIndexes();
        state.ResumeTiming();
        d.buildEngineIndexes();
    }
    // Counts index entries: two tags over 100,000 year rows and one over 2,000 * 50 history rows
    // make 300,000 a pass.
    state.SetItemsProcessed(state.iterations() * (2 * kYearRows + kPupilsWithHistory * kRowsPerPupil));
}

void SQLite_BuildThreeTags(benchmark::State &state)
{
    const Data &d = Data::get();
    Sqlite s(d.sqlite);
    for (auto _ : state) {
        // Timing stops for the drop, as in the engine's benchmark, so both figures cover building
        // alone.
        state.PauseTiming();
        Data::dropSqliteIndexes(s);
        state.ResumeTiming();
        Data::buildSqliteIndexes(s);
    }
    state.SetItemsProcessed(state.iterations() * (2 * kYearRows + kPupilsWithHistory * kRowsPerPupil));
}

// Takes the open mode from the caller, so exclusive and shared opens run exactly the same seeks.
// The indexes are rebuilt before the cursor opens, because dropEngineIndexes needs the tables
// closed.
void seekAll(benchmark::State &state, const CursorOptions &options)
{
    const Data &d = Data::get();
    d.dropEngineIndexes();
    d.buildEngineIndexes();
    const std::vector<int> ids = randomIds(kSeeks, kYearRows, 17);
    Cursor c;
    c.open(d.year, options);
    c.setOrder("PUPIL_ID");
    long found = 0;
    for (auto _ : state) {
        // Starts again at each pass, so the check after the loop is on the last pass and not on a
        // sum over all of them.
        found = 0;
        for (int id : ids) {
            if (c.seek(pupilKey(id))) {
                // Reading the surname makes the seek fetch the record, not just find its key; an
                // empty surname would not count as found.
                found += c.field("SURNAME").asText().size() > 0;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    // The ids run from 1 to kYearRows, so each must be in the table, and any miss turns the result
    // into an error.
    if (found != kSeeks)
        state.SkipWithError("a seek missed");
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

void Engine_RandomExactSeeks(benchmark::State &state) { seekAll(state, {.mode = OpenMode::Exclusive}); }

// For information: the same seeks on a shared open, which takes the index's read lock each time.
void Engine_RandomExactSeeksShared(benchmark::State &state) { seekAll(state, {}); }

void SQLite_RandomExactSeeks(benchmark::State &state)
{
    const Data &d = Data::get();
    Sqlite s(d.sqlite);
    Data::dropSqliteIndexes(s);
    Data::buildSqliteIndexes(s);
    const std::vector<int> ids = randomIds(kSeeks, kYearRows, 17);
    sqlite3_stmt *q = s.prepare("SELECT SURNAME FROM year WHERE PUPIL_ID = ?");
    long found = 0;
    for (auto _ : state) {
        found = 0;
        // One read transaction for each pass, so SQLite does not start and end one for each of the
        // 100,000 queries.
        s.exec("BEGIN");
        for (int id : ids) {
            // A statement that has been stepped must be reset before it can take a new value.
            sqlite3_reset(q);
            sqlite3_bind_double(q, 1, id);
            // One step is enough, as one row is expected for each pupil. Reading the column's
            // length matches the surname check on the engine's side.
            if (sqlite3_step(q) == SQLITE_ROW)
                found += sqlite3_column_bytes(q, 0) > 0;
        }
        s.exec("COMMIT");
        benchmark::DoNotOptimize(found);
    }
    sqlite3_finalize(q);
    if (found != kSeeks)
        state.SkipWithError("a query missed");
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

// Walks each drawn pupil's history through a scope and adds up NEW_VALUE, which makes every record
// be read. The caller picks the open mode, as in seekAll.
void walkAll(benchmark::State &state, const CursorOptions &options)
{
    const Data &d = Data::get();
    d.dropEngineIndexes();
    d.buildEngineIndexes();
    const std::vector<int> pupils = randomIds(kWalks, kPupilsWithHistory, 23);
    Cursor c;
    c.open(d.history, options);
    c.setOrder("PUPSUBDATM");
    long rows = 0, sum = 0;
    for (auto _ : state) {
        rows = sum = 0;
        for (int p : pupils) {
            const std::string key = pupilKey(p);
            // The same key at both ends limits the walk to entries that begin with this pupil's
            // eight characters, whatever subject, time and method follow.
            c.setScope(key, key);
            // The scope leaves the cursor on its first row, so the loop tests for an empty scope
            // before reading and moves on only afterwards.
            for (bool on = !c.isEmpty(); on; on = c.next()) {
                sum += static_cast<long>(c.field("NEW_VALUE").asNumber());
                ++rows;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // Expects 10,000 * 50 = 500,000 rows from the last pass; a scope that is too narrow or too
    // wide shows up here.
    if (rows != long{kWalks} * kRowsPerPupil)
        state.SkipWithError("a walk missed rows");
    state.SetItemsProcessed(state.iterations() * rows);
}

void Engine_ScopedHistoryWalk(benchmark::State &state) { walkAll(state, {.mode = OpenMode::Exclusive}); }

void Engine_ScopedHistoryWalkShared(benchmark::State &state) { walkAll(state, {}); }

void SQLite_ScopedHistoryWalk(benchmark::State &state)
{
    const Data &d = Data::get();
    Sqlite s(d.sqlite);
    Data::dropSqliteIndexes(s);
    Data::buildSqliteIndexes(s);
    const std::vector<int> pupils = randomIds(kWalks, kPupilsWithHistory, 23);
    // Asks for the rows in the order in which the engine's tag gives them, so both sides do the
    // same walk.
    sqlite3_stmt *q = s.prepare("SELECT NEW_VALUE FROM history WHERE PUPIL_ID = ?"
                                " ORDER BY PUPIL_ID, SUBJECT, TIMESTAMP DESC, METHOD_ID");
    long rows = 0, sum = 0;
    for (auto _ : state) {
        rows = sum = 0;
        s.exec("BEGIN");
        for (int p : pupils) {
            sqlite3_reset(q);
            sqlite3_bind_double(q, 1, p);
            // Ends at the first result that is not a row, an error included; the row count after
            // the loop then shows that rows are missing.
            while (sqlite3_step(q) == SQLITE_ROW) {
                sum += sqlite3_column_int(q, 0);
                ++rows;
            }
        }
        s.exec("COMMIT");
        benchmark::DoNotOptimize(sum);
    }
    // The statement is finalised while the connection is still open, before s is destroyed.
    sqlite3_finalize(q);
    if (rows != long{kWalks} * kRowsPerPupil)
        state.SkipWithError("a query missed rows");
    state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace

// The two builds have three passes fixed; the seeks and walks below leave the number of passes to
// the library.
BENCHMARK(Engine_BuildThreeTags)->Name("Engine/BuildThreeTags")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SQLite_BuildThreeTags)->Name("SQLite/BuildThreeTags")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Engine_RandomExactSeeks)->Name("Engine/RandomExactSeeks")->Unit(benchmark::kMillisecond);
BENCHMARK(SQLite_RandomExactSeeks)->Name("SQLite/RandomExactSeeks")->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_RandomExactSeeksShared)->Name("Engine/RandomExactSeeks (shared open)")->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_ScopedHistoryWalk)->Name("Engine/ScopedHistoryWalk")->Unit(benchmark::kMillisecond);
BENCHMARK(SQLite_ScopedHistoryWalk)->Name("SQLite/ScopedHistoryWalk")->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_ScopedHistoryWalkShared)->Name("Engine/ScopedHistoryWalk (shared open)")->Unit(benchmark::kMillisecond);
