#pragma once
// Which evidence files the desktop may open, by their MIME type read from the content and from
// the name (QMimeDatabase): both must be a picture, sound, video, PDF, text, RTF, office or
// OpenDocument type. Executables, scripts, desktop entries and unknown types are refused.

#include <string>

#include "pupils/evidence/EvidenceLaunch.h"

namespace tarlo::pupils::evidence {

class QtEvidenceFileTypes : public EvidenceFileTypes {
public:
    bool openable(const std::string &path) override;
};

// The decision on two MIME type names (the content's, the name's); exposed for tests.
bool openableTypes(const std::string &byContent, const std::string &byName);

}  // namespace tarlo::pupils::evidence
