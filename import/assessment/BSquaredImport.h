#pragma once
// The B Squared import over the assessment procedure: an XML export of B Squared (a school with
// its completion percentage, its students, each student's assessment dates and the strand values
// recorded on each date, in "books") read through "BSquared.xtr". One staging row per pupil and
// assessment date of a chosen year; strand names placed on aspect columns; after matching, the
// values of the linked aspects rounded by the completion percentage, the foundation strands
// rescaled, and the values interpolated into scores through the B Squared cross-reference and
// coded on the NC scale.

#include <string>
#include <string_view>
#include <vector>

#include "core/LookupLists.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/XmlAssessmentFile.h"

namespace tarlo::imports::assessment {

// The staging column(s) of a result: none when its book is a primary one ("PRIMARY" in any case),
// when the strand name is not known, or for "Mathematics, Number" of the book "CORE NATIONAL
// CURRICULUM" (any case).
std::vector<std::string> bSquaredColumnsFor(std::string_view name, std::string_view book);
// After all results of a date are placed: Speaking and Listening given to both halves, Science to
// each of the four science strands that has none.
void combineBSquaredStrands(StagedValues &values);
// The school's completion percentage: the part before "%", as a whole number; 0 when it is none.
int bSquaredCompletionPercentage(std::string_view text);
// The academic year of a "DD-MM-YYYY" date; 0 when it is no such date.
int bSquaredAcademicYear(std::string_view date);

// x when its whole part is neither 14 nor 17; (x - 14) * 3 + 12 or (x - 17) * 3 + 15 when it is.
double RescaleBSquaredValue(double x);
// The NC score point of a B Squared value: below 0.1 none (0); below 2 taken as 2; otherwise
// interpolated between the map's entry for its whole part and the next entry, then the nearest
// point. No entry for the whole part: 0; the last entry: its own score.
double BSquaredValueToScore(double x, const core::StringList &scoreMap, const core::LevelTable &levels);

// The conversion of one staged row (the linked aspects' values become level codes).
struct BSquaredConversion {
    int completion = 0;  // percent
    std::vector<std::string> linked;
    const core::StringList *scoreMap = nullptr;
    const core::LevelTable *levels = nullptr;
    void apply(StagedValues &values) const;
};

class BSquaredImporter : public AssessmentImporter {
public:
    // `mode` "Import" (the menu's) or "Refresh"; `mappingFolder` holds "BSquared.xtr".
    BSquaredImporter(const XmlImportParts &parts, ui::UserInterface &ui, std::string mode, std::string mappingFolder);

    const ImportFormat &format() const override { return format_; }
    core::TableComponent &staging() override { return staging_; }
    std::vector<std::string> linkedAspects() const override;
    AssessmentTexts texts() const override;
    void read(ImportRunState &run) override;
    void convert(ImportRunState &run) override;

    int completion() const { return completion_; }

private:
    core::TableComponent &staging_;
    const core::LookupLists &lookups_;
    const core::YearGlobals &years_;
    ui::UserInterface &ui_;
    std::string mode_, mappingFolder_;
    ImportFormat format_;
    int completion_ = 0;
};

}  // namespace tarlo::imports::assessment
