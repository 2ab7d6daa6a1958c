// Random work on an indexed table, then the indexes kept up post by post are compared with a
// fresh rebuild, with a model of the records, and with tarlo-dbf check.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::pupilKey;
using test::TempDir;
using Recnos = std::vector<std::uint32_t>;

// The year table's tags and a few with the options the catalogue uses elsewhere.
std::vector<TagDef> allTags() {
    // The one list from which the table is created and its orders are walked, so a tag added here
    // is also compared. The conditions matter: LIVEPUP gains and loses entries with deletions and
    // recalls, ROLLPUP with changes of ON_ROLL.
    std::vector<TagDef> tags = test::yearTags();
    tags.push_back({"LIVEPUP", "STR(PUPIL_ID,8,0)", ".not.DELETED()"});
    tags.push_back({"NAMEDESC", "UPPER(SURNAME)+DESCEND(STR(YEAR_GRP,2,0))", "", true, false, true});
    tags.push_back({"YEARU", "STR(YEAR_GRP,2,0)", "", false, true});
    tags.push_back({"ROLLPUP", "PUPIL_ID", "ON_ROLL"});
    return tags;
}

// The model keeps one Row for each record, with record n at index n - 1.
struct Row {
    test::Pupil pupil;
    bool onRoll = true;
    bool deleted = false;
};

// Draws from small ranges on purpose: 300 identifiers, three schools and names that differ only in
// case give many equal keys, where the record number has to settle the order. A braced list is
// evaluated left to right, so the same seed gives the same pupils.
test::Pupil randomPupil(std::mt19937 &rng) {
    static const char *names[] = {"Smith", "SMITH", "smith", "Jones", "Łucja", "Nguyễn", "Adams", "O'Neill"};
    return {double(rng() % 300), "999100" + std::to_string(rng() % 3), names[rng() % 8],
            names[rng() % 8],    std::to_string(rng() % 5) + "B",      int(rng() % 15),
            rng() % 2 == 0,      "99" + std::to_string(rng() % 3),     rng() % 4 == 0 ? "" : "SLD"};
}

// Each step draws a number below 100: under 35 appends, under 75 edits, under 90 deletes and the
// rest recalls. A record already deleted may be deleted again, and a live one recalled.
void apply(Cursor &c, std::vector<Row> &model, std::mt19937 &rng, int ops) {
    c.setShowDeleted(true);
    for (int i = 0; i < ops; ++i) {
        const unsigned op = rng() % 100;
        // An empty model forces an append, which also keeps the remainder by model.size() below
        // from dividing by zero.
        if (op < 35 || model.empty()) {
            Row r{randomPupil(rng), rng() % 5 != 0};
            c.append();
            test::setPupil(c, r.pupil);
            c.setField("ON_ROLL", Value::logical(r.onRoll));
            c.post();
            model.push_back(r);
            ASSERT_EQ(c.recno(), model.size());
            continue;
        }
        const auto recno = static_cast<std::uint32_t>(1 + rng() % model.size());
        Row &r = model[recno - 1];
        c.goTo(recno);
        if (op < 75) {
            c.edit();
            const test::Pupil p = randomPupil(rng);
            // Changes one group of fields at a time, so a post often moves the keys of some tags
            // while others must stay as they are.
            switch (rng() % 4) {
            case 0: r.pupil.id = p.id; break;
            case 1:
                r.pupil.surname = p.surname;
                r.pupil.yearGroup = p.yearGroup;
                break;
            case 2:
                r.pupil.school = p.school;
                r.pupil.cls = p.cls;
                r.pupil.selected = p.selected;
                break;
            default: r.onRoll = !r.onRoll; break;
            }
            test::setPupil(c, r.pupil);
            c.setField("ON_ROLL", Value::logical(r.onRoll));
            if (rng() % 20 == 0) {
                c.cancel();
                // The model row was changed before the cancel, so it is filled again from the
                // cursor, which now shows the record without the edit.
                r = Row{test::Pupil{c.field("PUPIL_ID").asNumber(), c.field("SCHOOL_NUM").asText(),
                                    c.field("SURNAME").asText(), c.field("FORENAME").asText(),
                                    c.field("CLASS").asText(), int(c.field("YEAR_GRP").asNumber()),
                                    c.field("SELECTED").asLogical(), c.field("LEA_NUM").asText(),
                                    c.field("LEARN_DIFF").asText()},
                        c.field("ON_ROLL").asLogical(), c.isDeleted()};
            } else {
                c.post();
            }
        } else if (op < 90) {
            c.deleteRecord();
            r.deleted = true;
        } else {
            c.recall();
            r.deleted = false;
        }
    }
}

std::map<std::string, Recnos> orders(Cursor &c) {
    std::map<std::string, Recnos> out;
    c.setShowDeleted(true);
    for (const TagDef &t : allTags()) {
        c.setOrder(t.name);
        out[t.name] = test::walk(c);
    }
    // Back to record order, so the last tag walked does not stay in force for the caller.
    c.setOrder("");
    return out;
}

TEST(Property, TagsKeptUpByPostsEqualAFreshRebuild) {
    TempDir dir, copy;
    const std::string path = dir.file("2011.DBF");
    Cursor::create(path, test::yearTableFields(), allTags());
    // A fixed seed makes a failure repeatable with the same sequence of operations.
    std::mt19937 rng(20240611);
    std::vector<Row> model;
    {
        Cursor c;
        c.open(path);
        apply(c, model, rng, 7000);
    }
    {
        // The pack renumbers and the model follows; then more work in the same exclusive open,
        // where records are cached and index writes wait for the close.
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive});
        c.pack();
        // erase_if keeps the order of what remains, as the pack does. With record 2 deleted, the
        // old record 3 becomes record 2 and its row moves from index 2 to index 1.
        std::erase_if(model, [](const Row &r) { return r.deleted; });
        ASSERT_EQ(c.recordCount(), model.size());
        apply(c, model, rng, 3000);
    }
    Cursor c;
    c.open(path);

    // Every record as the model says.
    ASSERT_EQ(c.recordCount(), model.size());
    c.setShowDeleted(true);
    c.setOrder("");
    std::uint32_t n = 0;
    // With deleted records shown and no tag in force the walk goes by record number, so the n-th
    // step belongs to model[n].
    for (bool on = c.first(); on; on = c.next(), ++n) {
        const Row &r = model[n];
        ASSERT_EQ(c.field("PUPIL_ID").asNumber(), r.pupil.id) << "record " << n + 1;
        ASSERT_EQ(c.isDeleted(), r.deleted) << "record " << n + 1;
        ASSERT_EQ(c.field("ON_ROLL").asLogical(), r.onRoll) << "record " << n + 1;
    }
    // Catches a walk that ended early, which the comparisons inside the loop would not notice.
    ASSERT_EQ(n, model.size());

    // One tag worked out from the model alone: pupil key, then record number.
    std::vector<std::pair<std::string, std::uint32_t>> byPupil;
    for (std::uint32_t i = 0; i < model.size(); ++i) byPupil.emplace_back(pupilKey(model[i].pupil.id), i + 1);
    // Pairs sort by key and then by record number, so pupils with the same identifier come in
    // record order, as the index is expected to hold them.
    std::sort(byPupil.begin(), byPupil.end());
    Recnos expectedPupilOrder;
    for (const auto &e : byPupil) expectedPupilOrder.push_back(e.second);

    const std::map<std::string, Recnos> kept = orders(c);
    EXPECT_EQ(kept.at("PUPIL_ID"), expectedPupilOrder);
    EXPECT_EQ(c.check(), std::vector<std::string>{});
    c.close();

    // The rebuild works on a copy in another folder, so the index kept up by the posts is still
    // there, untouched, for the tool below. The cursor was closed first, so the copied files are
    // complete.
    for (const char *f : {"2011.DBF", "2011.NSX"}) std::filesystem::copy_file(dir.file(f), copy.file(f));
    Cursor fresh;
    fresh.open(copy.file("2011.DBF"), {.mode = OpenMode::Exclusive});
    fresh.reindex();
    const std::map<std::string, Recnos> rebuilt = orders(fresh);
    for (const auto &[tag, recnos] : kept) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(recnos, rebuilt.at(tag));
        // Two empty walks would be equal too, so each tag must also hold something.
        EXPECT_FALSE(recnos.empty());
    }

    const std::string line = std::string(TARLO_DBF_TOOL) + " check " + path + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    // WEXITSTATUS means something only after a normal exit, hence the test of WIFEXITED first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line;
}

}  // namespace
}  // namespace tarlo::dbf
