#pragma once
// The UPN matching report of the LA's pupil import: the staged pupils of all the authority's
// schools in six sections, one a status from 0 (no match) to 5 (matched by UPN, every detail
// equal), each on new pages numbered from 1 under its title and the text that says what its pupils
// mean and what to do. From Section 2 on the pupil in the file stands beside the pupil held, the
// school number on both sides, differences in red and the matching UPN in bold.

#include <memory>
#include <string>
#include <vector>

#include "import/pupils/TfmMatchUpnReport.h"

namespace tarlo::imports::pupils {

// Six sections (a status below 0 is shown with 0), the school number on both sides, the file's
// value that matched in bold in every section.
MatchUpnLayout laMatchUpnLayout();

class TfmMatchUpnReportLaModule {
public:
    TfmMatchUpnReportLaModule(MatchUpnReportRequest request, const std::vector<MatchedPupil> &pupils);
    TfmMatchUpnReportLaModule(const TfmMatchUpnReportLaModule &) = delete;
    TfmMatchUpnReportLaModule &operator=(const TfmMatchUpnReportLaModule &) = delete;

    reports::Report &report() { return form_->report(); }

private:
    std::unique_ptr<reports::TableReport> form_;
};

}  // namespace tarlo::imports::pupils
