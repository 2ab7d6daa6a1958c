// An exclusive open of an encrypted table keeps the records it has read decrypted, in a cache
// that grows as reads come back to blocks: every read returns the record as it now is, in any
// order, after posts, deletions, appends and a pack made through the same cursor.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf::read_cache {
namespace {

using test::TempDir;

const char *const kPassword = "k#r#vbo";

struct Row {
    double id;
    std::string surname;
    bool deleted = false;
};

std::string surnameOf(std::uint32_t n) { return "Pupil" + std::to_string(n * 7919 % 100003); }

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

void expectRow(Cursor &c, const std::vector<Row> &model, std::uint32_t recno, const char *how) {
    ASSERT_EQ(c.recno(), recno) << how;
    const Row &r = model[recno - 1];
    ASSERT_EQ(c.field("PUPIL_ID").asNumber(), r.id) << how << " record " << recno;
    ASSERT_EQ(trimmed(c.field("SURNAME").asText()), r.surname) << how << " record " << recno;
    ASSERT_EQ(c.isDeleted(), r.deleted) << how << " record " << recno;
}

TEST(CursorReadCache, EveryReadIsTheRecordAsItNowIs) {
    // 300 records: fewer blocks than the cache starts with; 14,000 year records: a cache that
    // grows several times over while it holds blocks.
    for (std::uint32_t count : {300u, 14000u}) {
        SCOPED_TRACE(count);
        TempDir dir;
        const std::string path = dir.file("2011.DBF");
        Cursor::create(path, test::yearTableFields(), test::yearTags(), kPassword);
        std::vector<Row> model;
        Cursor c;
        c.open(path, {.mode = OpenMode::Exclusive, .password = kPassword});
        {
            BulkWrite bulk(c);
            for (std::uint32_t n = 1; n <= count; ++n) {
                c.append();
                test::setPupil(c, {double(n), "9991001", surnameOf(n), "Ann", "4B", 5, true, "999", "SLD"});
                c.post();
                model.push_back({double(n), surnameOf(n)});
            }
            bulk.commit();
        }
        c.setShowDeleted(true);
        std::mt19937 rng(count);
        auto anyRecno = [&] { return static_cast<std::uint32_t>(1 + rng() % model.size()); };
        auto readAround = [&](std::uint32_t recno, const char *how) {
            for (std::uint32_t n : {recno > 1 ? recno - 1 : recno, recno, recno < model.size() ? recno + 1 : recno}) {
                c.goTo(n);
                expectRow(c, model, n, how);
            }
        };
        for (int round = 0; round < 4; ++round) {
            // Reads in record order, backwards, at random and by key.
            for (std::uint32_t n = 1; n <= model.size(); n += 1 + rng() % 3) {
                c.goTo(n);
                expectRow(c, model, n, "forward");
            }
            for (std::uint32_t n = static_cast<std::uint32_t>(model.size()); n >= 1; n -= std::min<std::uint32_t>(n, 1 + rng() % 5)) {
                c.goTo(n);
                expectRow(c, model, n, "backward");
                if (n == 1) break;
            }
            c.setOrder("PUPIL_ID");
            for (int i = 0; i < 500; ++i) {
                const std::uint32_t recno = anyRecno();
                ASSERT_TRUE(c.seek(test::pupilKey(model[recno - 1].id)));
                expectRow(c, model, recno, "seek");
            }
            c.setOrder("");
            // Changes through the cursor, each read back with its neighbours in the same block.
            for (int i = 0; i < 60; ++i) {
                const std::uint32_t recno = anyRecno();
                c.goTo(recno);
                switch (rng() % 3) {
                case 0:
                    c.edit();
                    model[recno - 1].surname = "Changed" + std::to_string(round * 100 + i);
                    c.setField("SURNAME", Value::text(model[recno - 1].surname));
                    c.post();
                    readAround(recno, "after a post");
                    break;
                case 1:
                    if (!model[recno - 1].deleted) {
                        c.deleteRecord();
                        model[recno - 1].deleted = true;
                    } else {
                        c.recall();
                        model[recno - 1].deleted = false;
                    }
                    readAround(recno, "after a deletion or recall");
                    break;
                default: {
                    c.append();
                    const auto n = static_cast<std::uint32_t>(model.size() + 1);
                    test::setPupil(c, {double(100000 + n), "9991002", surnameOf(n), "Bo", "3A", 4, false, "998", ""});
                    c.post();
                    model.push_back({double(100000 + n), surnameOf(n)});
                    readAround(n, "after an append");
                }
                }
            }
            if (round == 2) {
                c.pack();
                std::erase_if(model, [](const Row &r) { return r.deleted; });
                ASSERT_EQ(c.recordCount(), model.size());
            }
        }
    }
}

}  // namespace
}  // namespace tarlo::dbf::read_cache
