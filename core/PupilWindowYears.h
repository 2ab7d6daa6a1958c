#pragma once
// The years the per-pupil window's parts pass to one another: the year of the evidence page the
// data-entry frame shows, and the year whose evidence a chart click or the frame asks for. Both
// are four-digit academic years (the calendar year in which the year ends).

#include <string>

namespace tarlo::core {

struct PupilWindowYears {
    std::string EvidencePageYear;
    std::string EvidenceClickYear;
};

}  // namespace tarlo::core
