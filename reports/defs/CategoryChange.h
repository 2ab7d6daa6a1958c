#pragma once
// Whether a pupil's categories of need used for analysis differ from those its census needs give:
// the first census code that is a learning difficulty, else "None"; the first and second that are
// other needs, else "None". Values are compared trimmed and without regard to case; census codes in
// neither list are passed over.

#include <array>
#include <string>
#include <vector>

namespace tarlo::reports {

bool needsDifferFromCensus(const std::array<std::string, 3> &census, const std::array<std::string, 3> &analysis,
                           const std::vector<std::string> &learningDifficultyCodes,
                           const std::vector<std::string> &otherNeedCodes);

}  // namespace tarlo::reports
