#pragma once
// The AM7 import wizard's logic (TfmAM7Import's behaviour without its widgets): the Excel/CSV
// wizard's frame over an Assessment Manager 7 results file. Stages: 1 file and its header, 2 year,
// kind of data and the result filter (a result set or a date range), 3 AM7 aspects to target
// fields, 4 value keys to levels, 6 finish (5 is the preview report). The value keys and their
// staging table (InterimAM7Values) are collected when Stage 2 is left; the restore point
// "BCK_AM7" is taken on Finish, before the write, and put back when the write fails.

#include <optional>
#include <string>
#include <vector>

#include "import/assessment/Am7File.h"
#include "import/assessment/MappingImportWizard.h"

namespace tarlo::imports::assessment {

inline constexpr int kAm7ImportHelpContext = 11010;

bool OpenAM7ImportTables(const MappingWizardParts &parts);
bool OpenAM7ImportTablesWithRetry(const MappingWizardParts &parts, ui::UserInterface &ui);
void releaseAm7ImportTables(const MappingWizardParts &parts);

class Am7ImportWizard : public MappingImportWizard {
public:
    enum class Colour { Black, Red, Blue };

    Am7ImportWizard(MappingWizardParts parts, ui::UserInterface &ui, AssessmentServices services,
                    std::string mappingFolder);

    std::string stageTitle() const override;

    // Stage 1: the file and its header.
    const std::string &headerText() const { return headerText_; }
    Colour headerColour() const { return headerColour_; }

    // Stage 2.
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

    // Stage 3.
    bool linkAspect(int row, const std::string &aspect);
    void unlinkRow(int row);

    // ---- actions
    void selectFile();
    bool readHeader(const std::string &path);
    void next() override;
    void back() override;

private:
    void showStage(int stage) override;
    void addValues(const std::vector<std::string> &sources) override;
    std::vector<StagedScores> stagedScores() override;
    PupilByUpn stagedPupilLookup(core::TableComponent &pupils) override;
    std::pair<std::string, std::string> matchingNames() const override;
    std::string previewNotice() const override;
    void checkDateFilter(int causedBy);  // 0 option or chooser, 1 "after", 2 "before"
    bool loadFile();
    void leaveStage2();
    bool collectAspects();

    std::string mappingFolder_;
    std::string headerText_;
    Colour headerColour_ = Colour::Black;
    bool headerRead_ = false;
    Am7File file_;
    Am7Filter filter_;
    int resultSetIndex_ = 0;
    std::vector<std::size_t> filtered_;
    std::string recordsText_;
    Colour recordsColour_ = Colour::Blue;
    std::vector<std::pair<std::string, std::string>> aspectKeys_;  // aspect name, value key
};

}  // namespace tarlo::imports::assessment
