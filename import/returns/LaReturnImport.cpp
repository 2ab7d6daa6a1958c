#include "import/returns/LaReturnImport.h"

#include <filesystem>
#include <map>
#include <set>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/audit/ImportLog.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "import/returns/ImportDirDlg.h"
#include "import/common/ImportRunner.h"
#include "import/returns/ReturnMerge.h"

namespace tarlo::imports::returns {

namespace fs = std::filesystem;
using ui::MessageKind;

namespace {

class LaReturnImporter : public Importer {
public:
    LaReturnImporter(core::AppContext &ctx, ui::UserInterface &ui, const ReturnImportServices &services)
        : ctx_(ctx), ui_(ui), services_(services) {
        format_.sourceWords = "TARLO LA data return";
        format_.fileWords = "TARLO LA data return file";
        format_.validationMode = "ImportVorn";
        format_.backupType = "BCK_LA_RETURN";
        format_.auditMethod = "AUD_ImportLA";
        format_.helpContext = kLaReturnHelpContext;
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

    const ImportFormat &format() const override { return format_; }
    const ReturnKindTexts &texts() const { return texts_; }

    bool checkFile(ImportRunState &run) {
        fileName_ = fs::path(run.path).filename().string();
        la_ = fileName_.substr(0, 3);
        if (!findLa()) {
            ui_.inform(MessageKind::Error,
                       "The 3-character Local Authority number in TARLO LA data return file to be imported,\r\r" +
                           fileName_ + "\r\r does not match any Local Authority linked to this Vorn Module",
                       kLaReturnHelpContext);
            return false;
        }
        run.log.DataType = "PUP";
        run.log.Year = ctx_.years.yearText();
        run.log.MethodId = core::auditMethodId(ctx_.audit, "AUD_ImportLA");
        return confirmRepeatImport(ctx_, ui_, run.log, texts_);
    }

    void read(ImportRunState &run) override {
        ui::Progress &progress = ui_.progress();
        progress.setStatus("Opening TARLO LA data return for " + laName_);
        progress.setStatus("Unpacking TARLO LA data return for " + laName_);
        const int year = ctx_.years.EffectiveYear;
        std::string why;
        unpacked_ = unpackReturnArchive(run.path, ctx_.dmSchoolDataReturns.databasePath(),
                                                 {returnFileNames(la_, year), ctx_.archivePassword}, why);
        const std::string refused = notAReturnText(fileName_);
        if (!unpacked_) throw ImportError(refused);
        progress.setStatus("Creating index files for school data return");
        const std::string current = returnYearFile(la_, year), pupils = returnPupilFile(la_);
        // Every file the replacement starts from is there before anything is deleted.
        if (unpacked_->file(current).empty() || unpacked_->file(pupils).empty()) throw ImportError(refused);
        try {
            tables_ = std::make_unique<ReturnTables>(ctx_, *unpacked_, la_, year);
            // Every row of the return is of the LA its name gives.
            if (!tables_->rowsAllOf("LEA_NUM", la_, run.counts.read)) throw ImportError(refused);
            for (int n = 1; n < kReturnSlots; ++n) {
                const std::string file = unpacked_->file(returnYearFile(la_, year - n));
                if (file.empty()) continue;
                dbf::Cursor c;
                openStagedReturnFile(c, ctx_.dmSchoolDataReturns, file);
                for (bool on = c.first(); on && !c.eof(); on = c.next())
                    if (core::rightTrimmedText(c, "LEA_NUM") != la_) throw ImportError(refused);
            }
        } catch (const dbf::DbfError &) {
            throw ImportError(refused);
        }
        run.counts.staged = tables_->pupils().count();
        progress.SetProgressPosition(100);
    }

    bool validate() {
        bool valid = true;
        if (services_.validate) {
            validation::RecordListDataSet data = tables_->currentYearDataSet();
            valid = services_.validate(data, "ImportVorn");
        }
        tables_.reset();  // the merge reads the files again; the restore point closes every module
        return valid;
    }

    void write(ImportRunState &run) {
        ui::Progress &progress = ui_.progress();
        progress.setStatus("Importing TARLO LA data return");
        progress.SetProgressPosition(0);
        // Return ids are the Vorn ids themselves.
        std::map<double, double> ids;
        const auto collect = [&ids, &staging = ctx_.dmSchoolDataReturns](const std::string &file) {
            dbf::Cursor c;
            openStagedReturnFile(c, staging, file);
            for (bool on = c.first(); on && !c.eof(); on = c.next()) {
                const double id = c.field("PUPIL_ID").asNumber();
                ids[id] = id;
            }
        };
        const int year = ctx_.years.EffectiveYear;
        for (int n = -1; n < kReturnSlots; ++n) {
            const std::string file = unpacked_->file(n < 0 ? returnPupilFile(la_) : returnYearFile(la_, year - n));
            if (!file.empty()) collect(file);
        }
        MergeTables live(ctx_);
        ReturnMerge merge(live, ids, services_.bulk.beforeRecord);
        merge.setScope("LEA_NUM", la_);
        // What the return delivered is marked; the rest of this LA's records go (replace()).
        merge.markWritten(std::string(fields::Pupils::TO_PRINT.name));
        replace(merge, live.pupils(), unpacked_->file(returnPupilFile(la_)), true);
        for (int n = 0; n < kReturnSlots; ++n) {
            progress.SetProgressPosition((n + 1) * 100 / (kReturnSlots + 1));
            const std::string file = unpacked_->file(returnYearFile(la_, year - n));
            core::TableComponent *target = live.year(n);
            if (file.empty() || !target) continue;  // a year the return or this installation does not have
            replace(merge, *target, file, false);
        }
        live.commit();
        run.counts.written = static_cast<std::uint64_t>(merge.recordsWritten());
        progress.SetProgressPosition(100);
    }

    void logAndReport(ImportRunState &run) {
        {
            core::AuditMethodScope method(ctx_.audit, core::auditMethodId(ctx_.audit, "AUD_ImportLA"));
            core::LogImport(ctx_, run.log);
        }
        ui_.inform(MessageKind::Information, "The TARLO LA data return for " + laName_ +
                                                 " has been successfully imported.");
    }

private:
    bool findLa() {
        core::OpenedTable auths(ctx_.dmLookup.taAuths);
        auths->setOrder({});
        for (bool on = auths->first(); on && !auths->eof(); on = auths->next())
            if (la_.size() == 3 && core::rightTrimmedText(*auths, "LEA_NUM") == la_) {
                laName_ = core::rightTrimmedText(*auths, "LEA");
                return true;
            }
        return false;
    }

    // The LA's records of one table replaced by the return's: those the return holds written
    // over (or added), the rest of this LA deleted, then the table packed.
    void replace(ReturnMerge &merge, core::TableComponent &target, const std::string &file, bool pupils) {
        std::set<std::uint32_t> written;
        if (pupils)
            merge.pupils(file, &written);
        else
            merge.year(file, target, false, &written);
        std::vector<std::uint32_t> gone;
        target.setOrder({});
        for (bool on = target.first(); on && !target.eof(); on = target.next())
            if (core::rightTrimmedText(target, "LEA_NUM") == la_ && !written.count(target.recno())) gone.push_back(target.recno());
        for (std::uint32_t recno : gone) {
            target.goTo(recno);
            target.deleteRecord();
        }
        target.pack();
        target.setOrder("PUPIL_ID");
    }

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    const ReturnImportServices &services_;
    ImportFormat format_;
    ReturnKindTexts texts_;
    std::string fileName_, la_, laName_;
    std::unique_ptr<UnpackedReturn> unpacked_;
    std::unique_ptr<ReturnTables> tables_;
};

}  // namespace

std::string laReturnMask(int effectiveYear) { return "*_VORN_TARLODATA" + std::to_string(effectiveYear) + ".zip"; }

bool ImportLaDataReturn(core::AppContext &ctx, ui::UserInterface &ui, ImportDirDlg &folders,
                        const ReturnImportServices &services) {
    LaReturnImporter importer(ctx, ui, services);
    ImportSteps steps;
    steps.chooseFile = [&](const ImportFormat &) {
        return chooseReturnFile(ui, folders, services, importer.texts(), laReturnMask(ctx.years.EffectiveYear));
    };
    steps.checkEarlierImports = [&](ImportRunState &run) { return importer.checkFile(run); };
    steps.validate = [&](ImportRunState &) { return importer.validate(); };
    steps.write = [&](ImportRunState &run) { importer.write(run); };
    steps.log = [&](ImportRunState &run) { importer.logAndReport(run); };
    return runReturnImport(ctx, ui, importer, std::move(steps), services);
}

}  // namespace tarlo::imports::returns
