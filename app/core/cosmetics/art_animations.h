#pragma once
// Animated pictures of the art index, played while they are painted.
//
//     ArtAnimation& anim = ArtAnimations::get(path, 300, 300, load, 96 * ratio);   // returns at once
//     if (QImage frame = anim.imageAt(t); !frame.isNull()) …                        // else the still
//
// One animation per picture and decode width (16 × ceil(px / 16), at most the picture's width, at
// least 16), decoded in the background. Small ones are decoded once and keep every frame ("held",
// at most 24 MiB each and 64 MiB together); larger ones keep a live decoder and one frame and step
// it as time passes ("streamed", at most three at a time); a one-frame file, more than 120 frames,
// more than 4 MiB of bytes, a frame over 4096 px or anything that fails plays its first frame only
// (the caller draws the still picture), logged once per key. Animations not asked for during 10 s
// are released by a sweep every 2 s; the sweep stops when nothing is left. Evicting for room never
// takes an animation used within the last second. Results arriving for a dropped animation are
// discarded. UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/art_codec.h"

namespace zt::async {
class Clock;
}

namespace zt::cosmetics {

enum class ArtPlayback { opening, held, streamed, firstFrame };
QString toString(ArtPlayback playback);

// The encoded bytes of a picture, or nothing when they could not be read.
using ArtBytesLoader = std::function<QCoro::Task<std::optional<QByteArray>>()>;

class ArtAnimation : public std::enable_shared_from_this<ArtAnimation> {
public:
    ArtAnimation(QString key, int width, int height, qint64 now);

    const QString& key() const { return key_; }
    int width() const { return width_; }
    int height() const { return height_; }
    ArtPlayback playback() const { return playback_; }
    const QList<double>& endTimes() const { return endTimes_; }
    qint64 lastUse() const { return lastUse_; }
    bool dropped() const { return dropped_; }
    int index() const { return index_; }
    int heldFrames() const { return int(frames_.size()); }

    // The frame to show at t seconds; null while opening and when only the still is shown.
    QImage imageAt(double t);
    // The frame whose end time first exceeds t modulo the duration (0 without frames).
    int indexAt(double t) const;
    // The last end time; 0 without frames.
    double duration() const { return endTimes_.isEmpty() ? 0 : endTimes_.last(); }

    // Bytes kept while held: frames × width × height × 4.
    qint64 heldBytes() const;

private:
    friend class ArtAnimations;

    void step();
    void drop();

    QString key_;
    int width_;
    int height_;
    ArtPlayback playback_ = ArtPlayback::opening;
    QList<double> endTimes_;
    QList<QImage> frames_;
    std::unique_ptr<ArtCodec> codec_;
    QImage current_;
    int index_ = 0;
    bool stepping_ = false;
    qint64 lastUse_;
    bool dropped_ = false;
};

class ArtAnimations {
public:
    static constexpr qint64 kMaxEncodedBytes = 4'194'304;
    static constexpr int kMaxFrames = 120;
    static constexpr int kMaxFrameSide = 4096;
    static constexpr int kMinFrameMs = 20;
    static constexpr int kShortFrameMs = 100;
    static constexpr qint64 kMaxHeldOne = 25'165'824;
    static constexpr qint64 kMaxHeldAll = 67'108'864;
    static constexpr int kMaxStreams = 3;
    static constexpr qint64 kIdleMs = 9'999;
    static constexpr qint64 kSweepMs = 2'000;
    static constexpr qint64 kProtectedMs = 1'000;

    // The animation of `path` for `pixelWidth` device pixels (made and opened when new).
    static ArtAnimation& get(const QString& path, int pictureWidth, int pictureHeight, ArtBytesLoader load,
                             double pixelWidth);
    // 16 × ceil(px / 16) within 16..picture width.
    static int decodeWidth(int pictureWidth, double pixelWidth);

    static qint64 heldBytes();
    static void sweep();
    static int size();
    static int streamedCount();
    static bool sweeping();
    static ArtAnimation* find(const QString& path, int width);

    // Tests: the clock of `lastUse` and the sweep (default: the default clock), the decoder, and a
    // clean slate (every animation dropped, nothing logged yet).
    static void useClock(async::Clock* clock);
    static void useCodecs(ArtCodecOpener open);
    static void clear();
    // The keys already logged, in order (tests).
    static QStringList logged();

private:
    static QCoro::Task<void> open(std::shared_ptr<ArtAnimation> animation, int pictureWidth,
                                  ArtBytesLoader load);
    static bool roomFor(qint64 bytes, const QString& key);
    static void firstFrameOnly(ArtAnimation& animation, const QString& reason);
    static qint64 now();
};

}  // namespace zt::cosmetics
