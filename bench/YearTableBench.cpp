// Appending 100,000 year-table records and scanning them with a filter: the engine against
// SQLite doing the same work in one transaction with the same fields.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "BenchSqlite.h"
#include "BenchSupport.h"
#include "core/dbf/expr/Expression.h"
#include "core/dbf/store/Table.h"
#include "tests/core/dbf/support/Layouts.h"

using namespace tarlo::dbf;

namespace {

// Both engines load this many rows and the items-per-second figures are based on it. The
// registered names at the end spell the number out as text, so the two must change together.
constexpr int kRows = 100000;
// SQLite_ScanWithFilter repeats this condition in SQL. Change one without the other and the two
// "matched" counters no longer describe the same selection.
const char *kFilter = ".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)";

// The leading fields go in by fixed index, the 26 results in a run starting at firstResult, and
// the last four by name. makeSqliteTable binds the same values, so a field added here needs its
// twin there.
void fillRecord(store::Record &rec, const tarlo::bench::YearRow &r, int firstResult)
{
    // One record object serves all the rows, so values of the previous row must go first.
    rec.clear();
    rec.setValue(0, Value::logical(r.onRoll));
    rec.setValue(1, Value::logical(r.selected));
    rec.setValue(2, Value::logical(r.toPrint));
    rec.setValue(3, Value::number(r.yearGroup));
    rec.setValue(5, Value::text(r.school));
    rec.setValue(6, Value::text(r.cls));
    for (int i = 0; i < 26; ++i)
        rec.setValue(firstResult + i, Value::number(r.results[i]));
    rec.setValue("TGT1_VERFD", Value::logical(r.tgt1Verified));
    rec.setValue("SURNAME", Value::text(r.surname));
    rec.setValue("FORENAME", Value::text(r.forename));
    rec.setValue("PUPIL_ID", Value::number(r.pupilId));
}

// Hands back the table still open, so the append benchmark closes it itself and the scan benchmark
// can read it straight away.
store::Table makeEngineTable(const std::string &path)
{
    store::OpenOptions opts;
    opts.mode = store::OpenMode::Exclusive;
    store::Table t = store::Table::create(path, tarlo::dbf::test::yearTableFields(), opts);
    // The whole load is one bulk operation, the counterpart of BEGIN and COMMIT on the SQLite
    // side.
    t.beginBulk();
    store::Record rec = t.newRecord();
    // Looked up once, outside the loop, so the name search is not repeated for each row.
    int firstResult = t.schema()->requireIndex("READING");
    for (const auto &row : tarlo::bench::yearRows(kRows)) {
        fillRecord(rec, row, firstResult);
        t.append(rec);
    }
    t.commitBulk();
    t.flush();
    return t;
}

using tarlo::bench::Sqlite;

std::string sqliteType(FieldType t)
{
    switch (t) {
    case FieldType::Character: return "TEXT";
    // INTEGER is only an affinity in SQLite: a value with a fraction would still be stored as a
    // real.
    case FieldType::Numeric: return "INTEGER";
    case FieldType::Float: return "REAL";
    case FieldType::Logical: return "INTEGER";
    case FieldType::Date: return "TEXT";
    }
    // Reached only by a value outside the listed types. With no default label, compilers can warn
    // when a new field type is not handled above.
    return "TEXT";
}

void makeSqliteTable(Sqlite &s)
{
    auto fields = tarlo::dbf::test::yearTableFields();
    std::string create = "CREATE TABLE year (", insert = "INSERT INTO year VALUES (";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The comma goes before each column but the first, and the names are quoted so that one
        // that is an SQL keyword still works.
        create += (i ? ",\"" : "\"") + fields[i].name + "\" " + sqliteType(fields[i].type);
        // One placeholder for each field in layout order, so field index i is bound as parameter i
        // + 1.
        insert += i ? ",?" : "?";
    }
    s.exec(create + ")");
    insert += ")";
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(s.db, insert.c_str(), -1, &stmt, nullptr);
    // Without an explicit transaction SQLite would commit each insert separately, and the timing
    // would mostly measure commits.
    s.exec("BEGIN");
    for (const auto &r : tarlo::bench::yearRows(kRows)) {
        // A statement that has been stepped must be reset before it takes new values. Clearing the
        // bindings then makes each parameter not bound below NULL.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_bind_int(stmt, 1, r.onRoll);
        sqlite3_bind_int(stmt, 2, r.selected);
        sqlite3_bind_int(stmt, 3, r.toPrint);
        sqlite3_bind_int(stmt, 4, r.yearGroup);
        sqlite3_bind_text(stmt, 6, r.school.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 7, r.cls.c_str(), -1, SQLITE_TRANSIENT);
        // Parameters 19 to 44, which are field indexes 18 to 43. The start is fixed here, while
        // the engine side finds it from READING, so a changed layout has to be followed by hand.
        for (int k = 0; k < 26; ++k)
            sqlite3_bind_int(stmt, 19 + k, r.results[k]);
        // Parameters 97 and 99 to 101 are fixed positions too, for the fields that fillRecord sets
        // by name.
        sqlite3_bind_int(stmt, 97, r.tgt1Verified);
        sqlite3_bind_text(stmt, 99, r.surname.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 100, r.forename.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 101, r.pupilId);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error("sqlite insert");
    }
    s.exec("COMMIT");
    sqlite3_finalize(stmt);
}

// Lets the expression compiler turn field names into indexes and types. It keeps a reference, so
// the schema must outlive the resolver.
class SchemaResolver : public expr::FieldResolver {
public:
    explicit SchemaResolver(const store::Schema &s) : schema_(s) {}
    std::optional<expr::FieldInfo> field(std::string_view name) const override
    {
        int i = schema_.indexOf(name);
        if (i < 0)
            return std::nullopt;
        const auto &f = schema_.field(i);
        return expr::FieldInfo{i, f.type, f.width, f.decimals};
    }

private:
    const store::Schema &schema_;
};

// Shows the filter one record at a time. The scan loop must set rec before each test, as
// fieldValue follows the pointer unchecked.
class RecordView : public expr::RecordAccess {
public:
    const store::Record *rec = nullptr;
    Value fieldValue(int index) const override { return rec->value(index); }
    // The filter here uses fields only, so no tag key has to be supplied.
    std::string tagKey(std::string_view) const override { return {}; }
};

// Creating the table, making the rows and closing are all inside the timed loop, as on the SQLite
// side. The directory is declared before the table and so is destroyed after it.
void Engine_AppendYearTable(benchmark::State &state)
{
    for (auto _ : state) {
        tarlo::bench::ScratchDir dir;
        store::Table t = makeEngineTable(dir.file("2011.DBF"));
        t.close();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void SQLite_AppendYearTable(benchmark::State &state)
{
    for (auto _ : state) {
        tarlo::bench::ScratchDir dir;
        Sqlite s(dir.file("year.sqlite"));
        makeSqliteTable(s);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Engine_ScanWithFilter(benchmark::State &state)
{
    tarlo::bench::ScratchDir dir;
    // Built before the loop, so neither the load nor compiling the filter counts in the scan time.
    store::Table t = makeEngineTable(dir.file("2011.DBF"));
    SchemaResolver resolver(*t.schema());
    expr::Expression filter = expr::Expression::compile(kFilter, resolver);
    RecordView view;
    long matched = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter shows the matches of one scan and not the sum over
        // the iterations.
        matched = 0;
        store::Scanner scan(t);
        while (scan.next()) {
            view.rec = &scan.record();
            matched += filter.test(view);
        }
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = static_cast<double>(matched);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void SQLite_ScanWithFilter(benchmark::State &state)
{
    tarlo::bench::ScratchDir dir;
    Sqlite s(dir.file("year.sqlite"));
    makeSqliteTable(s);
    sqlite3_stmt *stmt = nullptr;
    // NOT binds tighter than AND, so this reads as (NOT TGT1_VERFD) AND (...), like kFilter.
    sqlite3_prepare_v2(s.db, "SELECT COUNT(*) FROM year WHERE NOT TGT1_VERFD AND (ON_ROLL AND SELECTED)", -1, &stmt,
                       nullptr);
    long matched = 0;
    for (auto _ : state) {
        // The previous step stopped on the single COUNT(*) row; the reset makes the next step run
        // the query again from the start.
        sqlite3_reset(stmt);
        sqlite3_step(stmt);
        matched = sqlite3_column_int64(stmt, 0);
        benchmark::DoNotOptimize(matched);
    }
    sqlite3_finalize(stmt);
    state.counters["matched"] = static_cast<double>(matched);
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(Engine_AppendYearTable)->Name("Engine/append 100000 year-table records")->Unit(benchmark::kMillisecond);
BENCHMARK(SQLite_AppendYearTable)->Name("SQLite/append 100000 year-table records")->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_ScanWithFilter)->Name("Engine/scan 100000 records with a filter")->Unit(benchmark::kMillisecond);
BENCHMARK(SQLite_ScanWithFilter)->Name("SQLite/scan 100000 records with a filter")->Unit(benchmark::kMillisecond);
