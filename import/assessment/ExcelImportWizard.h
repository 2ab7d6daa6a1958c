#pragma once
// The Excel/CSV import wizard's logic (TfmHDU_ExcelImport's behaviour without its widgets): the
// stages, what each checks before moving on, the file's grids, the column and value mappings,
// the staging rows, the write and the import log. The Qt form binds its controls to it and
// re-reads its state after every call; tests drive it the same way.
//
// Stages: 1 file, 2 year, kind of data, sheet and heading row, 3 first data row, 4 columns to
// target fields, 5 values to levels, 7 finish (6 is the preview report, without a page).
// Nothing live changes before Finish; the restore point "BCK_XLS" is taken on Finish, before
// the write, and put back when the write fails part-way.

#include <string>
#include <vector>

#include "import/assessment/ImportGrid.h"
#include "import/assessment/MappingImportWizard.h"

namespace tarlo::imports::assessment {

inline constexpr int kExcelImportHelpContext = 11510;

// The tables the wizard needs, opened exclusively (the current and earlier years, Pupils.dbf,
// the staging table and the four mapping-set tables); false on an engine error.
bool OpenExcelImportTables(const MappingWizardParts &parts);
// Five attempts, then Abort/Retry ("... to cancel this import.").
bool OpenExcelImportTablesWithRetry(const MappingWizardParts &parts, ui::UserInterface &ui);
void releaseExcelImportTables(const MappingWizardParts &parts);

class ExcelImportWizard : public MappingImportWizard {
public:
    ExcelImportWizard(MappingWizardParts parts, ui::UserInterface &ui, AssessmentServices services);

    // ---- what the form shows
    bool nextVisible() const override { return stage_ != 1; }
    std::string stageTitle() const override;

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

    std::string fieldSetGroupCaption() const;
    std::string valueSetGroupCaption() const;

    // ---- what the user does
    // The file dialog, then readFile.
    void selectFile();
    // Reads a workbook or CSV file into the grids; on success Stage 2 follows. False after the
    // parse message.
    bool readFile(const std::string &path);
    void selectSheet(int sheet);
    // A click on a row of the active grid: the heading row on Stage 2, the first data row on 3.
    void clickRow(int row);
    void next() override;
    void back() override;

    // Column mapping (Stage 4): the editor's changes, each followed by the Next rule.
    bool linkHeading(int row, const std::string &heading);
    void unlinkRow(int row);
    // The column of a target field's heading in the active grid; -1 when none.
    int columnOfField(const std::string &field) const;

private:
    void showStage(int stage) override;
    void addValues(const std::vector<std::string> &sources) override;
    std::vector<StagedScores> stagedScores() override;
    std::pair<std::string, std::string> matchingNames() const override;
    std::string previewNotice() const override;
    void refreshNext();
    void leaveStage2();

    std::string sourceDescription_;
    std::vector<ImportGrid> grids_;
    std::vector<bool> validHeading_;
    int active_ = -1;
    int headingRow_ = -1;
    int firstDataRow_ = -1;
};

}  // namespace tarlo::imports::assessment
