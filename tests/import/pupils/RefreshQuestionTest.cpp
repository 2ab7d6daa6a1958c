// The question before a refresh, through the whole school pupil import of each format (a CSV file,
// a Common Transfer File, a SIMS .net export): a file new to the import log, the same file again and
// an older file each ask their one question; a "No" ends the import with every table as it was, a
// "Yes" imports and logs the file with its kind, year and stamp.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/AuditMethods.h"
#include "import/pupils/PupilImport.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::pupils::test {
namespace {

using Rows = std::vector<std::map<std::string, std::string>>;

// Fixed as the current time by the clock in services(). Files are stamped 12 August 16:05:09, 1
// day 17:54:51 before this, and the new-file question is expected to call that "2 days ago", so
// moving this day or the stamp changes the expected text.
const double kToday = core::dayNumber(2011, 8, 14, 10, 0);

// Accepts each UPN match put to it and shows no report, so the question before the refresh stays
// the thing under test.
struct Confirming : validation::MatchServices {
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

// One format: its source kind, audit method, demo file, and the words of its questions about an
// earlier import with their help topic.
struct Format {
    // kind goes to ImportPupilData as the source; audit is a name that auditMethodId turns into
    // the number expected in METHOD_ID.
    const char *kind, *audit;
    std::string file;
    // Opening sentences only. They serve both as keys for the scripted answers and as the test for
    // which messages count as a question, so they must match the start of the real text exactly.
    std::string sameFile, olderFile;
    // Expected only on the questions about an earlier import; the new-file question is checked
    // against 0 for each format.
    int help;
};

// The school number is needed because the CTF's file name starts with it. CTF and SIMS share their
// wording about an earlier import, while CSV has its own and is the one format here with a help
// topic.
std::vector<Format> formats(const std::string &school) {
    const std::string mis = "A TARLO pupil data file with the same name and timestamp has already been imported from "
                            "your school MIS.";
    const std::string misOlder = "The time stamp of the TARLO pupil data file you are about to import from your "
                                 "school MIS is earlier than the time stamp of the most recently imported TARLO pupil "
                                 "data file.";
    return {
        {"CSVData", "AUD_PupilsCSV", "pupils_refresh.csv",
         "A CSV pupil data file with the same name and timestamp has already been imported.",
         "The time stamp of the CSV pupil data file you are about to import is earlier than the time stamp of the most "
         "recently imported TARLO pupil data file.",
         4106},
        {"XmlData", "AUD_PupilsCTF", school + "_CTF_refresh.xml", mis, misOlder, 0},
        {"SimsData", "AUD_PupilsSIMS", "sims/TARLO Pupil Data 2011.xml", mis, misOlder, 0},
    };
}

// The situation is not set up by itself: it comes from what the steps before have logged and from
// the file's modified time.
enum class Situation { NewFile, SameFileAgain, OlderFile };

struct Step {
    Situation situation;
    ui::Button answer;
};

// In this order on one tree: each situation answered No, then Yes.
const Step kSteps[] = {
    {Situation::NewFile, ui::Button::No},       {Situation::NewFile, ui::Button::Yes},
    {Situation::SameFileAgain, ui::Button::No}, {Situation::SameFileAgain, ui::Button::Yes},
    {Situation::OlderFile, ui::Button::No},     {Situation::OlderFile, ui::Button::Yes},
};

// Sets the file's modified time, from which the import takes its stamp, to a local time in August
// 2011. tm_mon counts from 0, so 7 is August, and tm_isdst of -1 lets mktime work out summer time,
// so 16:05:09 stays 16:05:09 on the local clock.
void setModified(const std::string &path, int day, int hour, int minute, int second) {
    std::tm made{};
    made.tm_year = 2011 - 1900;
    made.tm_mon = 7;
    made.tm_mday = day;
    made.tm_hour = hour;
    made.tm_min = minute;
    made.tm_sec = second;
    made.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&made), 0}, {std::mktime(&made), 0}};
    // A failure here leaves only this helper, not the test that called it; the steps after it
    // would then run with the old stamp.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class RefreshQuestionTest : public ::testing::Test {
protected:
    // Must stay the first member: files and config below are initialised from it, and members are
    // built in order of declaration.
    PupilImportTree t;
    Confirming confirm;
    std::string files = t.file("import");
    std::string config = t.file("config");

    RefreshQuestionTest() {
        mkdemo::writeImportFiles(t.tree.options, files);
        // SIMS .net's folder as SIMS.INI names it: the export is found there.
        std::filesystem::create_directories(config);
        // Points to the sims folder under files, the same place the SIMS entry of formats() names,
        // so the export found through the INI file is the one setModified stamps.
        shell::test::writeBytes(config + "/SIMS.INI", "[Setup]\r\nSIMSDotNetDirectory=" + files + "/sims\r\n");
        t.ui.answerByText = true;
    }

    // Built afresh for each import. The validate lambda holds this and confirmMatches points into
    // the fixture, so the result must not outlive the test object.
    PupilImportServices services() {
        PupilImportServices s;
        s.confirmExclusiveUse = [] { return true; };
        s.updateCheckDue = [](dbf::Date, dbf::Date) { return false; };
        s.pupilDataState = [] { return 0; };  // a refresh of this year's pupils
        s.clock = [] { return kToday; };
        s.validate = [this](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *run) {
            return t.validate(d, mode, run);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        s.previewReport = [](std::string_view, std::string_view) {};
        s.confirmMatches = &confirm;
        s.mappingFolder = std::string(TARLO_SOURCE_DIR) + "/data/mappings";
        s.configFolder = config;
        return s;
    }

    bool import(const Format &f, const std::string &path) {
        t.ui.file = path;
        // Set on each call, since the formats share one tree and the value left by the format
        // before would otherwise carry over.
        t.ctx.settings.MisSims = std::string(f.kind) == "SimsData";
        // Needs its name: an unnamed temporary would end at the semicolon, before ImportPupilData
        // runs, and the method would no longer be in force when the import is logged.
        core::AuditMethodScope method(t.ctx.audit, core::auditMethodId(t.ctx.audit, f.audit));
        return ImportPupilData(pupilImportParts(t.ctx), t.ui, f.kind, services());
    }

    // Copies the three pupil tables and the import log with their field values, so comparing two
    // copies shows a changed field as well as an added or lost row.
    std::map<std::string, Rows> tables() {
        std::map<std::string, Rows> out;
        for (const char *table : {"Data/PPD/Pupils.dbf", "Data/PPD/2011.dbf", "Data/PPD/PupilCounter.dbf",
                                  "Data/AUD/ImportLog.dbf"})
            out[table] = t.rows(table);
        return out;
    }
};

// Runs 3 formats by 6 steps, 18 imports, on one tree. Each step relies on the log the earlier ones
// left: a Yes adds one row and a No adds none, so a format that passes leaves three new rows.
TEST_F(RefreshQuestionTest, EachFormatAsksOneQuestionANoChangesNothingAYesImportsAndLogs) {
    const std::string guidance =
        "For detailed instructions on how to refresh pupil data in TARLO from SIMS .net, please run the menu option "
        "'Help | Guidance notes | Transferring basic pupil data for SIMS users', paying particular attention to the "
        "items highlighted in red text.";
    for (const Format &f : formats(t.ctx.installation.SchoolNumber)) {
        const std::string path = files + "/" + f.file;
        // The log and the questions hold the bare name: "sims/TARLO Pupil Data 2011.xml" is
        // expected as "TARLO Pupil Data 2011.xml".
        const std::string name = std::filesystem::path(path).filename().string();
        const bool sims = std::string(f.kind) == "SimsData";
        const int method = core::auditMethodId(t.ctx.audit, f.audit);
        // Stamped once for the first four steps, so that the third and fourth meet the same name
        // and time that the second has logged.
        setModified(path, 12, 16, 5, 9);
        for (const Step &step : kSteps) {
            // The pointer difference gives the step's index, 0 to 5; this works because the loop
            // takes step by reference into kSteps.
            SCOPED_TRACE(std::string(f.kind) + " step " + std::to_string(&step - kSteps) + " answered " +
                         (step.answer == ui::Button::Yes ? "Yes" : "No"));
            // The older file: a day before the one imported last.
            if (step.situation == Situation::OlderFile) setModified(path, 11, 16, 5, 9);
            const std::string stamp =
                step.situation == Situation::OlderFile ? "11/08/2011 16:05:09" : "12/08/2011 16:05:09";
            const std::map<std::string, Rows> before = tables();
            // Messages pile up over the whole test, so this marks where the ones of this step
            // begin.
            const std::size_t first = t.ui.messages().size();
            const std::string opening = step.situation == Situation::NewFile         ? "You are about to refresh"
                                        : step.situation == Situation::SameFileAgain ? f.sameFile
                                                                                     : f.olderFile;
            // Replaces the whole map, so no answer from the step before is left. The two later
            // questions come up only after a Yes and are declined to let the import run to its
            // end.
            t.ui.byText = {{opening, step.answer},
                           {"Do you wish to view or print", ui::Button::No},
                           {"Do you wish to review which of your pupils", ui::Button::No}};
            const bool imported = import(f, path);

            const auto all = t.ui.messages();
            std::vector<ui::Message> asked;
            // Looks for the openings of all three situations, not just the expected one, so a
            // wrong question or a second one beside the right one makes the count differ from 1.
            for (std::size_t i = first; i < all.size(); ++i)
                if (all[i].text.find("You are about to refresh") == 0 || all[i].text.find(f.sameFile) == 0 ||
                    all[i].text.find(f.olderFile) == 0)
                    asked.push_back(all[i]);
            ASSERT_EQ(asked.size(), 1u);
            const ui::Message &q = asked.front();
            if (step.situation == Situation::NewFile) {
                EXPECT_EQ(q.text, "You are about to refresh the pupil data in TARLO with the pupil data in the following "
                                  "file:\r          " + path + "\r\rThe timestamp of this file is:\r          " + stamp +
                                      "\r\rThis file was created 2 days ago.\r\rAre you sure you wish to proceed with "
                                      "refreshing the pupil data in TARLO using this file?");
                EXPECT_EQ(q.helpContext, 0);
            } else {
                // Compares the start only, up to "Last imported by: ", as what follows is not
                // fixed here. The earlier stamp is 12/08 in the older-file steps too: the No
                // before the last Yes logged nothing, so 12/08 is still the latest import.
                EXPECT_EQ(q.text.find(opening + "\r\rPreviously imported\r================\rFilename: " + name +
                                      "\rTimestamp: 12/08/2011 16:05:09\r\rLast imported by: "),
                          0u)
                    << q.text;
                // CSV and CTF end with this short sentence; SIMS replaces it with advice on why an
                // export may be stale.
                std::string closing = "Are you sure you wish to proceed?";
                if (sims) {
                    const std::string report = "TARLO Pupil Data 2011";
                    closing = "If you have recently created a new export of pupil data from SIMS .net by running the "
                              "report '" + report + "' and the file at " + files + "/sims has not changed, then it is "
                              "likely that either:\r   1. SIMS .net was not closed and reopened before the " + report +
                              " report was run\r   2. The " + report + " report was run in SIMS .net from another "
                              "workstation\r\r" + guidance + "\r\rAre you sure you wish to proceed with this refresh "
                              "of pupil data in TARLO?";
                    // The older file puts one more paragraph in front of the SIMS advice, which
                    // still follows unchanged.
                    if (step.situation == Situation::OlderFile)
                        closing = "The fact that the SIMS .net export file found at " + files + "/sims is older than "
                                  "the SIMS .net export file from which TARLO was last refreshed suggests that the most "
                                  "recent refresh of pupil data in TARLO was carried out from another workstation.\r\r" +
                                  closing;
                }
                // Without this check a shorter text would wrap the unsigned subtraction below and
                // make substr throw.
                ASSERT_GE(q.text.size(), closing.size());
                EXPECT_EQ(q.text.substr(q.text.size() - closing.size()), closing) << q.text;
                EXPECT_EQ(q.helpContext, f.help);
            }

            const std::map<std::string, Rows> after = tables();
            if (step.answer == ui::Button::No) {
                EXPECT_FALSE(imported);
                // Nothing follows the question and nothing has changed.
                EXPECT_EQ(all.back().text, q.text);
                EXPECT_EQ(after, before);
                continue;
            }
            // Stops the test instead of going on, because the following steps need this import in
            // the log.
            ASSERT_TRUE(imported) << all.back().text;
            const Rows &log = after.at("Data/AUD/ImportLog.dbf");
            // Exactly one row more than before, which also means the log has a last row for the
            // checks below to read.
            ASSERT_EQ(log.size(), before.at("Data/AUD/ImportLog.dbf").size() + 1);
            EXPECT_EQ(log.back().at("FILENAME"), name);
            // For the older file this is 11/08, the file's own stamp, not the later one its
            // question quoted.
            EXPECT_EQ(log.back().at("FILE_STAMP"), stamp);
            EXPECT_EQ(log.back().at("DATATYPE"), "PUP");
            EXPECT_EQ(log.back().at("YEAR"), "2011");
            EXPECT_EQ(log.back().at("METHOD_ID"), std::to_string(method));
        }
    }
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
