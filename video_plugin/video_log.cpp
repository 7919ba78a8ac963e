/*
 * Defines the logging category that the plug-in's warnings and notes go to.
 */
#include "video_plugin/video_log.h"

namespace zantu_desktop_video {

Q_LOGGING_CATEGORY(lcVideo, "zt.video")

}  // namespace zantu_desktop_video
