#pragma once
// The logging category of the desktop video plug-in ("zt.video").

#include <QLoggingCategory>

namespace zantu_desktop_video {

Q_DECLARE_LOGGING_CATEGORY(lcVideo)

}  // namespace zantu_desktop_video
