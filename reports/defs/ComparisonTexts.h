#pragma once
// The paragraphs that the reports comparing pupils' progress against expectations print in their
// introductions, written once: the movement report and the progression guidance report say the
// same things about the basis need, missing levels and results out of range.

#include <string>

namespace tarlo::reports {

// How the basis need of the comparison is chosen.
extern const char *const kIntroBasisNeed;
// Pupils without a start or end level ("identified in blue").
extern const char *const kIntroMissingLevels;
// Results outside the 5th to 95th percentiles ("identified in red").
extern const char *const kIntroOutOfRange;

// The line naming the basis need of the comparison ("Ignore": the comparison ignores it).
std::string basisNeedLine(const std::string &basisNeedChoice);

}  // namespace tarlo::reports
