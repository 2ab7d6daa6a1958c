/*
 * Replaces the records held for one LA by those of its return archive. The work is split into
 * three overrides: read unpacks the archive and checks its tables, validate hands the current
 * year's rows to the validation and closes the tables, and write opens the staged files again and
 * merges them into the live tables. They share the unpacked archive, the LA number in prefix_ and
 * the run's counts, so they depend on being run in that order. Live data is changed only in write.
 */
#include "import/returns/LaReturnImport.h"

#include <map>
#include <set>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/audit/ImportLog.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/ui/UserInterface.h"
#include "import/returns/ImportDirDlg.h"
#include "import/common/ImportRunner.h"
#include "import/returns/ReturnMerge.h"

namespace tarlo::imports::returns {

namespace {

class LaReturnImporter : public ReturnImporter {
public:
    // The base class gets what differs for an LA return: a file name prefix of 3 characters, the
    // authorities table and its key field to find that LA in, and the texts around the number when
    // it is not found. The body then fills in the wording, folder mode and help topic.
    LaReturnImporter(const ReturnParts &parts, ui::UserInterface &ui, const ReturnImportServices &services)
        : ReturnImporter(parts, ui, services,
                         {.prefixLength = 3,
                          .table = &parts.lookupTables.taAuths,
                          .keyField = "LEA_NUM",
                          .nameField = "LEA",
                          .before = "The 3-character Local Authority number in TARLO LA data return file to be "
                                    "imported,\r\r",
                          .after = "\r\r does not match any Local Authority linked to this Vorn Module"}) {
        format_.sourceWords = "TARLO LA data return";
        format_.fileWords = "TARLO LA data return file";
        format_.validationMode = "ImportVorn";
        format_.backupType = "BCK_LA_RETURN";
        format_.auditMethod = "AUD_ImportLA";
        format_.helpContext = kLaReturnHelpContext;
        texts_.returnWords = "TARLO LA data return";
        texts_.folderMode = kLaReturnMode;
        texts_.noFile = "There are no TARLO LA data return files in this directory";
        texts_.severalFiles = "There is more than one TARLO LA data return file in this directory - please choose "
                              "the file that you wish to import";
        texts_.sameNameAndStamp =
            "A TARLO LA data return file with the same name and timestamp has already been imported.";
        texts_.sameStamp = "A TARLO LA data return file with the same timestamp has already been imported (and may "
                           "be the same file renamed).";
        texts_.olderStamp = "The time stamp of the TARLO LA data return file you are about to import is earlier than "
                            "the time stamp of the most recently imported TARLO data return for this LA.";
        texts_.helpContext = kLaReturnHelpContext;
    }

    // Refuses by throwing ImportError while the live tables are still untouched. Unpacking comes
    // first, because each later step asks unpacked_ for its files.
    void read(ImportRunState &run) override {
        unpack(run.path);
        ui::Progress &progress = ui_.progress();
        const int year = parts_.years.EffectiveYear;
        const std::string &la = prefix_;
        const std::string anotherLa = notAReturnText(
            fileName_, "it holds pupils of another LA than " + la + ", the LA its name gives");
        progress.setStatus("Creating index files for school data return");
        const std::string current = returnYearFile(la, year), pupils = returnPupilFile(la);
        // Every file the replacement starts from is there before anything is deleted.
        for (const std::string &needed : {pupils, current})
            if (unpacked_->file(needed).empty())
                throw ImportError(notAReturnText(fileName_, "it has no table " + needed));
        try {
            tables_ = std::make_unique<ReturnTables>(parts_, *unpacked_, la, year);
            // Every row of the return is of the LA its name gives.
            if (!tables_->rowsAllOf(kLaNumberField, la, run.counts.read)) throw ImportError(anotherLa);
            // Counts back from the current year, which was required above: with 2012 in effect, n
            // = 1 is 2011. Earlier years are optional, so a missing file is skipped, but a single
            // row of another LA in one that is there refuses the whole return.
            for (int n = 1; n < kReturnSlots; ++n) {
                const std::string file = unpacked_->file(returnYearFile(la, year - n));
                if (file.empty()) continue;
                dbf::Cursor c;
                openStagedReturnFile(c, parts_.returns, file);
                for (bool on = c.first(); on && !c.eof(); on = c.next())
                    if (core::rightTrimmedText(c, kLaNumberField) != la) throw ImportError(anotherLa);
            }
        } catch (const dbf::DbfError &e) {
            // A table that cannot be read ends in the same kind of refusal as a wrong one, with
            // the reader's own message in brackets.
            throw ImportError(notAReturnText(fileName_, std::string("its tables cannot be read (") + e.what() + ")"));
        }
        // Counts the rows of the pupil table alone; the year tables do not add to it.
        run.counts.staged = tables_->pupils().count();
        progress.SetProgressPosition(100);
    }

    // Needs the tables that read() opened. Without a validation service the return passes, and the
    // tables are closed whatever the result.
    bool validate() override {
        bool valid = true;
        if (services_.validate) {
            validation::RecordListDataSet data = tables_->currentYearDataSet();
            valid = services_.validate(data, "ImportVorn");
        }
        tables_.reset();  // the merge reads the files again; the restore point closes every module
        return valid;
    }

    void write(ImportRunState &run) override {
        ui::Progress &progress = ui_.progress();
        progress.setStatus("Importing TARLO LA data return");
        progress.SetProgressPosition(0);
        // Return ids are the Vorn ids themselves.
        std::map<double, double> ids;
        // The merge takes a map from return id to live id. Here each id maps to itself, such as
        // 1234 to 1234, and an id met again in another year's table lands on the same key.
        const auto collect = [&ids, &staging = parts_.returns](const std::string &file) {
            dbf::Cursor c;
            openStagedReturnFile(c, staging, file);
            for (bool on = c.first(); on && !c.eof(); on = c.next()) {
                const double id = c.field(kPupilIdField).asNumber();
                ids[id] = id;
            }
        };
        const int year = parts_.years.EffectiveYear;
        // Slot -1 stands for the pupil table, 0 for the current year and higher numbers for
        // earlier years. Reading them all makes an id known even when it occurs only in an earlier
        // year.
        for (int n = -1; n < kReturnSlots; ++n) {
            const std::string file =
                unpacked_->file(n < 0 ? returnPupilFile(prefix_) : returnYearFile(prefix_, year - n));
            if (!file.empty()) collect(file);
        }
        MergeTables live(parts_);
        ReturnMerge merge(live, ids, services_.bulk.beforeRecord);
        merge.setScope("LEA_NUM", prefix_);
        // What the return delivered is marked; the rest of this LA's records go (replace()).
        merge.markWritten(std::string(fields::Pupils::TO_PRINT.name));
        // No test for an empty file name is needed here, unlike for the years below: read() has
        // refused a return without its pupil table.
        replace(merge, live.pupils(), unpacked_->file(returnPupilFile(prefix_)), true);
        for (int n = 0; n < kReturnSlots; ++n) {
            // The pupil table counts as the first of kReturnSlots + 1 equal parts. With 3 slots,
            // for example, the positions would be 25, 50 and 75, and then the 100 set at the end.
            progress.SetProgressPosition((n + 1) * 100 / (kReturnSlots + 1));
            const std::string file = unpacked_->file(returnYearFile(prefix_, year - n));
            core::TableComponent *target = live.year(n);
            // The deletion of old records happens inside replace(), so a skipped year keeps the
            // live records it has.
            if (file.empty() || !target) continue;  // a year the return or this installation does not have
            replace(merge, *target, file, false);
        }
        live.commit();
        run.counts.written = static_cast<std::uint64_t>(merge.recordsWritten());
        progress.SetProgressPosition(100);
    }

private:
    // The LA's records of one table replaced by the return's: those the return holds written
    // over (or added), the rest of this LA deleted, then the table packed.
    void replace(ReturnMerge &merge, core::TableComponent &target, const std::string &file, bool pupils) {
        // Holds the numbers of the live records that the merge wrote or added. If this LA has
        // records 5, 6 and 9 and the merge reports 5 and 9, the sweep below deletes 6.
        std::set<std::uint32_t> written;
        if (pupils)
            merge.pupils(file, &written);
        else
            merge.year(file, target, false, &written);
        // The records to go are collected first and deleted afterwards, so that the scan does not
        // move or delete under its own cursor.
        std::vector<std::uint32_t> gone;
        target.setOrder({});
        for (bool on = target.first(); on && !target.eof(); on = target.next())
            if (core::rightTrimmedText(target, kLaNumberField) == prefix_ && !written.count(target.recno()))
                gone.push_back(target.recno());
        for (std::uint32_t recno : gone) {
            target.goTo(recno);
            target.deleteRecord();
        }
        // Packing closes the gaps and so renumbers records; it has to wait until the collected
        // record numbers have been used.
        target.pack();
        // Puts back an index order after the sweep, which ran with none set.
        target.setOrder("PUPIL_ID");
    }
};

}  // namespace

// With 2012 in effect the mask is "*_VORN_TARLODATA2012.zip", so a return named for another year
// is not matched.
std::string laReturnMask(int effectiveYear) { return "*_VORN_TARLODATA" + std::to_string(effectiveYear) + ".zip"; }

bool ImportLaDataReturn(const ReturnParts &parts, ui::UserInterface &ui, ImportDirDlg &folders,
                        const ReturnImportServices &services) {
    return LaReturnImporter(parts, ui, services).run(folders, laReturnMask(parts.years.EffectiveYear));
}

}  // namespace tarlo::imports::returns
