#pragma once
// What the data-entry frame shows of the current pupil's automatic targets: which are still
// unverified and which the user has verified but not yet saved. The frame renders it (the red and
// green targets); the audit trail reads it when the record is posted and updates it afterwards.
//
// The unverified flags are the edit capture's AutoTargetFlags1 and AutoTargetFlags2; the session
// adds the pupil they describe and the verifications pending.

#include "core/audit/EditCapture.h"

namespace tarlo::core {

enum class TargetMark {
    None,                 // not an automatic target, or verified
    Unverified,           // an automatic target nobody has verified
    VerificationPending,  // verified by the user, written at the next save
};

class TargetEditSession {
public:
    explicit TargetEditSession(EditCapture &capture) : capture_(capture) {}

    // The frame shows this pupil, whose unverified automatic targets of each kind are given.
    void showPupil(double pupilId, const PerAspect<bool> &unverified1, const PerAspect<bool> &unverified2);
    // No pupil shown: every mark is None.
    void clear();
    bool showsPupil(double pupilId) const { return shown_ && pupilId_ == pupilId; }
    double pupilId() const { return pupilId_; }

    // kind: 1 current-year targets, 2 year-ahead targets; aspect 0..25.
    TargetMark mark(int kind, int aspect) const;
    bool isUnverified(int kind, int aspect) const;
    bool isPending(int kind, int aspect) const;
    // Unverified -> pending; false when the target is not unverified.
    bool verify(int kind, int aspect);
    // Pending -> unverified; false when nothing was pending.
    bool cancelVerification(int kind, int aspect);

    // After a save: the flags the audit left, pending verifications done.
    void setUnverifiedFlags(int kind, const PerAspect<bool> &flags);
    void clearPending(int kind);

private:
    PerAspect<bool> &flags(int kind) const;
    PerAspect<bool> &pending(int kind);
    const PerAspect<bool> &pending(int kind) const;

    EditCapture &capture_;
    bool shown_ = false;
    double pupilId_ = 0;
    PerAspect<bool> pending1_{};
    PerAspect<bool> pending2_{};
};

}  // namespace tarlo::core
