#include "libs/media/qt_module/media_backend.h"

#include <QByteArray>
#include <QtGlobal>

namespace zt::media {

void pinMediaBackend() {
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

}  // namespace zt::media
