#pragma once
// The current-year progress report, the mid-year companion of the target report: last summer's
// result, the current result, progress to date, the current-year target, the progress still
// needed, the target progress for the year and the progress expected for it. Printed for the
// pupils chosen in the pupil browser ("CurrentPupilTargetReport") and for the pupil on screen.

#include "progress/PupilProgressReport.h"

namespace tarlo::progress {

class TfmCurrentPupilTargetRep : public PupilProgressReport {
public:
    explicit TfmCurrentPupilTargetRep(PupilProgressReportRequest request)
        : PupilProgressReport((request.view = ProgressView::CurrentYear, std::move(request))) {}
};

}  // namespace tarlo::progress
