// A new table's index built from the fields gathered while its records were appended: the same
// file, byte for byte, as the index a rebuild makes from the records, and sound by the engine's
// own check; a gathering that is not the whole table is never used.

#include "core/dbf/cursor/GatheredFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dbf/os/Cipher.h"
#include "core/dbf/store/Table.h"
#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::field;
using test::TempDir;

std::vector<std::uint8_t> bytesOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The year table's tags and more kinds besides: descending, unique, a for-condition that reads
// the deletion mark, dates and numbers, a case-insensitive key with letters to fold.
std::vector<TagDef> tags() {
    std::vector<TagDef> t = test::yearTags();
    t.push_back({"NEWEST", "DTOS(ASSESSED)+STR(PUPIL_ID,8,0)", "", false, false, true});
    t.push_back({"ONE_CLASS", "CLASS", "", false, true});
    t.push_back({"LIVE_READ", "STR(READING,4,0)+SURNAME", "!DELETED() .AND. READING > 3"});
    t.push_back({"NAMES", "UPPER(SURNAME)+FORENAME", "", true});
    t.push_back({"BY_HAND", "SURNAME", "", false, false, false, true});
    return t;
}

// Record n of a table of `count`: names with trailing blanks and letters to fold, classes shared
// by many (a unique tag keeps the first), every 13th record deleted, blank fields here and there.
// With `run` above 1 the school, names, LEA and date come in runs of that many records, as the
// rows a writer makes for one pupil share the pupil's.
void fill(store::Record &r, int n, int run = 1) {
    static const char *surnames[] = {"Smith", "łukasz", "O'Brien ", "Ünal", "van der Berg", "", "SMITH"};
    const int m = (n + run - 1) / run;
    r.clear();
    r.setValue("PUPIL_ID", Value::number(n * 37 % 5003));
    r.setValue("SCHOOL_NUM", Value::text("99910" + std::to_string(10 + m % 7)));
    r.setValue("SURNAME", Value::text(std::string(surnames[m % 7]) + (m % 3 ? std::to_string(m) : "")));
    r.setValue("FORENAME", Value::text(m % 5 ? "Ann" + std::string(m % 4, 'e') : ""));
    r.setValue("CLASS", Value::text("C" + std::to_string(n % 40)));
    r.setValue("YEAR_GRP", Value::number(n % 14));
    r.setValue("READING", Value::number(n % 9));
    r.setValue("SELECTED", Value::logical(n % 2 == 0));
    r.setValue("LEA_NUM", Value::text(std::to_string(990 + m % 4)));
    r.setValue("LEARN_DIFF", Value::text(n % 6 ? "SLD" : ""));
    if (m % 11) r.setValue("ASSESSED", Value::date(Date::fromYmd(2000 + m % 20, 1 + m % 12, 1 + m % 28)));
    r.setDeleted(n % 13 == 0);
}

constexpr int kRecords = 3000;  // trees several levels deep

std::string indexOf(const std::string &tablePath) { return tablePath.substr(0, tablePath.size() - 4) + ".nsx"; }

class Gathered : public ::testing::Test {
protected:
    struct Written {
        bool holding = false;
        std::uint32_t count = 0;
    };
    // Writes the records in one bulk open as a writer of a new table does, gathering the fields
    // the tags read as each is added when `gather` (all but record `skip`), then builds the index
    // at an exclusive open, from the gathering when there is one.
    Written write(const std::string &path, const std::string &password, bool gather,
                  std::size_t limit = GatheredFields::kDefaultLimit, std::uint32_t skip = 0,
                  const std::function<void(store::Table &)> &afterwards = {}) {
        store::Table t = store::Table::create(path, test::yearTableFields(),
                                              {.mode = OpenMode::Exclusive, .password = password});
        std::optional<GatheredFields> fields;
        if (gather) fields.emplace(t.schema(), tags(), limit);
        t.beginBulk();
        store::Record r = t.newRecord();
        for (int n = 1; n <= kRecords; ++n) {
            fill(r, n, run);
            t.append(r);
            if (fields && r.recno() != skip) fields->add(r);
        }
        t.commitBulk();
        if (afterwards) afterwards(t);
        t.close();
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive, .password = password, .tags = tags(),
                      .gathered = fields ? &*fields : nullptr});
        c.close();
        return fields ? Written{fields->holding(), fields->count()} : Written{};
    }

    std::vector<std::string> checked(const std::string &path, const std::string &password) {
        Cursor c;
        c.open(path, {.password = password});
        std::vector<std::string> faults = c.check();
        for (const IndexFault &f : c.verifyIndexes()) faults.push_back(f.what);
        return faults;
    }

    TempDir dir;
    int run = 1;  // records that share fields in runs of this many (see fill)
};

TEST_F(Gathered, TheIndexIsTheFileARebuildFromTheRecordsMakes) {
    struct Case {
        const char *why;
        std::string password;
        std::size_t limit;
        bool holds;
        int run = 1;
    } cases[] = {
        {"plain", "", GatheredFields::kDefaultLimit, true},
        {"encrypted", "Secret 1", GatheredFields::kDefaultLimit, true},
        {"a limit the records outgrow: nothing gathered, the records read", "", 20000, false},
        {"fields shared by runs of records", "", GatheredFields::kDefaultLimit, true, 6},
        {"fields shared by runs of records, encrypted", "Secret 1", GatheredFields::kDefaultLimit, true, 26},
        {"a limit that fits what runs of records keep", "", 110000, true, 26},
    };
    const os::Cipher::Salt salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    int i = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        run = k.run;
        // Equal salts, so that the encrypted files of both ways can be compared.
        os::Cipher::SaltOverride fixed([&] { return salt; });
        const std::string rebuilt = dir.file("Rebuilt" + std::to_string(i) + ".dbf");
        const std::string gathered = dir.file("Gathered" + std::to_string(i++) + ".dbf");
        write(rebuilt, k.password, false);
        const Written w = write(gathered, k.password, true, k.limit);
        EXPECT_EQ(w.holding, k.holds);
        EXPECT_EQ(w.count, k.holds ? std::uint32_t(kRecords) : 0u);

        const std::vector<std::uint8_t> index = bytesOf(indexOf(gathered));
        ASSERT_GT(index.size(), 100000u) << "every tag has thousands of entries";
        EXPECT_TRUE(index == bytesOf(indexOf(rebuilt)));
        EXPECT_TRUE(bytesOf(gathered) == bytesOf(rebuilt));
        EXPECT_EQ(checked(gathered, k.password), std::vector<std::string>{});
    }
}

TEST_F(Gathered, OnlyTheFieldsTheTagsReadAreKeptAndComeBackAsTheyWere) {
    const std::string path = dir.file("Year.dbf");
    write(path, "", false);
    store::Table t = store::Table::open(path);
    const store::Schema &schema = *t.schema();
    GatheredFields fields(t.schema(), tags());
    std::vector<std::string> names;
    for (int f : fields.fields()) names.push_back(schema.field(f).name);
    std::vector<std::string> read = {"SELECTED", "YEAR_GRP", "LEA_NUM", "SCHOOL_NUM", "CLASS", "LEARN_DIFF",
                                     "ASSESSED", "READING", "SURNAME", "FORENAME", "PUPIL_ID"};
    std::sort(read.begin(), read.end(), [&](const std::string &a, const std::string &b) {
        return schema.indexOf(a) < schema.indexOf(b);
    });
    EXPECT_EQ(names, read);
    for (std::uint32_t n = 1; n <= 50; ++n) fields.add(t.read(n));
    const store::Record blank = t.newRecord();
    std::uint32_t seen = 0;
    fields.forEach([&](const store::Record &r) {
        ++seen;
        EXPECT_EQ(r.recno(), seen);
        const store::Record stored = t.read(seen);
        EXPECT_EQ(r.isDeleted(), stored.isDeleted());
        for (int f = 0; f < schema.fieldCount(); ++f) {
            const bool kept = std::find(read.begin(), read.end(), schema.field(f).name) != read.end();
            EXPECT_EQ(r.stored(f), kept ? stored.stored(f) : blank.stored(f)) << schema.field(f).name << " " << seen;
        }
    });
    EXPECT_EQ(seen, 50u);
}

// Kept lengths on both sides of what one byte says (a field kept whole, blank, or the same as in
// the record before), and short values seen again later (more of them than one byte can number),
// read back exactly as they were stored.
TEST_F(Gathered, EveryKeptValueComesBackWhole) {
    using T = FieldType;
    const std::string path = dir.file("Notes.dbf");
    store::Table t = store::Table::create(path, {field("KIND", T::Character, 2), field("NOTE", T::Character, 400),
                                                 field("OTHER", T::Character, 5)},
                                          {.mode = OpenMode::Exclusive});
    const std::vector<TagDef> noteTags = {{"NOTE", "KIND+LEFT(NOTE,300)"}};
    GatheredFields fields(t.schema(), noteTags);
    struct Row {
        const char *kind;
        std::size_t length;  // of NOTE: letters then blanks
        char letter;
    } rows[] = {{"a", 0, 'x'},   {"a", 1, 'x'},   {"a", 253, 'x'}, {"a", 253, 'x'}, {"b", 254, 'y'},
                {"b", 254, 'y'}, {"b", 255, 'y'}, {"c", 300, 'z'}, {"c", 400, 'z'}, {"c", 400, 'z'},
                {"", 252, 'q'},  {"", 0, 'q'},    {"d", 400, 'w'}, {"d", 253, 'w'}};
    std::vector<std::pair<std::string, std::string>> written;  // KIND, NOTE
    for (const Row &row : rows) written.emplace_back(row.kind, std::string(row.length, row.letter));
    // Twice round 300 kinds (two letters each) with notes of 0 to 44 letters: kinds and notes
    // that come again after others.
    for (int round = 0; round < 2; ++round)
        for (int j = 0; j < 300; ++j)
            written.emplace_back(std::string{char('a' + j / 26), char('a' + j % 26)},
                                 std::string(std::size_t(j % 45), char('k' + j % 7)));
    store::Record r = t.newRecord();
    for (const auto &[kind, note] : written) {
        r.clear();
        r.setValue("KIND", Value::text(kind));
        r.setValue("NOTE", Value::text(note));
        r.setValue("OTHER", Value::text("zz"));
        t.append(r);
        fields.add(r);
    }
    ASSERT_TRUE(fields.holding());
    const store::Record blank = t.newRecord();
    std::uint32_t seen = 0;
    fields.forEach([&](const store::Record &got) {
        const auto &[kind, note] = written[seen++];
        SCOPED_TRACE("record " + std::to_string(seen));
        EXPECT_EQ(got.recno(), seen);
        EXPECT_EQ(got.stored(0), kind + std::string(2 - kind.size(), ' '));
        EXPECT_EQ(got.stored(1), note + std::string(400 - note.size(), ' '));
        EXPECT_EQ(got.stored(2), blank.stored(2)) << "a field no tag reads is not kept";
    });
    EXPECT_EQ(seen, written.size());
}

// The build takes its keys from what was gathered: a record changed in the file after it was
// added shows in a tag built so, out of step with the table, and the check finds it. (A writer
// never does this; it is how a test sees that the records were not read back.)
TEST_F(Gathered, TheKeysComeFromWhatWasGatheredNotFromTheFile) {
    const std::string path = dir.file("Year.dbf");
    write(path, "", true, GatheredFields::kDefaultLimit, 0, [](store::Table &t) {
        store::Record r = t.read(7);
        r.setValue("CLASS", Value::text("ZZ"));
        t.write(r);
    });
    const std::vector<std::string> faults = checked(path, "");
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults.front().find("Tag CLASS"), std::string::npos) << faults.front();
}

// A gathering that is not every record of the table in turn is left aside: the records are read
// and the index is sound.
TEST_F(Gathered, AGatheringThatMissedARecordIsNotUsed) {
    struct Case {
        const char *why;
        std::uint32_t skip;
        bool holds;
    } cases[] = {{"the last record missing", kRecords, true}, {"a record in the middle missing", 1200, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        const std::string path = dir.file("Year.dbf");
        const Written w = write(path, "", true, GatheredFields::kDefaultLimit, k.skip);
        EXPECT_EQ(w.holding, k.holds);
        EXPECT_EQ(checked(path, ""), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tarlo::dbf
