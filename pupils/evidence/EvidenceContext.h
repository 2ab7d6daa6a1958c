#pragma once
// The one place the evidence features take their parts from the application context: the pupil
// features' registration, the tests and the benchmarks hand the logic what this returns.

#include "pupils/evidence/EvidenceParts.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::pupils::evidence {

EvidenceParts evidenceParts(core::AppContext &ctx);

}  // namespace tarlo::pupils::evidence
