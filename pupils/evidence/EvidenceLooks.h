#pragma once
// What an item of evidence looks like: the type text of a file and its pictures (the file's
// icon and the two drawings for a missing file and for sound). The painter, the browser and the
// evidence page take them from here.

#include <functional>
#include <string>

#include <QImage>
#include <QString>

namespace tarlo::core {
struct LookupLists;
}

namespace tarlo::pupils::evidence {

struct EvidenceLooks {
    // The file's type text: its extension's entry in the lists, else the desktop's name of the type.
    std::function<QString(const std::string &path)> typeText;
    // The file's icon as a picture.
    std::function<QImage(const std::string &path)> icon;
    // "Error.bmp": a missing file; "Audio.bmp": a sound.
    std::function<QImage()> errorPicture;
    std::function<QImage()> audioPicture;
};

// The looks the program uses.
EvidenceLooks standardEvidenceLooks(const core::LookupLists &lookups);

}  // namespace tarlo::pupils::evidence
