#pragma once
// Qt's media back end for the evidence player and video thumbnails. FFmpeg is taken unless the
// user chose one (QT_MEDIA_BACKEND): the GStreamer back end of this Qt crashes when a GStreamer
// element it expects is not installed. Call before the first QMediaPlayer of the process.

namespace tarlo::pupils::evidence {

void chooseMediaBackend();
// Whether the computer has a sound output; the player plays pictures only without one (a sound
// output without a device makes this Qt's FFmpeg back end crash).
bool hasAudioOutput();

}  // namespace tarlo::pupils::evidence
