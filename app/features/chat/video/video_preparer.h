#pragma once
// Turns one picked video into one the service takes: refuses clips that are too long, compresses
// down a ladder of sizes until the file fits, or, where this machine cannot compress, takes the file
// as it is when it is already a sendable MP4; then asks for a poster.
//
//     VideoPreparer preparer(createVideoBackend(), 52428800, std::chrono::seconds(120), isHevcVideo,
//                            currentVideoHost());
//     PreparedVideo video = co_await preparer.prepare(path, [](double f) { ... });  // VideoPrepareException
//     co_await preparer.cancel();     // from the cancel control, at any time
//     co_await preparer.clean();      // always, when done with the files
//
// The preparer never touches media itself; its backend does (the desktop build's is
// DesktopVideoCompressor, over the video plug-in). The 121 s limit (120 s and one of grace) is checked
// before compressing and again on the result, whose length may have been unknown before. The HEVC
// test that picks a more helpful refusal is bounded to 10 s. UI thread only.

#include <qcoro/qcorotask.h>

#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "features/chat/video/mp4_boxes.h"

namespace zt {

class AppLocalizations;

namespace async {
class Clock;
}

enum class VideoStep { p720, p540, p480 };

struct VideoStepSpec {
    int longSide;
    int shortSide;
    int videoKbps;
    int audioKbps;
};
VideoStepSpec videoStepSpec(VideoStep step);
// The output size of a source at a step: scaled down (never up) to fit the step's long and short
// side, orientation kept, both sides even and at least 2.
QSize videoFitFor(int width, int height, VideoStep step);
enum class VideoHost { phoneOrMac, windows, computer, browser };
enum class VideoFailure { tooLong, tooLarge, cantCompressHere, failed, hevc, cancelled };

QString videoStepName(VideoStep step);
QString videoFailureName(VideoFailure failure);

class VideoPrepareException : public std::runtime_error {
public:
    explicit VideoPrepareException(VideoFailure failure);
    VideoFailure failure() const { return failure_; }

private:
    VideoFailure failure_;
};

struct CompressedClip {
    QString path;
    qint64 sizeBytes = 0;
    std::optional<qint64> durationMs;
};

struct PreparedVideo {
    QString file;
    qint64 sizeBytes = 0;
    std::optional<qint64> durationMs;
    std::optional<QString> poster;
    std::optional<int> posterWidth;
    std::optional<int> posterHeight;
};

using VideoProgress = std::function<void(double fraction)>;

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    // The clip's length in microseconds, when it can be read.
    virtual QCoro::Task<std::optional<qint64>> lengthOf(QString path) = 0;
    virtual QCoro::Task<bool> canCompress(QString path) = 0;
    virtual QCoro::Task<std::optional<CompressedClip>> compress(QString path, VideoStep step,
                                                                VideoProgress onProgress) = 0;
    // The file unchanged, only when it is sendable as it is.
    virtual QCoro::Task<std::optional<CompressedClip>> sendableAsIs(QString path) = 0;
    virtual QCoro::Task<std::optional<QString>> poster(QString path) = 0;
    virtual QCoro::Task<std::optional<QSize>> imageSize(QString path) = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> clean() = 0;
};

// A new DesktopVideoCompressor.
std::unique_ptr<VideoBackend> createVideoBackend();
// Where this program runs: `windows` on Windows, `computer` on other desktops (the wire still says
// "windows" everywhere; this only picks the text of an HEVC refusal).
VideoHost currentVideoHost();

class VideoPreparer {
public:
    using HevcTest = std::function<QCoro::Task<bool>(QString path)>;

    VideoPreparer(std::unique_ptr<VideoBackend> backend, qint64 maxBytes, std::chrono::seconds maxDuration,
                  HevcTest hevcTest, VideoHost host, async::Clock* clock = nullptr);

    QCoro::Task<PreparedVideo> prepare(QString path, VideoProgress onProgress);
    QCoro::Task<void> cancel();
    QCoro::Task<void> clean();
    bool cancelled() const { return cancelled_; }

private:
    QCoro::Task<VideoFailure> hevcRule(QString path, VideoFailure failure);

    std::unique_ptr<VideoBackend> backend_;
    qint64 maxBytes_;
    std::chrono::seconds maxDuration_;
    HevcTest hevcTest_;
    VideoHost host_;
    async::Clock* clock_;
    bool cancelled_ = false;
};

// The text for a failure, none for `cancelled`.
std::optional<QString> videoFailureMessage(const AppLocalizations& l10n, VideoFailure failure,
                                           VideoHost host);

}  // namespace zt
