#pragma once
// Which Qt Multimedia plug-in serves the process. Debian ships a GStreamer and an FFmpeg plug-in; the
// recorder, the players and the chat sounds are checked against GStreamer, so that one is pinned.
// Qt reads the choice once, when Qt Multimedia is first used: call this before that (every object of
// this library calls it in its constructor, and the application calls it at start).

namespace zt::media {

// Sets QT_MEDIA_BACKEND to "gstreamer" unless the environment already names a backend.
void pinMediaBackend();

}  // namespace zt::media
