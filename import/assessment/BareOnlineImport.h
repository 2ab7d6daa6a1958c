#pragma once
// The BAREonline import over the assessment procedure: an XML export of BAREonline (its pupils,
// each pupil's annual summaries "2009-2010" and one achievement per subject of each) read through
// "BareOnline.xtr". One staging row per pupil and academic year of a chosen year, subjects placed
// on aspect columns by subject and subject root (case counts); after matching, the achievements
// of the linked aspects are taken as scores and coded on the NC scale.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/XmlAssessmentFile.h"

namespace tarlo::imports::assessment {

// The staging columns of a result, by the first line of the subject table that matches; none for
// a subject the table does not list.
std::vector<std::string> bareOnlineColumnsFor(std::string_view subject, std::string_view subjectRoot);
// After all results of a year are placed: Speaking and Listening given to both halves, Science to
// each of the four science strands that is blank.
void combineBareOnlineSubjects(StagedValues &values);
// The calendar year an academic year "YYYY-YYYY" ends in (its characters 6-9); 0 for anything
// shorter or not a year.
int bareOnlineYearEnd(std::string_view year);
// The assessment date of a staged year: 31 August of its end, except in the effective year
// before 1 September of it, which takes today's date.
dbf::Date bareOnlineAssessedDate(int yearEnd, int effectiveYear, dbf::Date today);

class BareOnlineImporter : public AssessmentImporter {
public:
    // `mode` "Refresh" (the menu's) or "Import"; `mappingFolder` holds "BareOnline.xtr"; `today`
    // is the clock of the assessment dates.
    BareOnlineImporter(const XmlImportParts &parts, ui::UserInterface &ui, std::string mode, std::string mappingFolder,
                       std::function<dbf::Date()> today);

    const ImportFormat &format() const override { return format_; }
    core::TableComponent &staging() override { return staging_; }
    std::vector<std::string> linkedAspects() const override;
    AssessmentTexts texts() const override;
    void read(ImportRunState &run) override;
    void convert(ImportRunState &run) override;

private:
    core::TableComponent &staging_;
    const core::LookupLists &lookups_;
    const core::YearGlobals &years_;
    ui::UserInterface &ui_;
    std::string mode_, mappingFolder_;
    std::function<dbf::Date()> today_;
    ImportFormat format_;
};

}  // namespace tarlo::imports::assessment
