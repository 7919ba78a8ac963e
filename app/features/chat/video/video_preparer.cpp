#include "features/chat/video/video_preparer.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>

#include "core/errors/app_exception.h"
#include "l10n/app_localizations.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcVideoPreparer, "zt.chat.video")

namespace zt {

namespace {

// The duration limit plus one second of grace.
constexpr qint64 kGraceUs = 1'000'000;
constexpr qint64 kSkipTopStepOverUs = 50'000'000;

// Reads the file's head only: an MP4 (an "ftyp" box first) is sendable as it is; nothing compresses.
class PlainVideoBackend final : public VideoBackend {
public:
    QCoro::Task<std::optional<qint64>> lengthOf(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> canCompress(QString) override { co_return false; }
    QCoro::Task<std::optional<CompressedClip>> compress(QString, VideoStep, VideoProgress) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<CompressedClip>> sendableAsIs(QString path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            co_return std::nullopt;
        }
        const QByteArray head = file.read(12);
        if (head.size() < 12 || head.mid(4, 4) != "ftyp" || head.mid(8, 4) == "qt  ") {
            co_return std::nullopt;
        }
        co_return CompressedClip{path, file.size(), std::nullopt};
    }
    QCoro::Task<std::optional<QString>> poster(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QSize>> imageSize(QString) override { co_return std::nullopt; }
    QCoro::Task<void> cancel() override { co_return; }
    QCoro::Task<void> clean() override { co_return; }
};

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

QString videoFailureName(VideoFailure failure) {
    static const char* const names[] = {"tooLong", "tooLarge", "cantCompressHere",
                                        "failed",  "hevc",     "cancelled"};
    return QString::fromLatin1(names[int(failure)]);
}

VideoPrepareException::VideoPrepareException(VideoFailure failure)
    : std::runtime_error(
          QString(u"VideoPrepareException(VideoFailure."_s + videoFailureName(failure) + u')').toStdString()),
      failure_(failure) {}

std::unique_ptr<VideoBackend> createVideoBackend() {
    return std::make_unique<PlainVideoBackend>();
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

QCoro::Task<bool> isHevcVideo(QString) {
    co_return false;
}

VideoPreparer::VideoPreparer(std::unique_ptr<VideoBackend> backend, qint64 maxBytes,
                             std::chrono::seconds maxDuration, HevcTest hevcTest, VideoHost host)
    : backend_(std::move(backend)),
      maxBytes_(maxBytes),
      maxDuration_(maxDuration),
      hevcTest_(std::move(hevcTest)),
      host_(host) {}

QCoro::Task<VideoFailure> VideoPreparer::hevcRule(QString path, VideoFailure failure) {
    if (host_ != VideoHost::phoneOrMac && hevcTest_) {
        bool hevc = false;
        try {
            QCoro::Task<bool> test = hevcTest_(path);
            hevc = co_await std::move(test);
        } catch (const std::exception& error) {
            qCWarning(lcVideoPreparer).noquote()
                << u"[VideoPreparer] could not tell whether the video is HEVC: "_s + failureText(error);
        }
        if (hevc) {
            failure = VideoFailure::hevc;
        }
    }
    co_return cancelled_ ? VideoFailure::cancelled : failure;
}

QCoro::Task<PreparedVideo> VideoPreparer::prepare(QString path, VideoProgress onProgress) {
    QCoro::Task<std::optional<qint64>> asked = backend_->lengthOf(path);
    const std::optional<qint64> lengthUs = co_await std::move(asked);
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
            if (cancelled_) {
                break;
            }
            if (!clip) {
                QCoro::Task<VideoFailure> rule = hevcRule(path, VideoFailure::failed);
                throw VideoPrepareException(co_await std::move(rule));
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
            if (!lengthUs) {
                QCoro::Task<VideoFailure> rule = hevcRule(path, VideoFailure::cantCompressHere);
                throw VideoPrepareException(co_await std::move(rule));
            }
            throw VideoPrepareException(VideoFailure::cantCompressHere);
        }
        if (taken->sizeBytes > maxBytes_) {
            throw VideoPrepareException(VideoFailure::tooLarge);
        }
        if (onProgress) {
            onProgress(1.0);
        }
    }
    std::optional<qint64> durationMs = taken->durationMs;
    if (!durationMs && lengthUs) {
        durationMs = *lengthUs / 1000;
    }
    if (durationMs && *durationMs > limitUs / 1000) {
        throw VideoPrepareException(VideoFailure::tooLong);
    }
    PreparedVideo prepared;
    prepared.file = taken->path;
    prepared.sizeBytes = taken->sizeBytes;
    prepared.durationMs = durationMs;
    QCoro::Task<std::optional<QString>> posterAsk = backend_->poster(taken->path);
    prepared.poster = co_await std::move(posterAsk);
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
                case VideoHost::phoneOrMac:
                    return l10n.videoPrepareFailed();
            }
            break;
        case VideoFailure::cancelled:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zt
