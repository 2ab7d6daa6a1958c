#pragma once
// The sections of the UPN matching reports, the school's and the LA's, written once: each section's
// title and text (what its pupils mean and what to do), worded for the report that shows it.

#include <string>
#include <vector>

namespace tarlo::imports::pupils {

struct MatchUpnReportRequest;

// What the two reports word differently.
struct MatchSectionWords {
    // A first section lists the pupils in TARLO that nothing in the file matched (status -1): the
    // school's report. Section n then shows status n - 2, else status n - 1.
    bool tarloUnmatched = true;
    // The school number is one of the details compared (the LA's pupils come from many schools).
    bool schoolNumber = false;
    // The file's records are "the data exported from" the source (the school's), or the source itself.
    bool exportedData = true;
    // What the user is asked to cancel when a pupil's UPN belongs to another pupil.
    std::string cancelled = "roll forward";
};
MatchSectionWords schoolSectionWords();
MatchSectionWords laSectionWords();

// A section's number in the report: status -1 (pupils in TARLO alone) up to 5 (UPN and every
// detail equal).
int matchSectionNumber(int status, const MatchSectionWords &words);
// A section's title; none for status -1 in "Extract" (nothing in TARLO to compare with).
std::string matchSectionTitle(int status, const MatchSectionWords &words, const MatchUpnReportRequest &request);
// The lines of a section's text ("" an empty line), ending with the support line.
std::vector<std::string> matchSectionText(int status, const MatchSectionWords &words,
                                          const MatchUpnReportRequest &request);

}  // namespace tarlo::imports::pupils
