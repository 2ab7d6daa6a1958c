#pragma once
// What the Excel/CSV and AM7 import wizards (ExcelImportWizard, Am7ImportWizard) share: the
// academic year and kind of data, the field and value mapping sets and their saving, the value
// list over the scored fields, and the stages of the import that every import runs
// (ImportRunner): the earlier-import check when the options stage is left; the staging rows, the
// matching and the preview when the value stage is left; on Finish the confirmation, the restore
// point, the write (put back when it fails part-way) and its import log row. Each wizard reads
// its own file, runs its own stages and names what differs in a MappingWizardProfile.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"
#include "core/LookupLists.h"
#include "core/ui/Message.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/ColumnMapping.h"
#include "import/assessment/ExcelStaging.h"
#include "import/assessment/ImportedAssessments.h"
#include "import/assessment/MappingSets.h"
#include "import/assessment/SaveTransform.h"
#include "import/assessment/ValueMapping.h"
#include "import/common/ImportRunner.h"

namespace tarlo::core {
class TdmImport;
}

namespace tarlo::imports::assessment {

// What the wizards use of the program's data besides the assessment procedure's parts: put
// together from the context once, by the action that opens a wizard (AssessmentContext.h).
struct MappingWizardParts {
    AssessmentParts assessment;
    core::TdmImport &imports;       // the staging table and the mapping-set tables
    core::TableComponent &levels;   // PData.dbf: the levels a file's values are linked to
    core::TableComponent &counter;  // Counter.dbf: the ids of new mapping sets
};

// The four mapping-set tables.
std::vector<core::TableComponent *> mappingSetTables(core::TdmImport &imports);
// A wizard's tables opened exclusively: the current and earlier years, Pupils.dbf, the staging
// table and `own`; false on an engine error.
bool openMappingWizardTables(const MappingWizardParts &parts, const std::vector<core::TableComponent *> &own);
// Five attempts, then Abort/Retry ("... to cancel this import.").
bool openMappingWizardTablesWithRetry(const MappingWizardParts &parts, ui::UserInterface &ui,
                                      const std::vector<core::TableComponent *> &own, int helpContext);
void releaseMappingWizardTables(const MappingWizardParts &parts, const std::vector<core::TableComponent *> &own);

// What tells one mapping wizard from the other, besides its file and its own stages.
struct MappingWizardProfile {
    int helpContext = 0;
    SetSource source = SetSource::Excel;
    // The tables the wizard holds besides the staging table (openMappingWizardTables' `own`).
    std::vector<core::TableComponent *> (*tables)(core::TdmImport &imports) = nullptr;
    // The stages of the field mapping and of the value mapping.
    int fieldStage = 0, valueStage = 0;
    const char *auditMethod = "";   // of the import log row
    const char *restorePoint = "";  // "BCK_XLS"
    // The source as messages name it: "... from Excel/CSV will update results ...", "The selected
    // Excel/CSV data export file ...", "Extracting data from Excel/CSV file".
    const char *sourceName = "";
    const char *progressCaption = "";
    const char *backupCaption = "";
    // The write's progress: "<writeVerb> data for 2010/2011 from <sourceName> file".
    const char *writeVerb = "";
    const char *previewReport = "";
    // The result fields the write takes from the staging rows.
    core::StringList core::LookupLists::*writtenAspects = nullptr;
    const char *saveFieldCaption = "";
    const char *fieldSetProblem = "";  // a field set that cannot be chosen
    const char *fieldSetSaved = "";
    const char *fieldSetUpdated = "";
    const char *unsavedValueSet = "";  // the value stage's warning line
    // A value list as built counts as saved until the user changes it.
    bool builtValuesSaved = false;
    // Tables that fail while the staging rows are built close the wizard.
    bool closeOnTableFault = false;
};

class MappingImportWizard {
public:
    virtual ~MappingImportWizard() = default;
    MappingImportWizard(const MappingImportWizard &) = delete;
    MappingImportWizard &operator=(const MappingImportWizard &) = delete;

    ui::UserInterface &userInterface() { return ui_; }

    // ---- what the form shows
    int stage() const { return stage_; }
    bool closed() const { return closed_; }
    virtual std::string stageTitle() const = 0;
    virtual bool nextVisible() const { return true; }
    bool backVisible() const { return stage_ != 1; }
    bool nextEnabled() const { return nextEnabled_; }
    std::string nextCaption() const { return nextCaption_; }
    bool saveVisible() const { return stage_ == profile_.fieldStage || stage_ == profile_.valueStage; }
    std::string saveCaption() const;
    const std::string &filePath() const { return path_; }

    const std::vector<std::string> &yearLabels() const { return yearLabels_; }
    int yearIndex() const { return yearIndex_; }
    std::string importYear() const;       // "2011"
    std::string importYearLabel() const;  // "2010/2011"
    std::string yearAheadLabel() const;   // "2011/2012"
    ImportKind kind() const { return kind_; }
    std::string kindCaption(ImportKind kind) const;
    std::string importTypeText() const { return kindCaption(kind_); }
    std::string importDescription() const;  // "Importing assessment results for 2010/2011"

    ColumnMapping &columns() { return columns_; }
    ValueMapping &values() { return values_; }
    const ColumnMapping &columns() const { return columns_; }
    const ValueMapping &values() const { return values_; }

    std::vector<std::string> fieldSetNames() const;
    std::vector<std::string> valueSetNames() const;
    const std::string &fieldSetName() const { return fieldSet_.name; }
    const std::string &fieldSetDescription() const { return fieldSet_.description; }
    const std::string &valueSetName() const { return valueSetName_; }
    const std::string &valueSetHint() const { return valueSetHint_; }
    std::string fieldStatus() const;  // "Subject mapping: * Default"
    std::string valueStatus() const;  // "Value mapping: Default"
    bool fieldSetChooserEnabled() const { return fieldSets_.size() >= 2; }
    bool valueSetChooserEnabled() const { return valueSets_.size() >= 2; }
    // The write's counts of the last Finish.
    const ImportedCounts &lastWrite() const { return lastWrite_; }

    // ---- what the user does
    virtual void next() = 0;
    virtual void back() = 0;
    // On the options stage only.
    void selectYear(int index);
    void selectKind(ImportKind kind);

    // Value mapping.
    void linkLevel(int row, const std::string &level) { values_.setLevel(row, level); }
    void clearLevel(int row) { values_.clearLevel(row); }
    void setFullLevelsOnly(bool fullOnly) { values_.setFullLevelsOnly(fullOnly); }

    // The set choosers: false after the not-found message.
    bool chooseFieldSet(const std::string &name);
    bool chooseValueSet(const std::string &name);
    bool applyValueSet();
    // The save button: the dialog's logic set up for the stage's mapping kind (field on the field
    // stage, value on the value stage), then the writer its answer chooses.
    SaveTransform saveSetup() const;
    void saveMappingSet(const SaveTransform &answer);
    void reloadSets();
    // Whether the mapping the stage shows differs from its set (the "* " of its status line).
    bool stageMappingUnsaved() const;
    // Escape or the close box: true when the window may close. A mapping the stage shows that
    // differs from its set is not thrown away unasked ("Save changes before closing?"): Yes runs
    // `save` (the Save button's choice of set) and closes once the mapping is saved, No closes,
    // Cancel goes back to the stage.
    bool mayClose(const std::function<void()> &save);

protected:
    MappingImportWizard(MappingWizardParts parts, ui::UserInterface &ui, AssessmentServices services,
                        const MappingWizardProfile &profile, ColumnMapping columns = ColumnMapping());

    // Sets what the form shows of a stage (and builds what it needs).
    virtual void showStage(int stage) = 0;
    // The values the file holds for the sources (headings, aspects) linked to scored fields.
    virtual void addValues(const std::vector<std::string> &sources) = 0;
    // The rows to stage, from the file as mapped.
    virtual std::vector<StagedScores> stagedScores() = 0;
    // The pupil a staged UPN names (Pupils.dbf ordered by UPN): by default any pupil of that UPN.
    virtual PupilByUpn stagedPupilLookup(core::TableComponent &pupils);
    // The system and the file as the matching names them.
    virtual std::pair<std::string, std::string> matchingNames() const = 0;
    // Said before the preview report.
    virtual std::string previewNotice() const = 0;

    // The identity of the pupil Pupils.dbf stands on.
    static StagedPupil stagedIdentity(core::TableComponent &pupils);
    // The score of the level a file's value is linked to; nothing when it has none.
    std::optional<double> scoreOfMappedValue(const std::string &value) const;
    double nearestNcScore(double score) const;

    // The years of the import under way (chosen when the options stage was left); null before.
    const core::ImportRun *importRun() { return runner_.current() ? &runner_.current()->years : nullptr; }

    bool yes(const std::string &text, ui::MessageKind kind = ui::MessageKind::Confirmation);
    void error(const std::string &text);
    // The file dialog over the import folder; empty when cancelled.
    std::string chooseImportFile(const char *filter);
    // Leaving the options stage: the import of the file, its import log record of the year and
    // kind chosen, then the earlier-import question; false when the user declined.
    bool startImportRecord();
    void applyFieldMappingSet();
    // The value list of the sources linked to scored fields; false after the message when none is.
    bool buildValueList();
    // Leaving the value stage: the checks and questions, the staging rows, the matching and the
    // preview; false to stay.
    bool leaveValueStage();
    void finish();
    // The user quits: the import under way ends with the wizard.
    void quit();

    MappingWizardParts parts_;
    ui::UserInterface &ui_;
    AssessmentServices services_;
    const MappingWizardProfile &profile_;

    int stage_ = 1;
    bool closed_ = false;
    bool nextEnabled_ = false;
    std::string nextCaption_ = "Next";
    std::string path_;

    std::vector<std::string> yearLabels_;
    int yearIndex_ = 0;
    ImportKind kind_ = ImportKind::Results;

    ColumnMapping columns_;
    ValueMapping values_;
    std::vector<MappingSet> fieldSets_, valueSets_;
    MappingSet fieldSet_;
    std::string valueSetName_ = kDefaultSet, valueSetHint_, valueSetDescription_;
    bool matched_ = false;  // the staged rows were matched to pupils: Finish can write

private:
    std::vector<std::string> scoredFields();
    ImportSteps importSteps();
    // The stage's reading: the rows to stage, written into the staging table.
    void writeStaging(ImportRunState &run);
    void writeResults(ImportRunState &run);

    ImportedCounts lastWrite_;
    bool matchDeclined_ = false;  // the last staging ended at the matching
    validation::RecordMarks marks_;  // the pupils the last matching took, marked by the write
    ReadingImporter staging_;
    ImportRunner runner_;
};

}  // namespace tarlo::imports::assessment
