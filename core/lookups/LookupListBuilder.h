#pragma once
// Builds the lookup lists of the context from the reference and settings tables, once per start.

#include <string>
#include <string_view>
#include <vector>

#include "core/LookupLists.h"
#include "core/lookups/ListLoaders.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::core {

// Every list in its order: NC years, the year binding (SetEffectiveYear, with the anonymised
// return state and the analysis notes), levels and scores, progression guidance, qualification
// types, fixed vocabularies, languages and ethnicities, aspects, subjects, external sources and
// their cross-references, restore-point kinds, the subject trees and the evidence file kinds.
// `view` is told what the effective year changes (may be null). Engine errors propagate, as does
// a reference table that breaks its rules (a level code outside 0 to the row count, not 26
// aspects): the load then ends with the start-up error.
void BuildLookupLists(core::AppContext &ctx, core::YearView *view);

// The pupil filter's captions in their order, the last naming the pupil premium years
// ("Pupils eligible in 2010/2011 for").
std::vector<std::string> pupilFilterCaptions(std::string_view previousYear, std::string_view currentYear);

// The evidence file kinds: ImageExtensions, VideoExtensions and AudioExtensions.
void FillEvidenceExtensions(core::LookupLists &lists);

// The result fields each external source feeds (Pivats4SourceFields ... BareOnlineSourceFields)
// from ExternalData.dbf, then the read-only aspect flags of data entry; again after the source
// settings are saved.
void LoadExternalSourceFields(ListLoaderParts parts);
// The modern foreign languages, "MFL" first.
void LoadMflLanguageCodes(LookupLists &lookups);

// A colour as PAspects.dbf names it ("clNavy") or as a number (decimal or "$00BBGGRR"), as
// 0xRRGGBB; black when unknown.
core::Rgb colourOf(std::string_view text);

}  // namespace tarlo::core
