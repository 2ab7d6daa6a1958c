#pragma once
// Tables of the catalogue for cursor tests: a year table with its tags and a few pupils whose
// orders are worked out by hand.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::test {

// STR(id,8,0), the leading part of the pupil keys of these tables.
inline std::string pupilKey(double id) { return store::formatNumber(id, 8, 0); }

inline std::vector<TagDef> yearTags() {
    return {
        {"SCHOOL_NUM", "SCHOOL_NUM"},
        {"CLASS", "CLASS"},
        {"LEARN_DIFF", "LEARN_DIFF"},
        {"YEAR_GRP", "STR(YEAR_GRP,2,0)"},
        {"PUPIL_ID", "STR(PUPIL_ID,8,0)"},
        {"SCHNAMEPUP", "SCHOOL_NUM+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", "", true},
        {"SELECTED", "IF(SELECTED,\"A\",\"Z\")"},
        {"LEA_NUM", "LEA_NUM"},
    };
}

struct Pupil {
    double id;
    std::string school, surname, forename, cls;
    int yearGroup;
    bool selected;
    std::string lea, learnDiff;
};

// Record n of the year table is pupils()[n - 1].
inline std::vector<Pupil> pupils() {
    return {
        {1234, "9991001", "Smith", "Anna", "4B", 5, true, "999", "SLD"},
        {7, "9991002", "adams", "Zoe", "3A", 10, false, "998", "MLD"},
        {99, "9991001", "SMITH", "Bob", "4A", 5, true, "999", "PMLD"},
        {45678, "9991001", "Łucja", "Ewa", "4B", 12, false, "997", "SLD"},
        {12, "9991002", "Jones", "Al", "3A", 3, true, "998", ""},
        {500, "9991001", "smith", "Anna", "2C", 9, true, "999", "MLD"},
    };
}

inline void setPupil(Cursor &c, const Pupil &p) {
    c.setField("PUPIL_ID", Value::number(p.id));
    c.setField("SCHOOL_NUM", Value::text(p.school));
    c.setField("SURNAME", Value::text(p.surname));
    c.setField("FORENAME", Value::text(p.forename));
    c.setField("CLASS", Value::text(p.cls));
    c.setField("YEAR_GRP", Value::number(p.yearGroup));
    c.setField("SELECTED", Value::logical(p.selected));
    c.setField("LEA_NUM", Value::text(p.lea));
    c.setField("LEARN_DIFF", Value::text(p.learnDiff));
    c.setField("ON_ROLL", Value::logical(true));
}

inline void addPupil(Cursor &c, const Pupil &p) {
    c.append();
    setPupil(c, p);
    c.post();
}

// A year table holding pupils(), with its structural index.
inline std::string makeYearTable(const TempDir &dir, const std::string &name = "2011.DBF",
                                 const std::string &password = {}) {
    const std::string path = dir.file(name);
    Cursor::create(path, yearTableFields(), yearTags(), password);
    Cursor c;
    c.open(path, {.password = password});
    for (const Pupil &p : pupils()) addPupil(c, p);
    c.close();
    return path;
}

// A year table of pupils() open in a cursor, made afresh for each test.
class OpenYearTable : public ::testing::Test {
protected:
    void SetUp() override {
        path = makeYearTable(dir);
        c.open(path);
    }
    TempDir dir;
    std::string path;
    Cursor c;
};

// Pupils drawn from a seed, for year tables big enough for trees of several pages: surnames and
// forenames that fold together (Smith, SMITH, smith) or hold letters outside ASCII, and school
// numbers, classes and LEA numbers that repeat, so that every tag holds duplicate keys.
struct DrawnPupils {
    unsigned seed = 5;
    // Ids drawn as well (repeats among them) instead of 1..n in record order.
    bool drawnIds = false;
    // Appended in one bulk write instead of record by record.
    bool bulk = true;
};

inline void appendDrawnPupils(Cursor &c, int n, const DrawnPupils &how) {
    std::mt19937 rng(how.seed);
    const char *names[] = {"Smith", "SMITH", "smith", "Jones", "Łucja", "Nguyễn", "Adams", "Brown"};
    std::optional<BulkWrite> bulk;
    if (how.bulk) bulk.emplace(c);
    for (int i = 0; i < n; ++i) {
        c.append();
        const double id = how.drawnIds ? double(rng() % 100000) : double(i + 1);
        setPupil(c, {id, "999100" + std::to_string(rng() % 4), names[rng() % 8], names[rng() % 8],
                     std::to_string(rng() % 9) + "A", int(rng() % 14), rng() % 2 == 0,
                     "99" + std::to_string(rng() % 3), "SLD"});
        c.post();
    }
    if (bulk) bulk->commit();
}

// A year table 2011.DBF of `n` drawn pupils, with its structural index.
inline std::string makeDrawnYearTable(const TempDir &dir, int n, const DrawnPupils &how,
                                      const std::string &password = {}) {
    const std::string path = dir.file("2011.DBF");
    Cursor::create(path, yearTableFields(), yearTags(), password);
    Cursor c;
    c.open(path, {.mode = OpenMode::Exclusive, .password = password});
    appendDrawnPupils(c, n, how);
    c.close();
    return path;
}

// The record numbers a walk from first() visits.
inline std::vector<std::uint32_t> walk(Cursor &c) {
    std::vector<std::uint32_t> out;
    for (bool on = c.first(); on; on = c.next()) out.push_back(c.recno());
    return out;
}

inline std::vector<std::uint32_t> walkBack(Cursor &c) {
    std::vector<std::uint32_t> out;
    for (bool on = c.last(); on; on = c.prev()) out.push_back(c.recno());
    return out;
}

// The record numbers a walk of each tag of the year table visits, by tag; the cursor is left in
// the natural order.
inline std::map<std::string, std::vector<std::uint32_t>> allOrders(Cursor &c) {
    std::map<std::string, std::vector<std::uint32_t>> out;
    for (const TagDef &t : yearTags()) {
        c.setOrder(t.name);
        out[t.name] = walk(c);
    }
    c.setOrder("");
    return out;
}

inline std::vector<double> walkIds(Cursor &c, const std::string &field = "PUPIL_ID") {
    std::vector<double> out;
    for (bool on = c.first(); on; on = c.next()) out.push_back(c.field(field).asNumber());
    return out;
}

inline std::vector<std::uint32_t> iota(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = from; i <= to; ++i) v.push_back(i);
    return v;
}

inline std::optional<ErrorCode> codeOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e.code();
    }
    return std::nullopt;
}

inline std::string messageOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

}  // namespace tarlo::dbf::test
