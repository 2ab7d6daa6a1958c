#include "pupils/evidence/EvidenceContext.h"

#include "core/AppContext.h"

namespace tarlo::pupils::evidence {

EvidenceParts evidenceParts(core::AppContext &ctx) {
    return {ctx.dmPupilData, ctx.dmSettings, ctx.folders, ctx.installation, ctx.years, ctx.lookups, ctx.aspects};
}

}  // namespace tarlo::pupils::evidence
