/*
 * Names the Qt Multimedia backend through the environment; a variable already set, even empty,
 * wins.
 */
#include "libs/media/qt_module/media_backend.h"

#include <QByteArray>
#include <QtGlobal>

namespace zt::media {

void pinMediaBackend() {
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
#endif
}

}  // namespace zt::media
