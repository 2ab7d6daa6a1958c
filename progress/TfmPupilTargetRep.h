#pragma once
// The target versus actual report: one page per pupil with last summer's result, this summer's
// target and this summer's result for every aspect and subject-group average, whether the target
// was met (a tick, or the difference in colour), and actual progress against target progress and
// against the progress the national percentiles expect, with the key to its colours. Printed for
// the pupils chosen in the pupil browser ("IndividualPupilTargetReport") and for the pupil on
// screen in the per-pupil window.

#include "progress/PupilProgressReport.h"

namespace tarlo::progress {

class TfmPupilTargetRep : public PupilProgressReport {
public:
    explicit TfmPupilTargetRep(PupilProgressReportRequest request)
        : PupilProgressReport((request.view = ProgressView::Targets, std::move(request))) {}
};

}  // namespace tarlo::progress
