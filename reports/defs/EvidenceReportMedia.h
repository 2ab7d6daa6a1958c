#pragma once
// What the pupil evidence report (TfmPupilEvidenceReport) is given to find and picture evidence
// files, apart from the report itself, so that the evidence feature can fill it.

#include <functional>
#include <string>

#include <QImage>

namespace tarlo::reports {

// How the report finds and pictures the files; the program gives the evidence store's rules.
struct EvidenceReportMedia {
    // The full path of a stored evidence file or thumbnail; empty when the name is empty, unsafe
    // or not there.
    std::function<std::string(const std::string &fileName)> evidenceFile;
    std::function<std::string(const std::string &fileName)> thumbnailFile;
    // The kind of an existing file: the listed kind of its extension, else the desktop's name.
    std::function<std::string(const std::string &path)> typeText;
    // Whether the file is a sound file (by the listed extensions).
    std::function<bool(const std::string &path)> isAudio;
    // The desktop's icon for the file.
    std::function<QImage(const std::string &path)> fileIcon;
    QImage errorPicture;  // "Error.bmp"
    QImage audioPicture;  // "Audio.bmp"
};

}  // namespace tarlo::reports
