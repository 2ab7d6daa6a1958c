#pragma once
// The 'end of year' progress report: one page per pupil with the results of the last two
// summers, the current-year and year-ahead targets, the progress between them and the progress
// the national percentiles expect. Printed for the pupils chosen in the pupil browser
// ("IndividualPupilPLevelReport") and for the pupil on screen in the per-pupil window.

#include "progress/ProgressParts.h"
#include "progress/PupilProgressReport.h"

namespace tarlo::progress {

class TfmPupilRep : public PupilProgressReport {
public:
    explicit TfmPupilRep(PupilProgressReportRequest request)
        : PupilProgressReport((request.view = ProgressView::Results, std::move(request))) {}
};

// A request of the running program for a view: the current year's rows as `data` gives them
// (the whole table in its filter and order, or the current record only), each page read from the
// tables as the row prints, its expected progress on the basis need `basisNeedChoice`.
PupilProgressReportRequest contextReportRequest(const ProgressParts &parts, ProgressView view,
                                                std::unique_ptr<reports::RowSource> data,
                                                const std::string &basisNeedChoice);

}  // namespace tarlo::progress
