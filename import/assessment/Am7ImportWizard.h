#pragma once
// The AM7 import wizard's logic (TfmAM7Import's behaviour without its widgets): the Excel/CSV
// wizard's frame over an Assessment Manager 7 results file. Stages: 1 file and its header, 2 year,
// kind of data and the result filter (a result set or a date range), 3 AM7 aspects to target
// fields, 4 value keys to levels, 6 finish (5 is the preview report). The value keys and their
// staging table (InterimAM7Values) are collected when Stage 2 is left; the restore point
// "BCK_AM7" is taken before the staging rows are built and put back when the write fails.

#include <optional>
#include <string>
#include <vector>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"
#include "core/ui/Message.h"
#include "import/assessment/Am7File.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/ColumnMapping.h"
#include "import/assessment/ImportedAssessments.h"
#include "import/assessment/MappingSets.h"
#include "import/assessment/SaveTransform.h"
#include "import/assessment/ValueMapping.h"

namespace tarlo::imports::assessment {

inline constexpr int kAm7ImportHelpContext = 11010;

bool OpenAM7ImportTables(core::AppContext &ctx);
bool OpenAM7ImportTablesWithRetry(core::AppContext &ctx, ui::UserInterface &ui);
void releaseAm7ImportTables(core::AppContext &ctx);

class Am7ImportWizard {
public:
    enum class Colour { Black, Red, Blue };

    Am7ImportWizard(core::AppContext &ctx, ui::UserInterface &ui, AssessmentServices services,
                    std::string mappingFolder);

    ui::UserInterface &userInterface() { return ui_; }
    int stage() const { return stage_; }
    bool closed() const { return closed_; }
    bool nextEnabled() const { return nextEnabled_; }
    std::string nextCaption() const { return nextCaption_; }
    bool saveVisible() const { return stage_ == 3 || stage_ == 4; }
    std::string saveCaption() const { return stage_ == 3 ? "Save subject mappings" : "Save value mappings"; }
    std::string stageTitle() const;

    // Stage 1: the file and its header.
    const std::string &filePath() const { return path_; }
    const std::string &headerText() const { return headerText_; }
    Colour headerColour() const { return headerColour_; }

    // Stage 2.
    const std::vector<std::string> &yearLabels() const { return yearLabels_; }
    int yearIndex() const { return yearIndex_; }
    void selectYear(int index);
    std::string importYear() const;
    std::string importYearLabel() const;
    std::string yearAheadLabel() const;
    ImportKind kind() const { return kind_; }
    void selectKind(ImportKind kind);
    std::string kindCaption(ImportKind kind) const;
    std::string importDescription() const;
    // "Please Select Result Set" then the file's result set names.
    std::vector<std::string> resultSetChoices() const;
    int resultSetIndex() const { return resultSetIndex_; }
    bool byResultSet() const { return filter_.byResultSet; }
    std::optional<dbf::Date> after() const { return filter_.after; }
    std::optional<dbf::Date> before() const { return filter_.before; }
    void chooseResultSetOption(bool byResultSet);
    void chooseResultSet(int index);
    void setAfter(std::optional<dbf::Date> day);
    void setBefore(std::optional<dbf::Date> day);
    const std::string &recordsText() const { return recordsText_; }
    Colour recordsColour() const { return recordsColour_; }

    // Stages 3 and 4.
    ColumnMapping &columns() { return columns_; }
    ValueMapping &values() { return values_; }
    bool linkAspect(int row, const std::string &aspect);
    void unlinkRow(int row);
    void linkLevel(int row, const std::string &level) { values_.setLevel(row, level); }
    void clearLevel(int row) { values_.clearLevel(row); }
    void setFullLevelsOnly(bool fullOnly) { values_.setFullLevelsOnly(fullOnly); }
    std::vector<std::string> fieldSetNames() const;
    std::vector<std::string> valueSetNames() const;
    const std::string &fieldSetName() const { return fieldSet_.name; }
    const std::string &valueSetName() const { return valueSetName_; }
    std::string fieldStatus() const;
    std::string valueStatus() const;
    bool chooseFieldSet(const std::string &name);
    bool chooseValueSet(const std::string &name);
    bool applyValueSet();
    SaveTransform saveSetup() const;
    void saveMappingSet(const SaveTransform &answer);
    const ImportedCounts &lastWrite() const { return lastWrite_; }

    // ---- actions
    void selectFile();
    bool readHeader(const std::string &path);
    void next();
    void back();

private:
    void showStage(int stage);
    void checkDateFilter(int causedBy);  // 0 option or chooser, 1 "after", 2 "before"
    bool loadFile();
    void leaveStage2();
    bool collectAspects();
    bool buildValueList();
    bool leaveStage4();
    bool buildStagingRows();
    void finish();
    bool yes(const std::string &text, ui::MessageKind kind = ui::MessageKind::Confirmation);
    void error(const std::string &text);
    std::vector<std::string> scoredFields();
    void reloadSets();

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    AssessmentServices services_;
    std::string mappingFolder_;

    int stage_ = 1;
    bool closed_ = false;
    bool nextEnabled_ = false;
    std::string nextCaption_ = "Next";
    std::string path_, fileStamp_, headerText_;
    Colour headerColour_ = Colour::Black;
    bool headerRead_ = false;
    Am7File file_;
    std::vector<std::string> yearLabels_;
    int yearIndex_ = 0;
    ImportKind kind_ = ImportKind::Results;
    core::ImportRun run_;
    core::TLogImportRecord record_;
    Am7Filter filter_;
    int resultSetIndex_ = 0;
    std::vector<std::size_t> filtered_;
    std::string recordsText_;
    Colour recordsColour_ = Colour::Blue;
    std::vector<std::pair<std::string, std::string>> aspectKeys_;  // aspect name, value key
    ColumnMapping columns_;
    ValueMapping values_;
    std::vector<MappingSet> fieldSets_, valueSets_;
    MappingSet fieldSet_;
    std::string valueSetName_ = kDefaultSet, valueSetDescription_;
    bool matched_ = false;
    std::string archive_;
    ImportedCounts lastWrite_;
};

}  // namespace tarlo::imports::assessment
