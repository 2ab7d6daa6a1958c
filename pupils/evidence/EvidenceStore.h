#pragma once
// Storing an item of evidence: the evidence identifier from Counter.dbf under its record lock,
// the stored file S_N.ext in the data tree's Evidence folder and the thumbnail S_N.bmp in
// Thumbnails, and the values of a new EVIDENCE.DBF row. No Qt: pictures and video frames are
// prepared by an EvidenceMedia (QtEvidenceMedia in EvidenceMedia.h), tests give their own.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/dbf/Value.h"
#include "core/LookupLists.h"
#include "pupils/evidence/EvidenceTypes.h"

namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::core {
class TdmSettings;
}

namespace tarlo::pupils::evidence {

inline constexpr const char *kEvidenceIdLocked =
    "Cannot lock table for generation of new evidence ID value - please try again in a few seconds.";
inline constexpr const char *kEvidenceIdError = "Cannot open sequence for generation of new evidence ID";

// An identifier is taken in a moment; another computer's allocation is waited for this long.
inline constexpr int kEvidenceCounterLockWaitMs = 2000;

// NEXT_ID + 1 on an open Counter.dbf, posted under the record lock, which is released again;
// nothing when the lock was not had within `lockWaitMs`. A counter without its record gets one.
std::optional<int> takeNextEvidenceId(dbf::Cursor &counter, int lockWaitMs);

// Opens Counter.dbf (TdmSettings' taCounter), takes the next identifier and closes it again in
// every case. Nothing after telling the user: kEvidenceIdLocked when another computer holds the
// record, kEvidenceIdError when the table cannot be opened or written.
std::optional<int> AllocateEvidenceId(core::TdmSettings &settingsTables, ui::UserInterface &ui,
                                      int lockWaitMs = kEvidenceCounterLockWaitMs);

// What is stored for a source file, prepared before the identifier is taken.
struct PreparedEvidence {
    EvidenceKind kind = EvidenceKind::Other;
    // A picture that could be read: the JPEG stored in place of the source (extension ".jpg").
    // Nothing: the source is copied byte for byte and keeps its extension.
    std::optional<std::string> storedJpeg;
    // The thumbnail, a BMP file; nothing: the item has none.
    std::optional<std::string> thumbnailBmp;
};

// Reads a source file and prepares what is stored for it.
class EvidenceMedia {
public:
    virtual ~EvidenceMedia() = default;
    virtual PreparedEvidence prepare(const core::LookupLists &lookups, const std::string &sourcePath) = 0;
};

// A file that could not be stored: the source unreadable, a folder not writable, a name taken.
struct EvidenceStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The names given to FILENAME and THUMBNAIL (THUMBNAIL empty when there is none).
struct StoredEvidence {
    std::string fileName;
    std::string thumbnail;
};

// S + "_" + N + extension.
std::string storedEvidenceName(std::string_view schoolNumber, int id, std::string_view extension);

// Writes the stored file and the thumbnail of identifier `id`. Each file is written under a
// temporary name, flushed, made read-only for everyone (0444) and renamed into place; an existing
// file is never replaced. Throws EvidenceStoreError and then leaves no file behind.
StoredEvidence storeEvidenceFiles(const core::DataFolders &folders, std::string_view schoolNumber, int id,
                                  const std::string &sourcePath, const PreparedEvidence &prepared);
// Removes the files of an item that no row came to name; missing files are no fault.
void removeStoredEvidence(const core::DataFolders &folders, const StoredEvidence &stored);

// What a new row says about its source file.
struct SourceFileFacts {
    std::string name;    // SRC_FNAME
    std::string folder;  // SRC_FPATH: the absolute folder
    std::string stamp;   // SRC_FSTAMP: last modified, ISO 8601 local time "2011-03-04T09:15:00"
    dbf::Date date;      // EVID_DATE: the day of that stamp
};
// Throws EvidenceStoreError when the file cannot be found.
SourceFileFacts sourceFileFacts(const std::string &sourcePath);

// Fills the row the caller is appending to EVIDENCE.DBF for a new item: YEAR, PUPIL_ID, the
// source file's name, folder and stamp, SUMMARY (the name without extension), EVID_DATE,
// IMPORTED = today and all 26 aspect flags false.
void fillNewEvidenceRow(dbf::Cursor &evidence, const std::vector<std::string> &aspectFields, const std::string &year,
                        double pupilId, const SourceFileFacts &source, dbf::Date today);

}  // namespace tarlo::pupils::evidence
