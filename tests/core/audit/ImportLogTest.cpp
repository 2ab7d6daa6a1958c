// The import log: rows as imports log them, the search for an earlier import of a year and kind,
// the overwrite confirmation, the choice of a single year and the path shown in a label.

#include <sys/wait.h>
#include <unistd.h>

#include <locale>

#include <gtest/gtest.h>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"
#include "tests/core/audit/PupilDataWorld.h"

namespace tarlo::core {
namespace {

using test::num;
using test::txt;

// Every test gets a new world, and so an empty import log. results() builds a record and log()
// writes it with a later time than the one before, so the newest row is also the one logged last.
class ImportLogTest : public testing::Test {
protected:
    void SetUp() override { w.useMethod("AUD_ImportExcel"); }

    // The stamp is passed on as given, so a test can choose its form. Tests change DataType or
    // MethodId on the returned record to get one that differs in a single respect.
    TLogImportRecord results(std::string file, std::string stamp, std::string year = "2011") {
        TLogImportRecord r;
        r.DataType = "RES";
        r.Year = std::move(year);
        r.FileName = std::move(file);
        r.FileStamp = std::move(stamp);
        r.MethodId = w.method("AUD_ImportExcel");
        return r;
    }

    // Logs an import a minute after the one before.
    void log(const TLogImportRecord &r) {
        // Times are day numbers, and a day has 1440 minutes. The clock moves before the row is
        // written, so after a call w.now is the time of the newest row.
        w.now += 1.0 / 1440;
        LogImport(auditLogParts(w.ctx), r, [this] { return w.now; });
    }

    test::PupilDataWorld w;
};

TEST_F(ImportLogTest, RowsKeepTheFileAsItIs) {
    const std::string folder = "/home/teacher/Assessment & Tracking/2011/";
    // 70 characters, longer than the 50 the log keeps. The cut falls after "term" and loses the
    // extension, so the search further down can only match if it cuts the name it looks for in the
    // same way.
    const std::string name = "Key Stage 3 teacher assessments in the summer term of all classes.xlsx";
    // Given in the ISO form, stored as the program shows a date and time.
    log(results(folder + name, "2011-03-01T10:00:00"));
    // LogImport leaves the component closed, so the row is read back from the file through a
    // cursor of the test's own.
    EXPECT_FALSE(w.ctx.dmAudit.taImportLog.isOpen());

    dbf::Cursor c;
    c.open(w.ctx.dmAudit.taImportLog.filePath(), w.options());
    ASSERT_TRUE(c.first());
    EXPECT_EQ(test::trimmed(c.field("YEAR")), "2011");
    EXPECT_EQ(test::trimmed(c.field("DATATYPE")), "RES");
    EXPECT_EQ(test::trimmed(c.field("FILENAME")), name.substr(0, 50));
    EXPECT_EQ(test::trimmed(c.field("FILE_PATH")), folder);
    EXPECT_EQ(test::trimmed(c.field("FILE_STAMP")), "01/03/2011 10:00:00");
    EXPECT_EQ(c.field("METHOD_ID").asNumber(), w.method("AUD_ImportExcel"));
    // The user and the computer come from the context: results() does not set them.
    EXPECT_EQ(c.field("USER_ID").asNumber(), 7);
    EXPECT_EQ(c.field("COMP_ID").asNumber(), 3);
    // A tolerance of 1e-8 days is a little under a millisecond.
    EXPECT_NEAR(c.field("TIMESTAMP").asNumber(), w.now, 1e-8);
    c.close();

    // The same long name is the same file, compared as the log keeps it.
    const PreviousImport again =
        FindPreviousImport(auditLogParts(w.ctx), results(folder + name, "2011-03-01T10:00:00"));
    EXPECT_TRUE(again.found);
    EXPECT_TRUE(again.sameFileAndStamp);
    EXPECT_EQ(again.previous.FileName, name.substr(0, 50));
    EXPECT_EQ(again.previous.FileStamp, "01/03/2011 10:00:00");

    // A stamp that cannot be read makes the call throw.
    EXPECT_THROW(log(results(folder + name, "1st March")), UnreadableFileStamp);
}

TEST_F(ImportLogTest, FindPreviousImportComparesFilesAndStamps) {
    EXPECT_FALSE(FindPreviousImport(auditLogParts(w.ctx), results("/imp/res.csv", "2011-03-01T10:00:00")).found);
    // The second row is the newest, and the found cases below are compared with it. The stamp of
    // "older file" shows this: 28 February is before 1 March but after this row's 1 February.
    log(results("/imp/res-old.csv", "2011-02-01T09:00:00"));
    log(results("/imp/res.csv", "2011-03-01T10:00:00"));

    struct Case {
        const char *name;
        TLogImportRecord record;
        bool found, sameFileAndStamp, sameStamp, olderFile;
    };
    TLogImportRecord otherMethod = results("/imp/res.csv", "2011-03-01T10:00:00");
    otherMethod.MethodId = w.method("AUD_ImportCTF");
    TLogImportRecord targets = results("/imp/res.csv", "2011-03-01T10:00:00");
    targets.DataType = "T1";
    // Year, kind and method must all match for a row to be found. The folder plays no part in the
    // comparison, and a stamp without seconds equals one with ":00". A newer file is found but
    // sets none of the other three flags.
    const std::vector<Case> cases = {
        {"same file and stamp", results("/imp/res.csv", "2011-03-01T10:00:00"), true, true, true, false},
        {"same file in another folder", results("/mnt/usb/res.csv", "2011-03-01T10:00"), true, true, true, false},
        {"renamed copy", results("/imp/res (copy).csv", "2011-03-01T10:00:00"), true, false, true, false},
        {"older file", results("/imp/res.csv", "2011-02-28T23:59:59"), true, false, false, true},
        {"newer file", results("/imp/res.csv", "2011-03-02T08:00:00"), true, false, false, false},
        {"another method", otherMethod, false, false, false, false},
        {"another kind", targets, false, false, false, false},
        {"another year", results("/imp/res.csv", "2011-03-01T10:00:00", "2010"), false, false, false, false},
    };
    for (const Case &c : cases) {
        const PreviousImport p = FindPreviousImport(auditLogParts(w.ctx), c.record);
        EXPECT_EQ(p.found, c.found) << c.name;
        EXPECT_EQ(p.sameFileAndStamp, c.sameFileAndStamp) << c.name;
        EXPECT_EQ(p.sameStamp, c.sameStamp) << c.name;
        EXPECT_EQ(p.olderFile, c.olderFile) << c.name;
        if (p.found) {
            EXPECT_EQ(p.previous.FileName, "res.csv") << c.name;  // the newest row
        }
    }
    // The last case finds nothing, so the table is closed on that path too.
    EXPECT_FALSE(w.ctx.dmAudit.taImportLog.isOpen());
}

// Decimal commas and another date order, as on a computer set up for another country.
struct CommaDecimal : std::numpunct<char> {
    // A stream using this facet writes 1.5 as "1,5".
    char do_decimal_point() const override { return ','; }
};

TEST_F(ImportLogTest, RowsFromComputersWithOtherLocalesAreRead) {
    // A row an earlier version wrote with the ISO form: the same stamp, shown as stored today.
    w.append(w.ctx.dmAudit.taImportLog, {{"YEAR", txt("2011")},
                                         {"DATATYPE", txt("RES")},
                                         {"TIMESTAMP", num(dayNumber(2011, 3, 2))},
                                         {"FILENAME", txt("res.csv")},
                                         {"FILE_STAMP", txt("2011-03-01T10:00:00")},
                                         {"METHOD_ID", num(w.method("AUD_ImportExcel"))}});
    // The row holds the ISO form and the record the day-first form, so a match means that the
    // stamps are compared as times and not as text.
    const PreviousImport earlier =
        FindPreviousImport(auditLogParts(w.ctx), results("/imp/res.csv", "01/03/2011 10:00:00"));
    EXPECT_TRUE(earlier.sameFileAndStamp);
    EXPECT_EQ(earlier.previous.FileStamp, "01/03/2011 10:00:00");

    // A row written by another process whose locale uses decimal commas.
    const pid_t child = fork();
    // A process of its own is needed because std::locale::global changes the locale for the whole
    // process, which would reach the tests run after this one.
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        try {
            // Set before the world is built, so that its streams start with the comma. The locale
            // owns the facet and deletes it.
            std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
            test::PupilDataWorld other(2011, 2011, w.app());
            other.useMethod("AUD_ImportExcel");
            other.now = dayNumber(2011, 3, 3, 12, 30);
            TLogImportRecord r = results("/imp/res2.csv", "2011-03-03T12:00:00");
            LogImport(auditLogParts(other.ctx), r, [&other] { return other.now; });
        } catch (...) {
            // An exception must not leave this block, or the child would carry on into the test
            // runner as a second copy of it.
            code = 1;
        }
        // _exit skips destructors and exit handlers. The child's copy of the fixture stands for a
        // tree that the parent still uses.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const PreviousImport p = FindPreviousImport(auditLogParts(w.ctx), results("/imp/res2.csv", "2011-03-03T12:00:00"));
    EXPECT_TRUE(p.sameFileAndStamp);
    // Half past twelve gives the day number a fraction, which would be lost if the number were
    // read only up to a decimal comma.
    EXPECT_NEAR(p.previous.TimeStamp, dayNumber(2011, 3, 3, 12, 30), 1e-8);
}

TEST_F(ImportLogTest, ConfirmationMarksTheYearsAndAsksOnce) {
    ImportRun run;
    SelectImportYear(w.ctx.years, run, "2011");
    // Slots count back from the effective year 2011, so slot 0 is 2011 and slot 1 is 2010.
    run.YearsSelectedForImport[1] = true;  // 2010 as well
    log(results("/imp/res.csv", "2011-03-01T10:00:00", "2011"));
    // Logged last, so this is the row to be shown. Its file is from May, which makes the March
    // file offered below an older one for 2010 and the same one for 2011.
    log(results("/imp/res.csv", "2011-05-01T10:00:00", "2010"));
    const double newest = w.now;

    int asked = 0;
    bool answer = false;
    TLogImportRecord shown;
    // Counts the questions and keeps the row it was shown. The answer is captured by reference, so
    // changing it later changes what the same callback returns.
    const ConfirmOverwrite confirm = [&](ImportRun &, const TLogImportRecord &, const TLogImportRecord &latest) {
        ++asked;
        shown = latest;
        return answer;
    };
    TLogImportRecord latest;
    // Both selected years are checked although the record names only 2011. Two years match, yet
    // there is one question, about the newer of the two rows, and its refusal is the result.
    EXPECT_FALSE(ConfirmYearsAlreadyImported(auditLogParts(w.ctx), run, results("/imp/res.csv", "2011-03-01T10:00:00"),
                                             latest, confirm));
    EXPECT_EQ(asked, 1);
    EXPECT_NEAR(shown.TimeStamp, newest, 1e-8);
    EXPECT_EQ(shown.Year, "2010");
    EXPECT_TRUE(run.YearsImportedSameFile[0]);
    EXPECT_TRUE(run.YearsImportedSameStamp[0]);
    EXPECT_FALSE(run.YearsImportedOlderFile[0]);
    EXPECT_FALSE(run.YearsImportedSameStamp[1]);
    EXPECT_TRUE(run.YearsImportedOlderFile[1]);

    answer = true;
    latest = {};
    EXPECT_TRUE(ConfirmYearsAlreadyImported(auditLogParts(w.ctx), run, results("/imp/res.csv", "2011-03-01T10:00:00"),
                                            latest, confirm));

    // A year never imported asks nothing.
    SelectImportYear(w.ctx.years, run, "2009");
    latest = {};
    EXPECT_TRUE(ConfirmYearsAlreadyImported(auditLogParts(w.ctx), run, results("/imp/res.csv", "2011-03-01T10:00:00"),
                                            latest, confirm));
    // One question for each of the two calls before. The call for 2009 returned true without
    // asking.
    EXPECT_EQ(asked, 2);
}

TEST_F(ImportLogTest, SelectingAYearAndLoggingTheSelectedYears) {
    ImportRun run;
    SelectImportYear(w.ctx.years, run, "2009");
    for (int i = 0; i < kSlotCount; ++i)
        EXPECT_EQ(run.YearsSelectedForImport[static_cast<std::size_t>(i)], i == 2) << i;
    // Selecting replaces the choice made before: 2009 is dropped, and a year without a slot leaves
    // nothing selected.
    SelectImportYear(w.ctx.years, run, "2012");  // after the effective year
    EXPECT_FALSE(run.AnyYearSelectedForImport);

    SelectImportYear(w.ctx.years, run, "2011");
    // Slot 3 is 2008. The record passed below has an empty year, because each row takes its year
    // from a selected slot. 2010 lies between the two and must get no row.
    run.YearsSelectedForImport[3] = true;
    LogImportForAvailableYears(auditLogParts(w.ctx), run, results("/imp/res.csv", "2011-03-01T10:00:00", ""),
                               [this] { return w.now; });
    EXPECT_TRUE(FindPreviousImport(auditLogParts(w.ctx), results("/imp/res.csv", "2011-03-01T10:00:00", "2011")).found);
    EXPECT_TRUE(FindPreviousImport(auditLogParts(w.ctx), results("/imp/res.csv", "2011-03-01T10:00:00", "2008")).found);
    EXPECT_FALSE(
        FindPreviousImport(auditLogParts(w.ctx), results("/imp/res.csv", "2011-03-01T10:00:00", "2010")).found);
}

TEST(ShortenPathForDisplay, FitsLabels) {
    struct Case {
        std::string path;
        std::size_t maximum;
        std::string shown;
    };
    // A path is left whole only while it is shorter than the maximum. Otherwise folders before the
    // last part give way to "..": the summer path becomes 28 characters for a limit of 30, and
    // keeping "imports" too would make 36. A trailing slash makes the last folder the part that is
    // kept. A bare file name is never cut, even at 29 characters for a limit of 10. An ampersand
    // is doubled, since a label takes a single one as the mark of a shortcut key.
    const std::vector<Case> cases = {
        {"", 10, ""},
        {"/data/a.csv", 20, "/data/a.csv"},
        {"/data/R&D/a.csv", 20, "/data/R&&D/a.csv"},
        {"/data/abc/x.csv", 16, "/data/abc/x.csv"},  // one shorter than the maximum
        {"/data/abc/x.csv", 15, "/data/../x.csv"},   // exactly the maximum
        {"/home/teacher/imports/2011/summer/results.csv", 30, "/home/teacher/../results.csv"},
        {"/home/teacher/imports/2011/", 20, "/home/../2011/"},
        {"results-of-the-whole-year.csv", 10, "results-of-the-whole-year.csv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortenPathForDisplay(c.path, c.maximum), c.shown) << c.path << " " << c.maximum;
}

TEST(FileStamps, ReadInEitherForm) {
    // Slashes mean day first, so 01/03 is 1 March.
    EXPECT_EQ(fileStampSeconds("2011-03-01T10:00:00"), fileStampSeconds("01/03/2011 10:00:00"));
    EXPECT_EQ(fileStampSeconds("2011-03-01T10:00"), fileStampSeconds("1/3/2011 10:00"));
    // Fractions of a second are dropped.
    EXPECT_EQ(fileStampSeconds("2011-03-01 10:00:00.250"), fileStampSeconds("2011-03-01T10:00:00"));
    // A date alone counts as midnight, so one hour more is 3600 seconds.
    EXPECT_EQ(fileStampSeconds("2011-03-01") + 3600, fileStampSeconds("2011-03-01T01:00:00"));
    // A day or hour out of range is refused and not rolled over into the next. The AM form is
    // refused as well: read day first it would pass for 3 January.
    for (const char *bad : {"", "2011-02-30T10:00:00", "03/01/2011 10:00:00 AM", "2011-03-01T25:00:00", "yesterday"})
        EXPECT_THROW(fileStampSeconds(bad), UnreadableFileStamp) << bad;
}

}  // namespace
}  // namespace tarlo::core
