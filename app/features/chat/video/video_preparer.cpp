/*
 * Turns a picked video file into one that can be sent, within a byte limit and a duration limit,
 * or throws a VideoPrepareException that names the reason. prepare asks the backend for the
 * length, then compresses in falling quality steps until a result fits, or takes the file as it is
 * where compression isn't possible, and finally adds a poster. hevcRule refines some failures by
 * testing for HEVC. cancel sets a flag that prepare checks around its long waits, and
 * videoFailureMessage turns the reason into text for the user.
 */
#include "features/chat/video/video_preparer.h"

#include <QLoggingCategory>
#include <QSysInfo>
#include <algorithm>
#include <cmath>

#include "core/errors/app_exception.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"
#include "zantu_desktop_video/desktop_video_compressor.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcVideoPreparer, "zt.chat.video")

namespace zt {

namespace {

// The duration limit plus one second of grace.
constexpr qint64 kGraceUs = 1'000'000;
// Longer clips skip p720 and begin at p540; a clip of exactly 50 s still tries p720.
constexpr qint64 kSkipTopStepOverUs = 50'000'000;
constexpr qint64 kHevcTestMs = 10'000;

// Indexed by the enum's integer value, so the names must stand in the order of the enumerators and
// a new enumerator needs its own entry.
QString videoHostName(VideoHost host) {
    static const char* const names[] = {"phoneOrMac", "windows", "computer", "browser"};
    return QString::fromLatin1(names[int(host)]);
}

}  // namespace

QString videoStepName(VideoStep step) {
    switch (step) {
        case VideoStep::p720:
            return u"p720"_s;
        case VideoStep::p540:
            return u"p540"_s;
        case VideoStep::p480:
            return u"p480"_s;
    }
    return {};
}

// Follows the order of VideoFailure in the same way. The name also becomes part of the exception
// text, as in "VideoPrepareException(VideoFailure.tooLong)".
QString videoFailureName(VideoFailure failure) {
    static const char* const names[] = {"tooLong", "tooLarge", "cantCompressHere",
                                        "failed",  "hevc",     "cancelled"};
    return QString::fromLatin1(names[int(failure)]);
}

VideoPrepareException::VideoPrepareException(VideoFailure failure)
    : std::runtime_error(
          QString(u"VideoPrepareException(VideoFailure."_s + videoFailureName(failure) + u')').toStdString()),
      failure_(failure) {}

VideoStepSpec videoStepSpec(VideoStep step) {
    switch (step) {
        case VideoStep::p720:
            return {1280, 720, 3500, 128};
        case VideoStep::p540:
            return {960, 540, 2000, 128};
        case VideoStep::p480:
            return {854, 480, 1200, 96};
    }
    // For a value outside the enum; it repeats the p480 numbers, the smallest step.
    return {854, 480, 1200, 96};
}

// Fits a picture into the step's box by its longer and shorter side, so portrait and landscape are
// treated alike: 1920x1080 at p720 scales by 2/3 to 1280x720, and 1080x1920 at p540 by 1/2 to
// 540x960. The 1.0 in the minimum prevents enlarging, and the floor of 1 on each side prevents
// division by zero.
QSize videoFitFor(int width, int height, VideoStep step) {
    const VideoStepSpec spec = videoStepSpec(step);
    const double larger = std::max(1, std::max(width, height));
    const double smaller = std::max(1, std::min(width, height));
    const double scale = std::min({1.0, spec.longSide / larger, spec.shortSide / smaller});
    const auto side = [scale](int source) {
        // Rounding half the side and doubling it gives an even number: at scale 1, 641 becomes
        // 642. The clamp keeps a side between 2 and 65536, even for a source side of 0.
        const double half = std::round(source * scale / 2);
        return 2 * int(std::clamp(half, 1.0, 32768.0));
    };
    return {side(width), side(height)};
}

std::unique_ptr<VideoBackend> createVideoBackend() {
    return std::make_unique<DesktopVideoCompressor>();
}

VideoHost currentVideoHost() {
#ifdef Q_OS_WIN
    return VideoHost::windows;
#elif defined(Q_OS_MACOS)
    return VideoHost::phoneOrMac;
#else
    return VideoHost::computer;
#endif
}

// A null clock means the default one. A clock passed in is not owned and must outlive the
// preparer; it times the HEVC test.
VideoPreparer::VideoPreparer(std::unique_ptr<VideoBackend> backend, qint64 maxBytes,
                             std::chrono::seconds maxDuration, HevcTest hevcTest, VideoHost host,
                             async::Clock* clock)
    : backend_(std::move(backend)),
      maxBytes_(maxBytes),
      maxDuration_(maxDuration),
      hevcTest_(std::move(hevcTest)),
      host_(host),
      clock_(clock ? clock : &async::defaultClock()) {}

// Returns the reason to throw: the given failure, or hevc if the test says so. The test is skipped
// on phoneOrMac or when none was supplied. A test that fails with a standard exception leaves the
// given reason in place.
QCoro::Task<VideoFailure> VideoPreparer::hevcRule(QString path, VideoFailure failure) {
    if (host_ != VideoHost::phoneOrMac && hevcTest_) {
        bool hevc = false;
        try {
            // A test that hangs counts as "not HEVC" after 10 s.
            async::SharedResult<bool> test = async::shared(hevcTest_(path));
            QCoro::Task<std::optional<bool>> bounded = async::waitAtMost(*clock_, kHevcTestMs, test);
            const std::optional<bool> answer = co_await std::move(bounded);
            if (!answer) {
                // Thrown into the catch below, so a timeout is logged and handled like a test that
                // failed.
                throw std::runtime_error("no answer within 10 s");
            }
            hevc = *answer;
        } catch (const std::exception& error) {
            qCWarning(lcVideoPreparer).noquote()
                << u"[VideoPreparer] could not tell whether the video is HEVC: "_s + failureText(error);
        }
        if (hevc) {
            qCInfo(lcVideoPreparer).noquote() << u"[VideoPreparer] %1 on %2: the video is HEVC"_s.arg(
                videoFailureName(failure), videoHostName(host_));
            failure = VideoFailure::hevc;
        }
    }
    // Checked last, because a cancel may arrive during the test and then outranks both reasons.
    co_return cancelled_ ? VideoFailure::cancelled : failure;
}

QCoro::Task<PreparedVideo> VideoPreparer::prepare(QString path, VideoProgress onProgress) {
    QCoro::Task<std::optional<qint64>> asked = backend_->lengthOf(path);
    const std::optional<qint64> lengthUs = co_await std::move(asked);
    // A limit of 60 s gives 61,000,000 µs, so a clip of 60.9 s passes and one of 61.1 s is too
    // long.
    const qint64 limitUs = qint64(maxDuration_.count()) * 1'000'000 + kGraceUs;
    if (lengthUs && *lengthUs > limitUs) {
        throw VideoPrepareException(VideoFailure::tooLong);
    }
    QCoro::Task<bool> canAsk = backend_->canCompress(path);
    const bool can = co_await std::move(canAsk);
    std::optional<CompressedClip> taken;
    if (can) {
        QList<VideoStep> steps{VideoStep::p720, VideoStep::p540, VideoStep::p480};
        if (lengthUs && *lengthUs > kSkipTopStepOverUs) {
            steps.removeFirst();
        }
        for (const VideoStep step : steps) {
            if (cancelled_) {
                break;
            }
            QCoro::Task<std::optional<CompressedClip>> compressing =
                backend_->compress(path, step, onProgress);
            std::optional<CompressedClip> clip = co_await std::move(compressing);
            // Comes before the test for an empty clip, so a compression that ends empty because of
            // a cancel is not thrown as failed.
            if (cancelled_) {
                break;
            }
            // An empty result is a failed compression, not an oversized one, so no smaller step is
            // tried.
            if (!clip) {
                QCoro::Task<VideoFailure> rule = hevcRule(path, VideoFailure::failed);
                const VideoFailure failure = co_await std::move(rule);
                throw VideoPrepareException(failure);
            }
            if (clip->sizeBytes <= maxBytes_) {
                taken = std::move(clip);
                break;
            }
            qCInfo(lcVideoPreparer).noquote()
                << u"[VideoPreparer] %1 bytes at %2: too big"_s.arg(clip->sizeBytes).arg(videoStepName(step));
        }
        if (cancelled_) {
            throw VideoPrepareException(VideoFailure::cancelled);
        }
        // Each step tried gave a clip above maxBytes_.
        if (!taken) {
            throw VideoPrepareException(VideoFailure::tooLarge);
        }
    } else {
        QCoro::Task<std::optional<CompressedClip>> asIs = backend_->sendableAsIs(path);
        taken = co_await std::move(asIs);
        if (cancelled_) {
            throw VideoPrepareException(VideoFailure::cancelled);
        }
        if (!taken) {
            // The HEVC test runs here only if the length could not be read either; with a known
            // length the reason stays cantCompressHere.
            if (!lengthUs) {
                QCoro::Task<VideoFailure> rule = hevcRule(path, VideoFailure::cantCompressHere);
                const VideoFailure failure = co_await std::move(rule);
                throw VideoPrepareException(failure);
            }
            throw VideoPrepareException(VideoFailure::cantCompressHere);
        }
        if (taken->sizeBytes > maxBytes_) {
            throw VideoPrepareException(VideoFailure::tooLarge);
        }
        // No compression has reported progress on this path, so completion is signalled here. The
        // callback may be empty.
        if (onProgress) {
            onProgress(1.0);
        }
    }
    std::optional<qint64> durationMs = taken->durationMs;
    // Falls back on the length read at the start, cut to whole milliseconds: 12,345,678 µs becomes
    // 12345.
    if (!durationMs && lengthUs) {
        durationMs = *lengthUs / 1000;
    }
    // Checks the limit again, now in milliseconds, because the first check is passed over when the
    // length is unknown, while the clip may carry its own duration.
    if (durationMs && *durationMs > limitUs / 1000) {
        throw VideoPrepareException(VideoFailure::tooLong);
    }
    PreparedVideo prepared;
    prepared.file = taken->path;
    prepared.sizeBytes = taken->sizeBytes;
    prepared.durationMs = durationMs;
    QCoro::Task<std::optional<QString>> posterAsk = backend_->poster(taken->path);
    prepared.poster = co_await std::move(posterAsk);
    // The poster is optional: without one, or without its size, the video is still returned.
    if (prepared.poster) {
        QCoro::Task<std::optional<QSize>> sizeAsk = backend_->imageSize(*prepared.poster);
        if (const std::optional<QSize> size = co_await std::move(sizeAsk)) {
            prepared.posterWidth = size->width();
            prepared.posterHeight = size->height();
        }
    }
    co_return prepared;
}

QCoro::Task<void> VideoPreparer::cancel() {
    // Set before the backend is asked, so a compression that ends because of this call finds the
    // flag already true.
    cancelled_ = true;
    QCoro::Task<void> asked = backend_->cancel();
    co_await std::move(asked);
}

QCoro::Task<void> VideoPreparer::clean() {
    QCoro::Task<void> asked = backend_->clean();
    co_await std::move(asked);
}

std::optional<QString> videoFailureMessage(const AppLocalizations& l10n, VideoFailure failure,
                                           VideoHost host) {
    switch (failure) {
        case VideoFailure::tooLong:
            return l10n.videoTooLong();
        case VideoFailure::tooLarge:
            return l10n.videoTooLarge();
        case VideoFailure::cantCompressHere:
            return l10n.videoCantCompressHere();
        case VideoFailure::failed:
            return l10n.videoPrepareFailed();
        case VideoFailure::hevc:
            switch (host) {
                case VideoHost::windows:
                    return l10n.videoHevcWindows();
                case VideoHost::computer:
                    return l10n.videoHevcComputer();
                case VideoHost::browser:
                    return l10n.videoHevcBrowser();
                // hevcRule does not give hevc on this host, so the pair gets the general text.
                case VideoHost::phoneOrMac:
                    return l10n.videoPrepareFailed();
            }
            break;
        case VideoFailure::cancelled:
            // No text, as the user need not be told of a cancel as if it were an error.
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zt
