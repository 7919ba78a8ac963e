#pragma once
// Small media files for the backend tests, made on the spot with the ffmpeg command from its built-in
// (lavfi) sources, and ffprobe's view of what the plug-in wrote.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace zantu_desktop_video::testing {

// Runs `ffmpeg -y -hide_banner -loglevel error <arguments>`; false (with its messages in `errors`)
// when it fails or is missing.
bool runFfmpeg(const QStringList& arguments, QString* errors = nullptr);

// ffprobe's JSON report ("streams" with counted frames, "format") of a file; empty on failure.
QJsonObject ffprobe(const QString& path);

// The first stream of a codec type ("video", "audio") in an ffprobe report; empty when there is none.
QJsonObject firstStream(const QJsonObject& report, const QString& type);

// The first video frame of a file, upright as ffmpeg shows it, as 8-bit grey rows; empty on failure.
QByteArray firstFrameGrey(const QString& path, int* width, int* height);

}  // namespace zantu_desktop_video::testing
