/*
 * Holds the fixed introduction paragraphs as constants and builds the one line that varies with
 * the chosen basis need.
 */
#include "reports/defs/ComparisonTexts.h"

namespace tarlo::reports {

// A const at namespace scope has internal linkage by default. The extern declarations in the
// header included above are what let other files link to these three.
const char *const kIntroBasisNeed =
    "Analysis is based on comparison of the pupil's start and end level against the percentiles for the appropriate "
    "subject, category of need and NC year.  Where the basis need for comparison is 'Default', the category of need "
    "used for comparison is determined as follows: if the pupil has a Degree of Learning Difficulty other than "
    "'None', then the basis need is the Degree of learning difficulty; otherwise, the basis need is the first "
    "non-blank Other category of need.";

const char *const kIntroMissingLevels =
    "Where a pupil is missing a specific start and/or end level, a comparison of progress vs expectations is not "
    "possible.  The names of such pupils are identified in blue.";

// The 'OOR' quoted here must stay the text the tables print, as guidancePercentile does.
const char *const kIntroOutOfRange =
    "Where a pupil's start or end level is significantly outside the 5th or 95th percentile for this subject for "
    "their age and category of need, calculation of movements in percentile ranking and levels of expected progress "
    "will be unreliable and will show as 'OOR' (Out Of Range).  The names of pupils with one or more results out of "
    "range are identified in red.";

// The comparison is exact: "Default" is printed as the need, and so would "ignore" or an empty
// string be.
std::string basisNeedLine(const std::string &basisNeedChoice) {
    return basisNeedChoice != "Ignore" ? "Basis need for comparison against expectations: " + basisNeedChoice
                                       : "Comparison against expectations ignores category of need";
}

}  // namespace tarlo::reports
