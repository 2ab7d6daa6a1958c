// What a bulk writer tells the user when a write fails: the cause read from the engine's, the file
// system's and the archiver's errors, and the words for each cause, put back or not.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/base/WriteFailure.h"
#include "core/dbf/DbfError.h"

namespace tarlo::core {
namespace {

// The engine's message for a failed write, as its file layer words it.
dbf::DbfError engineError(const char *what, int err) {
    // The errno value goes in only as strerror's wording inside the message. The code is Io for a
    // full disk and a refused access alike, so the cause has to be told from the text.
    return dbf::DbfError(dbf::ErrorCode::Io,
                         std::string(what) + " /data/Data/IMP/INTERIM.NSX failed: " + std::strerror(err));
}

// Each error is really thrown and then caught as std::exception, so writeFailureOf has to
// recognise the concrete type behind a base reference, as it would in a writer's own handler.
TEST(WriteFailure, TheCauseOfEachKindOfError) {
    struct Case {
        const char *name;
        // An exception_ptr keeps the concrete type, so errors of unrelated classes fit in one
        // array. A std::exception held by value would be sliced and lose what the cause is read
        // from.
        std::exception_ptr error;
        WriteFailure cause;
    };
    // The auto parameter takes the static type of each argument, which is what make_exception_ptr
    // copies.
    const auto thrown = [](auto e) { return std::make_exception_ptr(e); };
    const Case cases[] = {
        {"engine, disk full", thrown(engineError("Writing", ENOSPC)), WriteFailure::DiskFull},
        {"engine, quota", thrown(engineError("Writing", EDQUOT)), WriteFailure::DiskFull},
        {"engine, refused", thrown(engineError("Opening", EACCES)), WriteFailure::AccessRefused},
        {"engine, read-only file system", thrown(engineError("Writing", EROFS)), WriteFailure::AccessRefused},
        {"engine, damaged", thrown(dbf::DbfError(dbf::ErrorCode::Damaged, "Table 2011.dbf is damaged")),
         WriteFailure::Other},
        {"file system, disk full",
         thrown(std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device))),
         WriteFailure::DiskFull},
        {"file system, refused",
         thrown(std::filesystem::filesystem_error("rename", std::make_error_code(std::errc::permission_denied))),
         WriteFailure::AccessRefused},
        {"system error, not a write fault",
         thrown(std::system_error(std::make_error_code(std::errc::invalid_argument))), WriteFailure::Other},
        {"a plain error", thrown(std::runtime_error("the pupil counter could not be taken")), WriteFailure::Other},
    };
    for (const Case &c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception &e) {
            EXPECT_EQ(writeFailureOf(e), c.cause) << c.name << ": " << e.what();
        }
    }
}

TEST(WriteFailure, WhatTheUserIsToldPutBackOrNot) {
    // Expected in the three texts for data that was not put back, where the user needs to know
    // which backup to turn to.
    const char *const archive = "/data/Backups/TARLO_Backup_2011-03-01 100000_CsvPupilImport.zip";
    struct Case {
        WriteFailure cause;
        // True when the data is back in its state before the import, false when the import stopped
        // part-way and its changes remain.
        bool putBack;
        // Fragments that must each occur somewhere in the text; their order and the words between
        // them are not checked.
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {WriteFailure::DiskFull, true,
         {"The disk holding the TARLO data is full: nothing has been changed. Free some space and try again."}},
        {WriteFailure::AccessRefused, true,
         {"TARLO may not write to its data files (why): nothing has been changed.", "the right to write"}},
        {WriteFailure::Other, true,
         {"The import could not be completed: why", "The data has been restored to its state before the import."}},
        {WriteFailure::DiskFull, false,
         {"The disk holding the TARLO data is full and the import stopped part-way. Free some space, then close "
          "TARLO and start it again",
          archive}},
        {WriteFailure::AccessRefused, false, {"the import stopped part-way", "start it again", archive}},
        {WriteFailure::Other, false,
         {"The import could not be completed: why", "could not be put back", "start it again", archive}},
    };
    for (const Case &c : cases) {
        // The detail "why" is looked for in the refused text when the data was put back, and in
        // both texts for Other.
        const std::string text = bulkWriteFailedText("why", c.cause, "The import", c.putBack, archive);
        for (const std::string &part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << int(c.cause) << c.putBack << "\n" << text;
        // Nothing put back is never said to be unchanged; what was put back never asks for a restart.
        EXPECT_EQ(text.find("nothing has been changed") != std::string::npos, c.putBack && c.cause != WriteFailure::Other)
            << text;
        EXPECT_EQ(text.find("start it again") != std::string::npos, !c.putBack) << text;
    }
}

}  // namespace
}  // namespace tarlo::core
