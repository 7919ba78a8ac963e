/*
 * Runs the ffmpeg and ffprobe commands as child processes and turns their output into values that
 * tests can compare. Both tools go through one helper that starts the process, waits for it and
 * reports plain success or failure. The frame reader first asks ffprobe for the stored size and
 * rotation, then has ffmpeg decode one frame, so its size and its pixels come from two separate
 * runs.
 */
#include "video_plugin/testing/media_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace zantu_desktop_video::testing {

namespace {

bool run(const QString& program, const QStringList& arguments, QByteArray* out, QString* errors) {
    QProcess process;
    process.start(program, arguments);
    // A command that cannot be started fails here as well, since the wait then returns false. The
    // wait is capped at 60 seconds; after that the QProcess destructor kills a child that is still
    // running.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (errors != nullptr) {
            *errors = QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
        }
        return false;
    }
    if (out != nullptr) {
        *out = process.readAllStandardOutput();
    }
    return true;
}

}  // namespace

bool runFfmpeg(const QStringList& arguments, QString* errors) {
    // The general options go in front, so the caller's list may end with its output file.
    return run(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                           QStringLiteral("error")} +
                   arguments,
               nullptr, errors);
}

QJsonObject ffprobe(const QString& path) {
    QByteArray out;
    if (!run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
              QStringLiteral("-show_streams"), QStringLiteral("-show_format"), QStringLiteral("-of"),
              QStringLiteral("json"), path},
             &out, nullptr)) {
        return {};
    }
    // Output that does not parse gives a null document, whose object is empty, the same result as
    // a failed run.
    return QJsonDocument::fromJson(out).object();
}

QJsonObject firstStream(const QJsonObject& report, const QString& type) {
    for (const QJsonValue& stream : report.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type) {
            return stream.toObject();
        }
    }
    return {};
}

QByteArray firstFrameGrey(const QString& path, int* width, int* height) {
    const QJsonObject video = firstStream(ffprobe(path), QStringLiteral("video"));
    if (video.isEmpty()) {
        return {};
    }
    // Grey output has one byte per pixel and no row padding, so a 16x8 video gives 128 bytes. On
    // the failure returns, width and height keep the caller's values.
    QByteArray out;
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
              QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
              QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
              QStringLiteral("-")},
             &out, nullptr)) {
        return {};
    }
    // ffmpeg turns rotated video upright: a quarter turn swaps the stored sides.
    *width = video.value(QStringLiteral("width")).toInt();
    *height = video.value(QStringLiteral("height")).toInt();
    for (const QJsonValue& entry : video.value(QStringLiteral("side_data_list")).toArray()) {
        const int rotation = entry.toObject().value(QStringLiteral("rotation")).toInt();
        // A video stored as 16x8 with a rotation of 90 or -90 is reported as 8x16. A half turn
        // keeps the sides as they are.
        if (rotation == 90 || rotation == -90 || rotation == 270 || rotation == -270) {
            std::swap(*width, *height);
        }
    }
    return out;
}

}  // namespace zantu_desktop_video::testing
