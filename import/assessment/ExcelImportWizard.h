#pragma once
// The Excel/CSV import wizard's logic (TfmHDU_ExcelImport's behaviour without its widgets): the
// stages, what each checks before moving on, the file's grids, the column and value mappings,
// the staging rows, the write and the import log. The Qt form binds its controls to it and
// re-reads its state after every call; tests drive it the same way.
//
// Stages: 1 file, 2 year, kind of data, sheet and heading row, 3 first data row, 4 columns to
// target fields, 5 values to levels, 7 finish (6 is the preview report, without a page).
// Nothing live changes before Finish; the restore point "BCK_XLS" is taken before the staging
// rows are built and put back when the write fails part-way.

#include <optional>
#include <string>
#include <vector>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"
#include "core/ui/Message.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/ColumnMapping.h"
#include "import/assessment/ImportGrid.h"
#include "import/assessment/ImportedAssessments.h"
#include "import/assessment/MappingSets.h"
#include "import/assessment/SaveTransform.h"
#include "import/assessment/ValueMapping.h"

namespace tarlo::imports::assessment {

inline constexpr int kExcelImportHelpContext = 11510;

// The tables the wizard needs, opened exclusively (the current and earlier years, Pupils.dbf,
// the staging table and the four mapping-set tables); false on an engine error.
bool OpenExcelImportTables(core::AppContext &ctx);
// Five attempts, then Abort/Retry ("... to cancel this import.").
bool OpenExcelImportTablesWithRetry(core::AppContext &ctx, ui::UserInterface &ui);
void releaseExcelImportTables(core::AppContext &ctx);

class ExcelImportWizard {
public:
    ExcelImportWizard(core::AppContext &ctx, ui::UserInterface &ui, AssessmentServices services);

    ui::UserInterface &userInterface() { return ui_; }

    // ---- what the form shows
    int stage() const { return stage_; }
    bool closed() const { return closed_; }
    bool nextVisible() const { return stage_ != 1; }
    bool backVisible() const { return stage_ != 1; }
    bool nextEnabled() const { return nextEnabled_; }
    std::string nextCaption() const { return nextCaption_; }
    bool saveVisible() const { return stage_ == 4 || stage_ == 5; }
    std::string saveCaption() const { return stage_ == 4 ? "Save Field Mappings" : "Save value mappings"; }
    std::string stageTitle() const;

    const std::vector<std::string> &yearLabels() const { return yearLabels_; }
    int yearIndex() const { return yearIndex_; }
    std::string importYear() const;       // "2011"
    std::string importYearLabel() const;  // "2010/2011"
    std::string yearAheadLabel() const;   // "2011/2012"
    ImportKind kind() const { return kind_; }
    std::string kindCaption(ImportKind kind) const;
    std::string importTypeText() const { return kindCaption(kind_); }
    std::string importDescription() const;  // "Importing assessment results for 2010/2011"

    const std::string &filePath() const { return path_; }
    const std::string &sourceDescription() const { return sourceDescription_; }
    const std::vector<ImportGrid> &grids() const { return grids_; }
    int activeGrid() const { return active_; }
    // Shown to the user while the heading row is chosen: the sheet tabs but the active one are
    // hidden from Stage 3 on.
    bool sheetTabVisible(int sheet) const { return stage_ <= 2 || sheet == active_; }
    int headingRow() const { return headingRow_; }
    int firstDataRow() const { return firstDataRow_; }
    // The row-number column: "HEADINGS" on the heading row.
    std::string rowLabel(int row) const;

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
    std::string fieldSetGroupCaption() const;
    bool valueSetChooserEnabled() const { return valueSets_.size() >= 2; }
    std::string valueSetGroupCaption() const;
    // The write's counts of the last Finish.
    const ImportedCounts &lastWrite() const { return lastWrite_; }

    // ---- what the user does
    // The file dialog, then readFile.
    void selectFile();
    // Reads a workbook or CSV file into the grids; on success Stage 2 follows. False after the
    // parse message.
    bool readFile(const std::string &path);
    void selectYear(int index);
    void selectKind(ImportKind kind);
    void selectSheet(int sheet);
    // A click on a row of the active grid: the heading row on Stage 2, the first data row on 3.
    void clickRow(int row);
    void next();
    void back();

    // Column mapping (Stage 4): the editor's changes, each followed by the Next rule.
    bool linkHeading(int row, const std::string &heading);
    void unlinkRow(int row);
    // The column of a target field's heading in the active grid; -1 when none.
    int columnOfField(const std::string &field) const;

    // Value mapping (Stage 5).
    void linkLevel(int row, const std::string &level);
    void clearLevel(int row);
    void setFullLevelsOnly(bool fullOnly);

    // The set choosers: false after the not-found message.
    bool chooseFieldSet(const std::string &name);
    bool chooseValueSet(const std::string &name);
    bool applyValueSet();
    // The save button: the dialog's logic set up for the stage's mapping kind (field on Stage 4,
    // value on Stage 5), then the writer its answer chooses.
    SaveTransform saveSetup() const;
    void saveMappingSet(const SaveTransform &answer);
    void reloadSets();

private:
    void showStage(int stage);
    void refreshNext();
    void leaveStage2();
    void applyFieldMappingSet();
    bool buildValueList();
    bool leaveStage5();
    bool buildStagingRows();
    void finish();
    bool yes(const std::string &text, ui::MessageKind kind = ui::MessageKind::Confirmation);
    void error(const std::string &text);
    std::vector<std::string> scoredFields();

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    AssessmentServices services_;

    int stage_ = 1;
    bool closed_ = false;
    bool nextEnabled_ = false;
    std::string nextCaption_ = "Next";

    std::vector<std::string> yearLabels_;
    int yearIndex_ = 0;
    ImportKind kind_ = ImportKind::Results;
    core::ImportRun run_;
    core::TLogImportRecord record_;

    std::string path_, fileStamp_, sourceDescription_;
    std::vector<ImportGrid> grids_;
    std::vector<bool> validHeading_;
    int active_ = -1;
    int headingRow_ = -1;
    int firstDataRow_ = -1;

    ColumnMapping columns_;
    ValueMapping values_;
    std::vector<MappingSet> fieldSets_, valueSets_;
    MappingSet fieldSet_;
    std::string valueSetName_ = kDefaultSet, valueSetHint_, valueSetDescription_;
    bool matched_ = false;
    std::string archive_;  // the restore point of the last staging build
    ImportedCounts lastWrite_;
};

}  // namespace tarlo::imports::assessment
