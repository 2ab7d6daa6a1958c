/*
 * Tracks which automatic targets of the shown pupil are unverified and which verifications await a
 * save. The unverified flags live in the shared EditCapture, so changes made there show here at
 * once, while the pending marks belong to the session. A mark is worked out from both on each
 * request, and verify and cancelVerification move only the pending half.
 */
#include "core/audit/TargetEditSession.h"

#include <stdexcept>
#include <string>

namespace tarlo::core {

namespace {

// Guards the array indexing: a kind other than 1 or 2 would otherwise be taken as 2.
void requireAspect(int kind, int aspect) {
    if ((kind != 1 && kind != 2) || aspect < 0 || aspect >= kAspectCount)
        throw std::out_of_range("No target of kind " + std::to_string(kind) + " for aspect " + std::to_string(aspect));
}

}  // namespace

// Can hand out a writable reference from a const method because capture_ is itself a reference to
// an outside object.
PerAspect<bool> &TargetEditSession::flags(int kind) const {
    return kind == 1 ? capture_.AutoTargetFlags1 : capture_.AutoTargetFlags2;
}

PerAspect<bool> &TargetEditSession::pending(int kind) { return kind == 1 ? pending1_ : pending2_; }
const PerAspect<bool> &TargetEditSession::pending(int kind) const { return kind == 1 ? pending1_ : pending2_; }

void TargetEditSession::showPupil(double pupilId, const PerAspect<bool> &unverified1,
                                  const PerAspect<bool> &unverified2) {
    shown_ = true;
    pupilId_ = pupilId;
    capture_.AutoTargetFlags1 = unverified1;
    capture_.AutoTargetFlags2 = unverified2;
    pending1_.fill(false);
    pending2_.fill(false);
}

void TargetEditSession::clear() {
    shown_ = false;
    pupilId_ = 0;
    capture_.AutoTargetFlags1.fill(false);
    capture_.AutoTargetFlags2.fill(false);
    pending1_.fill(false);
    pending2_.fill(false);
}

TargetMark TargetEditSession::mark(int kind, int aspect) const {
    requireAspect(kind, aspect);
    const auto i = static_cast<std::size_t>(aspect);
    // The flag is tested first, so a pending mark counts only while its target is still flagged
    // unverified.
    if (!shown_ || !flags(kind)[i]) return TargetMark::None;
    return pending(kind)[i] ? TargetMark::VerificationPending : TargetMark::Unverified;
}

bool TargetEditSession::isUnverified(int kind, int aspect) const {
    return mark(kind, aspect) == TargetMark::Unverified;
}

bool TargetEditSession::isPending(int kind, int aspect) const {
    return mark(kind, aspect) == TargetMark::VerificationPending;
}

bool TargetEditSession::verify(int kind, int aspect) {
    if (mark(kind, aspect) != TargetMark::Unverified) return false;
    // The unverified flag stays set until the save, which lets cancelVerification restore the mark
    // by dropping the pending one.
    pending(kind)[static_cast<std::size_t>(aspect)] = true;
    return true;
}

bool TargetEditSession::cancelVerification(int kind, int aspect) {
    if (mark(kind, aspect) != TargetMark::VerificationPending) return false;
    pending(kind)[static_cast<std::size_t>(aspect)] = false;
    return true;
}

void TargetEditSession::setUnverifiedFlags(int kind, const PerAspect<bool> &unverified) {
    requireAspect(kind, 0);
    flags(kind) = unverified;
    // Pending marks go only where the flag is now clear; the others wait for clearPending.
    for (int i = 0; i < kAspectCount; ++i)
        if (!unverified[static_cast<std::size_t>(i)]) pending(kind)[static_cast<std::size_t>(i)] = false;
}

void TargetEditSession::clearPending(int kind) {
    requireAspect(kind, 0);
    // A target whose flag is still set falls back to Unverified, so the new flags should be in
    // place first.
    pending(kind).fill(false);
}

}  // namespace tarlo::core
