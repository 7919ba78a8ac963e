/*
 * Answers the questions asked about a video by combining a remembered probe, the plug-in's calls
 * and files in work folders of its own. The questions about length, encoders, sending as is and
 * compressing start with probeOf, so asking several about one path costs one plug-in call.
 * Compressing makes a fresh folder and remembers it as the current one, and a poster made
 * afterwards lands beside that video. The folders pile up in a list until clean removes them.
 */
#include "zantu_desktop_video/desktop_video_compressor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <stdexcept>

#include "core/storage/app_directories.h"
#include "libs/private_files/private_files.h"
#include "zantu_desktop_video/mp4_fast_start.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcDesktopVideo, "zt.video.desktop")

namespace zt {

namespace {

QString what(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace

// The size is taken from the decoded picture and not from the header alone, so a file that cannot
// be decoded gives none.
std::optional<QSize> posterImageSize(const QString& path) {
    QImageReader reader(path);
    const QImage frame = reader.read();
    if (frame.isNull()) {
        qCWarning(lcDesktopVideo).noquote() << u"⚠️ Could not read the poster: "_s + reader.errorString();
        return std::nullopt;
    }
    return frame.size();
}

DesktopVideoCompressor::DesktopVideoCompressor(DesktopVideo video, QString temporary)
    : video_(std::move(video)), temporary_(std::move(temporary)) {}

// Remembers the answer for one path at a time; asking about another path replaces it. The file
// itself is not compared, so a file changed under the same path keeps its old answer.
QCoro::Task<std::optional<DesktopVideoProbe>> DesktopVideoCompressor::probeOf(QString path) {
    // The second half makes a path whose answer was none get asked again instead of being
    // remembered as unreadable.
    if (probedPath_ == path && probe_) {
        co_return probe_;
    }
    try {
        QCoro::Task<std::optional<DesktopVideoProbe>> asked = video_.probe(path);
        std::optional<DesktopVideoProbe> probe = co_await std::move(asked);
        probe_ = probe;
        probedPath_ = path;
        co_return probe;
    } catch (const std::exception& error) {
        qCWarning(lcDesktopVideo).noquote() << u"⚠️ Could not read the video: "_s + what(error);
    }
    // Reached only after a failure. Path and probe are dropped together so that neither is paired
    // with a leftover of the other.
    probe_.reset();
    probedPath_.reset();
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> DesktopVideoCompressor::lengthOf(QString path) {
    QCoro::Task<std::optional<DesktopVideoProbe>> asked = probeOf(path);
    const std::optional<DesktopVideoProbe> probe = co_await std::move(asked);
    if (!probe || !probe->duration) {
        co_return std::nullopt;
    }
    // Milliseconds become microseconds here: a probe of 3000 ms returns 3000000. The durationMs of
    // a CompressedClip stays in milliseconds.
    co_return qint64(probe->duration->count()) * 1000;
}

// An audio encoder is asked for only when the clip has sound, so a silent clip can be compressed
// on a system with just a video encoder.
QCoro::Task<bool> DesktopVideoCompressor::canCompress(QString path) {
    QCoro::Task<std::optional<DesktopVideoProbe>> asked = probeOf(path);
    const std::optional<DesktopVideoProbe> probe = co_await std::move(asked);
    if (!probe || !probe->hasVideo) {
        co_return false;
    }
    try {
        QCoro::Task<bool> encoders = video_.hasEncoders(probe->hasAudio);
        const bool has = co_await std::move(encoders);
        co_return has;
    } catch (const std::exception& error) {
        qCWarning(lcDesktopVideo).noquote()
            << u"⚠️ Could not ask for the system's encoders: "_s + what(error);
    }
    co_return false;
}

QCoro::Task<std::optional<CompressedClip>> DesktopVideoCompressor::sendableAsIs(QString path) {
    QCoro::Task<std::optional<DesktopVideoProbe>> asked = probeOf(path);
    const std::optional<DesktopVideoProbe> probe = co_await std::move(asked);
    // The clip has to be an MP4 with H.264 video, and its sound, if it has any, has to be AAC. A
    // silent clip passes whatever the aac flag says.
    if (!probe || !probe->mp4 || !probe->h264 || !probe->hasVideo || (probe->hasAudio && !probe->aac)) {
        co_return std::nullopt;
    }
    const QFileInfo file(path);
    // The probe may be a remembered one, so it does not prove that the file still exists.
    if (!file.exists()) {
        throw std::runtime_error("the video file is gone: " + path.toStdString());
    }
    CompressedClip clip{path, file.size(), std::nullopt};
    if (probe->duration) {
        clip.durationMs = qint64(probe->duration->count());
    }
    co_return clip;
}

// The name is the time in milliseconds times 1000, which leaves the last three digits free for the
// counter: if the folder ending in 000 is taken, the next try in that millisecond ends in 001.
// Throws when the folder cannot be created.
QString DesktopVideoCompressor::makeWorkFolder() {
    const QString base = temporary_.isEmpty() ? AppDirectories::system().temporary : temporary_;
    QString folder = base + u"/zantu_video_"_s + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    // Two attempts within one millisecond still get folders of their own.
    for (int n = 1; QFileInfo::exists(folder) || madeFolders_.contains(folder); ++n) {
        folder = base + u"/zantu_video_"_s + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000 + n);
    }
    if (!private_files::ensureFolder(folder)) {
        throw std::runtime_error("cannot create the work folder " + folder.toStdString());
    }
    madeFolders_.append(folder);
    workFolder_ = folder;
    return folder;
}

QCoro::Task<std::optional<CompressedClip>> DesktopVideoCompressor::compress(QString path, VideoStep step,
                                                                            VideoProgress onProgress) {
    QCoro::Task<std::optional<DesktopVideoProbe>> asked = probeOf(path);
    const std::optional<DesktopVideoProbe> probe = co_await std::move(asked);
    // These checks come before makeWorkFolder, so a video that cannot be compressed leaves no
    // folder behind. The duration is required because it is passed on to the plug-in.
    if (!probe || !probe->hasVideo || !probe->duration || probe->width <= 0 || probe->height <= 0) {
        co_return std::nullopt;
    }
    const QSize size = videoFitFor(probe->width, probe->height, step);
    const QString output = makeWorkFolder() + u"/video.mp4"_s;
    const VideoStepSpec rates = videoStepSpec(step);
    DesktopCompressAnswer answer;
    try {
        QCoro::Task<DesktopCompressAnswer> compressing =
            video_.compress(path, output, size.width(), size.height(), rates.videoKbps, rates.audioKbps,
                            *probe->duration, probe->hasAudio, onProgress);
        answer = co_await std::move(compressing);
    } catch (const std::exception& error) {
        qCWarning(lcDesktopVideo).noquote() << u"⚠️ Compressing the video failed: "_s + what(error);
        co_return std::nullopt;
    }
    if (answer.result == DesktopCompressResult::failed) {
        qCWarning(lcDesktopVideo).noquote()
            << u"⚠️ Compressing the video failed: "_s + answer.error.value_or(u"no reason"_s);
        co_return std::nullopt;
    }
    // A done answer is not enough: without the output file there is no clip.
    if (answer.result == DesktopCompressResult::cancelled || !QFileInfo::exists(output)) {
        co_return std::nullopt;
    }
    // A failure here is only logged, and the clip is still returned with its index where the
    // encoder left it.
    try {
        QCoro::Task<bool> fastStart = mp4FastStart(output);
        co_await std::move(fastStart);
    } catch (const std::exception& error) {
        qCWarning(lcDesktopVideo).noquote()
            << u"⚠️ Could not move the video's index to the front: "_s + what(error);
    }
    // The size is read after the fast start, so it describes the file as it then stands. The
    // duration is that of the source's probe and is not measured on the output.
    co_return CompressedClip{output, QFileInfo(output).size(), qint64(probe->duration->count())};
}

QCoro::Task<std::optional<QString>> DesktopVideoCompressor::poster(QString path) {
    try {
        // Uses the folder of the latest compression, or makes one when there is none yet, as for a
        // video sent as it is.
        const QString folder = workFolder_ ? *workFolder_ : makeWorkFolder();
        const QString output = folder + u"/poster.jpg"_s;
        QCoro::Task<bool> asked = video_.poster(path, output);
        const bool written = co_await std::move(asked);
        // The plug-in's word is checked against the file, since a 0-byte poster is of no use.
        if (written && QFileInfo(output).exists() && QFileInfo(output).size() >= 1) {
            co_return output;
        }
    } catch (const std::exception& error) {
        qCWarning(lcDesktopVideo).noquote() << u"⚠️ Could not make a poster: "_s + what(error);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QSize>> DesktopVideoCompressor::imageSize(QString path) {
    co_return posterImageSize(path);
}

// Only passes the request on. A compression in flight returns through its own answer, so its
// caller still has to wait for that.
QCoro::Task<void> DesktopVideoCompressor::cancel() {
    try {
        QCoro::Task<void> asked = video_.cancelCompress();
        co_await std::move(asked);
    } catch (const std::exception& error) {
        qCWarning(lcDesktopVideo).noquote() << u"Cancelling the compression failed: "_s + what(error);
    }
}

QCoro::Task<void> DesktopVideoCompressor::clean() {
    workFolder_.reset();
    // The list is emptied before deleting, so a folder that cannot be removed is logged once and
    // not tried again by a later clean.
    const QStringList folders = std::exchange(madeFolders_, {});
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively()) {
            qCWarning(lcDesktopVideo).noquote()
                << u"Cleaning the compressed video failed: could not delete "_s + folder;
        }
    }
    // Nothing is awaited in this body; this statement is what makes the function a coroutine.
    co_return;
}

}  // namespace zt
