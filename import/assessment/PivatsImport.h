#pragma once
// The PIVATS import over the assessment procedure: a CSV export of PIVATS 4 (one line per pupil
// and assessment, one column per subject score) or PIVATS 5 (one line per pupil, date and subject,
// with an outcome judgement), recognised by the column count of its first line (49 or 32: PIVATS
// 4; 19 or 26: PIVATS 5). Rows are loaded by position into the layout's staging table, dates and
// ICT scores normalised, one assessment per pupil and academic year kept (the latest), and scores
// or outcomes turned into level codes through the PIVATS cross-references.

#include <functional>
#include <string>
#include <string_view>

#include "import/assessment/AssessmentImport.h"

namespace tarlo::core {
class TdmImport;
}

namespace tarlo::imports::assessment {

// "JAN" ... "DEC" in any case to "01" ... "12"; anything else unchanged.
std::string MonthAbbrevToNumber(std::string_view month);
// A PIVATS 4 date as DD/MM/YYYY: DD-MMM-YY gets its century (20 up to 50, 19 from 51),
// DD-MMM-YYYY its month number; DD/MM/YYYY and blank stay as they are.
std::string normalisePivatsDate(std::string_view date);
// The PIVATS point nearest to `x` among the names of `ncScoreMap` ("=", "0=0", then point=code):
// 0 gives 0, a point gives itself, a tie the upper point, below the first point the first, above
// the last the last.
double NearestPivatsScore(double x, const std::vector<std::string> &ncScoreMap);

struct PivatsLayout {
    int columns = 0;
    std::string variant;      // "PIVATS 4" or "PIVATS 5"
    std::string stagingFile;  // the file taInterimPivats is switched to
    bool loadsPivats5Data = false;
    std::string auditMethod;
    std::string invalidScoreLine;
};
// The layout of a first-line column count; null for an unknown one.
const PivatsLayout *pivatsLayoutFor(int columns);
// The column count of a first line (blanks become "_", one trailing comma dropped, split at
// commas) and whether it is a header (its first item "UPN"). An empty line counts 0.
int pivatsColumnCount(std::string_view firstLine, bool &header);

struct PivatsServices {
    // The subjects dialog for the variant ("PIVATS 4"); false when cancelled.
    std::function<bool(const std::string &variant)> chooseSubjects;
};

// What the PIVATS import uses of the program.
struct PivatsParts {
    core::TdmImport &imports;  // its staging tables
    const core::LookupLists &lookups;
    const core::YearGlobals &years;
    core::AuditGlobals &audit;  // the file's layout decides the run's method
};

class PivatsImporter : public AssessmentImporter {
public:
    PivatsImporter(const PivatsParts &parts, ui::UserInterface &ui, PivatsServices services);

    const ImportFormat &format() const override { return format_; }
    core::TableComponent &staging() override;
    std::vector<std::string> linkedAspects() const override;
    AssessmentTexts texts() const override;
    void inspect(ImportRunState &run) override;
    void read(ImportRunState &run) override;
    void convert(ImportRunState &run) override;
    bool convertsBeforeMatching() const override { return true; }

    const PivatsLayout *layout() const { return layout_; }
    // The variant of the file read ("PIVATS 4").
    std::string previewKind() const override;

private:
    void load(ImportRunState &run, const std::string &copy);
    void collatePivats5Data();
    void normaliseDates();
    void filterYears(ImportRunState &run);
    void averageIct();
    void removeDuplicates();

    PivatsParts parts_;
    ui::UserInterface &ui_;
    PivatsServices services_;
    ImportFormat format_;
    const PivatsLayout *layout_ = nullptr;
    bool header_ = false;
};

}  // namespace tarlo::imports::assessment
