#pragma once
// Which Qt Multimedia plug-in serves the process. Debian ships a GStreamer and an FFmpeg plug-in; the
// recorder, the players and the chat sounds are checked against GStreamer, so that one is pinned.
// Qt reads the choice once, when Qt Multimedia is first used: the module's entry calls this before it
// hands out its first object.

namespace zt::media {

// Sets QT_MEDIA_BACKEND to "gstreamer" unless the environment already names a backend.
void pinMediaBackend();

}  // namespace zt::media
