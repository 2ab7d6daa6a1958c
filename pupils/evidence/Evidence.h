#pragma once
// The evidence dialog without its widgets (`TfmEvidence` renders it): the caption by mode, the
// aspects the item applies to with the set and clear buttons of each subject group, the record's
// texts, and what Save and Close does in each mode: an edited item is posted; a new one gets its
// identifier, its stored file and thumbnail, and one row (Add) or a row per selected pupil
// (AddMultiple, one file and one identifier for all). Also the two steps before the dialog that
// every "add" shares: the file choice and the new row.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LookupLists.h"
#include "pupils/evidence/EvidenceParts.h"
#include "pupils/evidence/EvidenceStore.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils::evidence {

enum class EvidenceMode { Add, AddMultiple, Edit, Display };
// "Add", "AddMultiple", "Edit", "Display" (any case); nothing for another text.
std::optional<EvidenceMode> evidenceModeFromText(std::string_view text);

// The set/clear button pairs of "Evidence applies to", in the order they are shown.
enum class EvidenceGroup { All, Core, LL, MA, SCI, Foundation, Other, PS };
inline constexpr int kEvidenceGroupCount = 8;

inline constexpr const char *kNoAspectTicked =
    "Every item of evidence must apply to at least one aspect - please make a selection.";

// The evidence open dialog: "Select file to add as assessment evidence for " + year; the chosen
// file's path, nothing when cancelled.
std::optional<std::string> chooseEvidenceFile(ui::UserInterface &ui, const std::string &year);

// Appends the row of a new item to `evidence` (TdmPupilData's taEvidence) and fills it from the
// source file, leaving it in append state for the dialog. An error while filling cancels the row
// and is shown; false then.
bool appendNewEvidenceRow(const EvidenceParts &parts, ui::UserInterface &ui, core::TableComponent &evidence,
                          const std::string &year, double pupilId, const std::string &sourcePath);

class Evidence {
public:
    // `evidence` is in append state (Add, AddMultiple: filled by appendNewEvidenceRow), in edit
    // state (Edit), or on the row shown (Display). AddMultiple adds a row for every row of the
    // current-year table as it is selected. `media` prepares a new item's files at show().
    Evidence(EvidenceParts parts, ui::UserInterface &ui, EvidenceMode mode, std::string year,
             core::TableComponent &evidence, std::string sourceFile = {});

    EvidenceMode mode() const { return mode_; }
    bool adding() const { return mode_ == EvidenceMode::Add || mode_ == EvidenceMode::AddMultiple; }
    bool readOnly() const { return mode_ == EvidenceMode::Display; }
    core::TableComponent &table() const { return evidence_; }
    ui::UserInterface &userInterface() const { return ui_; }
    const core::LookupLists &lookups() const { return parts_.lookups; }

    // "Add an item of supporting evidence for 2010/2011 for Amy Jones" and the like.
    std::string caption() const;

    // The file shown: the source file when adding, else the stored one; empty when it is missing.
    std::string shownFile() const;
    EvidenceKind kind() const;
    // The stored thumbnail of the item shown; empty when it has none or it is missing.
    std::string storedThumbnail() const;
    // What is stored when adding, prepared by the view when it shows the file.
    void setPrepared(PreparedEvidence prepared) { prepared_ = std::move(prepared); }

    // The record's texts and date.
    std::string sourceFileName() const;
    std::string summary() const;
    std::string details() const;
    dbf::Date evidenceDate() const;
    void setSummary(const std::string &text);
    void setDetails(const std::string &text);
    void setEvidenceDate(dbf::Date date);
    // Field widths, to limit the edits.
    int summaryWidth() const;
    int detailsWidth() const;

    // The aspects, in aspect order.
    int aspectCount() const { return static_cast<int>(aspectFields_.size()); }
    std::string aspectName(int aspect) const;
    const std::string &aspectField(int aspect) const { return aspectFields_.at(static_cast<std::size_t>(aspect)); }
    bool aspectTicked(int aspect) const;
    void setAspectTicked(int aspect, bool ticked);

    // The group's caption ("Language and Literacy") and its set and clear buttons.
    static const char *groupCaption(EvidenceGroup group);
    bool setEnabled(EvidenceGroup group) const;
    bool clearEnabled(EvidenceGroup group) const;
    void setGroup(EvidenceGroup group);
    void clearGroup(EvidenceGroup group);
    // The aspect indexes of a group: from the subject-group rows, "Other subjects" fixed at 21-25.
    std::pair<int, int> groupRange(EvidenceGroup group) const;

    // "Source file details for '" + summary + "'".
    std::string detailsCaption() const;

    // Save and Close: true when the dialog closes with OK; false leaves it open (the user has
    // been told why).
    bool saveAndClose();
    // Cancel and Close, and closing the window: the record is cancelled.
    void cancel();

    // The evidence identifier a new item was stored under, once saved.
    std::optional<int> storedId() const { return storedId_; }

private:
    bool ticked(int low, int high, bool all) const;
    void tick(EvidenceGroup group, bool on);
    bool storeNew();

    EvidenceParts parts_;
    ui::UserInterface &ui_;
    EvidenceMode mode_;
    std::string year_;
    core::TableComponent &evidence_;
    std::string sourceFile_;
    std::vector<std::string> aspectFields_;
    std::optional<PreparedEvidence> prepared_;
    std::optional<int> storedId_;
};

}  // namespace tarlo::pupils::evidence
