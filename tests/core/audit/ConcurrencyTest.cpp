// Two computers adding pupils and editing their results at the same moment, as two processes on
// one data tree: every pupil gets a number of its own and every audited edit leaves exactly one
// History row.

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/pupildata/PupilIds.h"
#include "tests/core/audit/PupilDataWorld.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core {
namespace {

constexpr int kPupilsEach = 100;
constexpr int kEditsEach = 500;

// One computer's work; the exit code says how far it got.
int addPupilsAndEdit(const std::string &app, int computer, int startSignal) {
    test::PupilDataWorld w(2011, 2011, app);
    w.ctx.computer.ComputerId = computer;
    w.ui.setAutoOk(true);
    char go = 0;
    if (read(startSignal, &go, 1) < 0) return 2;

    std::vector<int> ids;
    while (ids.size() < kPupilsEach) {
        int id = 0;
        if (AllocatePupilId(w.ctx.dmPupilData, w.ui, id))  // told to try again when the other one holds the lock
            ids.push_back(id);
    }
    TableComponent &year = w.ctx.dmPupilData.taMinus0;
    year.open();
    for (int id : ids) {
        year.append();
        year.setField("PUPIL_ID", test::num(id));
        year.post();
    }
    w.useMethod("AUD_ManualEdit");
    for (int edit = 0; edit < kEditsEach; ++edit) {
        const int id = ids[static_cast<std::size_t>(edit % kPupilsEach)];
        if (!year.seek(core::pupilKey(id)) || !w.handlers->BeginEdit(year)) return 3;
        year.setField("READING", test::num(edit / kPupilsEach + 1));
        year.post();
    }
    year.close();
    return 0;
}

TEST(Concurrency, TwoComputersAddPupilsAndAuditEditsWithoutLoss) {
    test::PupilDataWorld w;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::vector<pid_t> children;
    for (int computer : {1, 2}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeFds[1]);
            int code = 1;
            try {
                code = addPupilsAndEdit(w.app(), computer, pipeFds[0]);
            } catch (...) {
                code = 4;
            }
            _exit(code);
        }
        children.push_back(pid);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);  // both start now
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
    }

    // 200 distinct numbers after the counter's 100.
    std::set<int> ids;
    std::map<int, int> computerOf;
    const auto rows = w.history(0);
    for (const auto &row : rows) computerOf[static_cast<int>(row.pupilId)] = row.compId;
    dbf::Cursor year;
    year.open(w.ctx.dmPupilData.taMinus0.filePath(), w.options());
    for (year.first(); !year.eof(); year.next()) {
        const int id = static_cast<int>(year.field("PUPIL_ID").asNumber());
        EXPECT_TRUE(ids.insert(id).second) << "pupil " << id << " twice";
        EXPECT_EQ(year.field("READING").asNumber(), kEditsEach / kPupilsEach) << id;
    }
    year.close();
    EXPECT_EQ(ids.size(), 2u * kPupilsEach);
    EXPECT_EQ(*ids.begin(), 101);
    EXPECT_EQ(*ids.rbegin(), 100 + 2 * kPupilsEach);

    // Each pupil's five changes once each, from the computer that added the pupil.
    ASSERT_EQ(rows.size(), 2u * kEditsEach);
    std::map<int, std::set<std::pair<int, int>>> changes;
    for (const auto &row : rows) {
        const int id = static_cast<int>(row.pupilId);
        EXPECT_TRUE(changes[id].insert({row.oldValue, row.newValue}).second) << id;
        EXPECT_EQ(row.compId, computerOf[id]);
        EXPECT_EQ(row.subject, "READING");
    }
    for (int id : ids) {
        std::set<std::pair<int, int>> expected;
        for (int v = 0; v < kEditsEach / kPupilsEach; ++v) expected.insert({v, v + 1});
        EXPECT_EQ(changes[id], expected) << id;
    }
}

}  // namespace
}  // namespace tarlo::core
