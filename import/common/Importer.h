#pragma once
// The base of the imports: what one format knows, and the run object that carries one import's
// state from the file choice to the import log.
//
// Every import runs the same steps (ImportRunner): choose the file, the format's checks of it
// (check()), the import log's record of it, the earlier-import check (the refresh question from the
// format's texts, then the driver's step), reading into the staging tables (the format's read()),
// validation, matching, preview, confirmation, restore point, write with audit, import log. A format
// class says only which file it wants, how it checks and reads it and how its questions are worded;
// the driver that composes the pupil import or the assessment pipeline gives the shared steps. Reading, staging and validation may be
// cancelled; writing may not. A failed write puts the restore point back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"
#include "import/common/EarlierImport.h"
#include "import/common/ImportFile.h"

namespace tarlo::imports {

// The words and names of one format.
struct ImportFormat {
    std::string dialogTitle;       // "Select B Squared data export file"
    std::string filter;            // "XML files|*.xml"
    std::string defaultExtension;  // "xml"
    std::string sourceWords;       // the matching's words for the source: "B Squared"
    std::string fileWords;         // and for the file: "B Squared export file"
    std::string stagingComponent;  // "taInterimBSquared"
    std::string validationMode;    // "ImportBSquared"
    std::string reportName;        // the preview report: "BSquaredDataReport"
    std::string backupType;        // the restore point's kind: "BCK_BSQ"
    std::string auditMethod;       // "AUD_ImportBSQ"
    int helpContext = 0;
};

// One import's state: its years, its import-log record, the chosen file, the work folder and
// what was read, staged, written and skipped.
class ImportRunState {
public:
    ImportRunState(std::string tempFolder, std::uint64_t limitMb) : tempFolder_(std::move(tempFolder)), limitMb_(limitMb) {}

    core::ImportRun years;
    core::TLogImportRecord log;
    std::string path;  // the chosen file, never written
    struct Counts {
        std::uint64_t read = 0, staged = 0, written = 0, skipped = 0;
    } counts;
    // Asked between chunks while reading, staging and validating; cleared before the write.
    CancelCheck cancel;

    std::uint64_t limitMb() const { return limitMb_; }
    // The run's private folder in TempFolder, made on first use, removed with the run.
    // Throws ImportError when the folder cannot be made.
    const core::RunFolder &work() {
        if (work_) return *work_;
        try {
            work_ = std::make_unique<core::RunFolder>(tempFolder_, "import");
        } catch (const std::runtime_error &e) {
            throw ImportError(std::string(e.what()) + " - process aborted.");
        }
        return *work_;
    }
    bool hasWorkFolder() const { return work_ != nullptr; }

private:
    std::string tempFolder_;
    std::uint64_t limitMb_;
    std::unique_ptr<core::RunFolder> work_;
};

// What the import log records of a format's imports besides the file: the kind of data ("PUP"), the
// audit method's index and the academic year.
struct ImportLogKind {
    std::string dataType;
    int methodId = 0;
    std::string year;
};

class Importer {
public:
    virtual ~Importer() = default;
    virtual const ImportFormat &format() const = 0;
    // The format's own checks of the chosen file before anything is asked about it (its name, its
    // header). Throws ImportError with the message for the user, or ImportCancelled after its own.
    virtual void check(ImportRunState &) {}
    // The import log's kind of this format's imports; nothing: the driver's steps fill the record.
    virtual std::optional<ImportLogKind> logKind() const { return std::nullopt; }
    // The question before this run refreshes the data; null when it asks none (a first import).
    virtual const EarlierImportTexts *refreshQuestion() const { return nullptr; }
    // Reads run.path into the staging tables and counts what it read and staged. Throws
    // ImportError with the message for the user, or ImportCancelled.
    virtual void read(ImportRunState &run) = 0;

protected:
    Importer() = default;
};

}  // namespace tarlo::imports
