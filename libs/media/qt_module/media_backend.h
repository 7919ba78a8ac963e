#pragma once
// Which Qt Multimedia plug-in serves the process. Debian ships a GStreamer and an FFmpeg plug-in; the
// recorder, the players and the chat sounds are checked against GStreamer, so that one is pinned on
// Linux. The Windows program ships only Qt's Media Foundation plug-in, and a backend named but not
// there ends the process on the first Qt Multimedia object: there Qt keeps its own choice.
// Qt reads the choice once, when Qt Multimedia is first used: the module's entry calls this before it
// hands out its first object.

namespace zt::media {

// Sets QT_MEDIA_BACKEND to "gstreamer" unless the environment already names a backend (not on
// Windows).
void pinMediaBackend();

}  // namespace zt::media
