/*
 * Sets Qt's media back end through the environment, keeping a value already there, and looks for a
 * default sound output.
 */
#include "pupils/evidence/MediaBackend.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtGlobal>

namespace tarlo::pupils::evidence {

void chooseMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool hasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

}  // namespace tarlo::pupils::evidence
