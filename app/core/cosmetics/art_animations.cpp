/*
 * Keeps animated pictures in one process-wide registry, keyed by path and decoded width, and hands
 * out the frame for a given time. A request returns its entry at once and loads it in the
 * background; loading then decides whether all frames are held in memory, decoded one by one while
 * playing, or given up in favour of the first frame. Asking for a frame stamps the entry as used,
 * and both the repeating sweep and the search for memory go by that stamp when they drop entries.
 * Coroutines may outlive an entry's place in the registry, so they check its dropped flag after
 * waiting. The shared state has no lock, so all calls belong on one thread.
 */
#include "core/cosmetics/art_animations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <list>

#include "core/cosmetics/shader_images.h"
#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt::cosmetics {

namespace {

Q_LOGGING_CATEGORY(lcArtAnimations, "zt.cosmetics.art")

struct Registry {
    // order owns the entries and index points into it. List iterators survive splicing and the
    // removal of other entries, so only an entry's own removal has to touch both.
    std::list<std::shared_ptr<ArtAnimation>> order;  // least recently used first
    QHash<QString, std::list<std::shared_ptr<ArtAnimation>>::iterator> index;
    QSet<QString> logged;
    QStringList loggedInOrder;
    std::unique_ptr<async::Timer> sweep;
    // Null stands for the default clock, and an empty opener below for openArtCodec.
    async::Clock* clock = nullptr;
    ArtCodecOpener open;
};

Registry& registry() {
    static Registry state;
    return state;
}

async::Clock& clock() {
    Registry& r = registry();
    return r.clock != nullptr ? *r.clock : async::defaultClock();
}

// The width is part of the key, so one picture shown at two sizes has two entries, such as "p@112"
// and "p@224".
QString keyOf(const QString& path, int width) {
    return path + u'@' + QString::number(width);
}

// Logs the first line for a key and swallows later ones until clear(), so an entry that is dropped
// and loaded again doesn't repeat itself.
void logOnce(const QString& key, const QString& line) {
    Registry& r = registry();
    if (r.logged.contains(key)) {
        return;
    }
    r.logged.insert(key);
    r.loggedInOrder.append(key);
    qCDebug(lcArtAnimations).noquote() << line;
}

// Takes an entry out of both containers; an unknown key does nothing. The list goes first because
// its iterator is read from the index.
void remove(const QString& key) {
    Registry& r = registry();
    const auto found = r.index.constFind(key);
    if (found == r.index.constEnd()) {
        return;
    }
    r.order.erase(found.value());
    r.index.erase(found);
}

}  // namespace

QString toString(ArtPlayback playback) {
    switch (playback) {
        case ArtPlayback::opening:
            return QStringLiteral("ArtPlayback.opening");
        case ArtPlayback::held:
            return QStringLiteral("ArtPlayback.held");
        case ArtPlayback::streamed:
            return QStringLiteral("ArtPlayback.streamed");
        case ArtPlayback::firstFrame:
            return QStringLiteral("ArtPlayback.firstFrame");
    }
    return {};
}

ArtAnimation::ArtAnimation(QString key, int width, int height, qint64 now)
    : key_(std::move(key)), width_(width), height_(height), lastUse_(now) {}

// The 64-bit cast comes first so that the whole product is computed in 64 bits. Streamed entries
// have no frames_ and count as 0.
qint64 ArtAnimation::heldBytes() const {
    return qint64(frames_.size()) * width_ * height_ * 4;
}

// Finds the first frame whose end time lies after t, looping over the total. With end times 0.1,
// 0.3 and 0.6, t = 0.95 becomes 0.35 and gives frame 2; t = -0.1 becomes 0.5 and gives frame 2 as
// well. A time exactly on an end belongs to the next frame. Without a duration, or for a time that
// isn't finite, it is frame 0.
int ArtAnimation::indexAt(double t) const {
    const double total = duration();
    if (total <= 0 || endTimes_.size() <= 1 || !std::isfinite(t)) {
        return 0;
    }
    double at = std::fmod(t, total);
    if (at < 0) {
        at += total;
    }
    int low = 0;
    int high = int(endTimes_.size()) - 1;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (at < endTimes_[mid]) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

// Returns a null image while opening, after falling back to the first frame and once dropped, so
// the caller needs a picture of its own for those cases. It renews lastUse_ but doesn't move the
// entry within the registry's order; get() does that.
QImage ArtAnimation::imageAt(double t) {
    lastUse_ = clock().monotonicMs();
    switch (playback_) {
        case ArtPlayback::held:
            return frames_.value(indexAt(t));
        case ArtPlayback::streamed:
            // A stream moves on by one frame per step and never skips, since the decoder reads in
            // sequence. Until the step ends, the previous frame stays on show.
            if (indexAt(t) != index_) {
                step();
            }
            return current_;
        case ArtPlayback::opening:
        case ArtPlayback::firstFrame:
            break;
    }
    return {};
}

// Decodes the next frame in the background, one at a time: stepping_ keeps a second read from
// starting on the same decoder.
void ArtAnimation::step() {
    if (stepping_ || !codec_) {
        return;
    }
    stepping_ = true;
    // The entry is passed as a parameter and not captured, because a coroutine keeps its
    // parameters but not the lambda's captures. It also keeps the entry alive until the step ends.
    auto run = [](std::shared_ptr<ArtAnimation> self) -> QCoro::Task<void> {
        try {
            ArtFrame frame = co_await self->codec_->nextFrame();
            self->stepping_ = false;
            if (self->dropped_) {
                self->codec_.reset();
                co_return;
            }
            self->current_ = std::move(frame.image);
            self->index_ = (self->index_ + 1) % std::max(1, int(self->endTimes_.size()));
        } catch (...) {
            // Cleared before drop(), which would otherwise leave the decoder in place for a step
            // still running.
            self->stepping_ = false;
            qCDebug(lcArtAnimations).noquote() << QStringLiteral("⚠️ Art items: ") + self->key_ +
                                                      QStringLiteral(" stopped: ") + caughtFailureText();
            self->drop();
            self->playback_ = ArtPlayback::firstFrame;
        }
    };
    async::detach(run(shared_from_this()), QStringLiteral("ArtAnimations"));
}

// Releases the pictures for good, as dropped_ is not set back. playback_ stays as it was, so a
// held entry then answers with null images.
void ArtAnimation::drop() {
    dropped_ = true;
    frames_.clear();
    current_ = QImage();
    // A step in flight still reads from the decoder; it lets go of it when it ends.
    if (!stepping_) {
        codec_.reset();
    }
}

// Rounds up to steps of 16 so that nearly equal sizes share an entry, but not beyond the picture's
// width, and never below 16. 100 pixels give 112, or 90 if the picture is 90 wide. A size that
// isn't finite counts as 0 and gives 16.
int ArtAnimations::decodeWidth(int pictureWidth, double pixelWidth) {
    const double px = std::isfinite(pixelWidth) ? std::max(0.0, pixelWidth) : 0.0;
    const int w = 16 * int(std::ceil(px / 16));
    return std::max(16, std::min(w, pictureWidth));
}

// The registry owns the entry, and sweep(), roomFor() or clear() may remove it, so the reference
// isn't for keeping. A hit moves the entry to the recently used end and ignores load.
ArtAnimation& ArtAnimations::get(const QString& path, int pictureWidth, int pictureHeight,
                                 ArtBytesLoader load, double pixelWidth) {
    Registry& r = registry();
    const int w = decodeWidth(pictureWidth, pixelWidth);
    const QString key = keyOf(path, w);
    if (const auto found = r.index.constFind(key); found != r.index.constEnd()) {
        r.order.splice(r.order.end(), r.order, found.value());
        return *r.order.back();
    }
    // Keeps the proportions: 400 by 300 at width 112 gives height 84. The lower bounds guard
    // against a zero width and a height rounded to nothing.
    const int h = std::max(1, int(std::lround(double(pictureHeight) * w / std::max(1, pictureWidth))));
    auto animation = std::make_shared<ArtAnimation>(key, w, h, now());
    // Registered before loading starts, so a second request for the same key finds this entry
    // instead of loading again.
    r.order.push_back(animation);
    r.index.insert(key, std::prev(r.order.end()));
    if (!r.sweep) {
        // The registry lives until the process ends, the sweep only as long as the application
        // object: it goes in its destructor, while the event loop it runs on still exists.
        static bool registered = false;
        if (!registered) {
            registered = true;
            qAddPostRoutine([] { registry().sweep.reset(); });
        }
        // The timer exists only while there are entries: sweep() removes it with the last one, and
        // the next new entry makes another.
        r.sweep = clock().createTimer([] { sweep(); });
        r.sweep->startRepeating(kSweepMs);
    }
    async::detach(loadCosmeticImage(QStringLiteral("anim:") + key,
                                    [animation, pictureWidth, load = std::move(load)] {
                                        return open(animation, pictureWidth, load);
                                    }),
                  QStringLiteral("ArtAnimations"));
    return *animation;
}

// Loads the bytes, opens the decoder and chooses the way of playing. After each wait it checks
// dropped_, since the entry may have been dropped meanwhile. Refused entries stay registered as
// firstFrame, so they aren't tried again until they have been idle long enough to be swept.
QCoro::Task<void> ArtAnimations::open(std::shared_ptr<ArtAnimation> a, int pictureWidth,
                                      ArtBytesLoader load) {
    std::unique_ptr<ArtCodec> codec;
    try {
        std::optional<QByteArray> bytes = co_await load();
        if (a->dropped_) {
            co_return;
        }
        if (!bytes) {
            firstFrameOnly(*a, QStringLiteral("not read"));
            co_return;
        }
        if (bytes->size() > kMaxEncodedBytes) {
            firstFrameOnly(*a, QString::number(bytes->size()) + QStringLiteral(" bytes over ") +
                                   QString::number(kMaxEncodedBytes));
            co_return;
        }
        // Asks for scaling only when shrinking; at full width the decoder gets no target size.
        const std::optional<QSize> target =
            a->width_ < pictureWidth ? std::optional<QSize>(QSize(a->width_, a->height_)) : std::nullopt;
        ArtCodecOpener opener = registry().open ? registry().open : ArtCodecOpener(openArtCodec);
        auto opening = opener(*bytes, target);
        codec = co_await opening;
        if (a->dropped_) {
            co_return;
        }
        const int count = codec->frameCount();
        if (count < 2) {
            firstFrameOnly(*a, QStringLiteral("one frame"));
            co_return;
        }
        if (count > kMaxFrames) {
            firstFrameOnly(
                *a, QString::number(count) + QStringLiteral(" frames over ") + QString::number(kMaxFrames));
            co_return;
        }
        const qint64 need = qint64(count) * a->width_ * a->height_ * 4;
        // roomFor() may drop other entries, so it runs only once this one is known to fit the
        // limit for a single animation. 30 frames of 112 by 84 need 1,128,960 bytes.
        const bool hold = need <= kMaxHeldOne && roomFor(need, a->key_);
        if (!hold && streamedCount() >= kMaxStreams) {
            firstFrameOnly(*a, QString::number(need) + QStringLiteral(" bytes to hold, and no stream free"));
            co_return;
        }
        QList<double> ends;
        QList<QImage> frames;
        qint64 totalMs = 0;  // whole milliseconds, so the end times carry no summing drift
        // Every frame is read once even for a stream, because the end times need all the
        // durations. Only a held animation keeps the images.
        for (int i = 0; i < count; ++i) {
            ArtFrame frame = co_await codec->nextFrame();
            if (a->dropped_) {
                co_return;
            }
            if (frame.image.width() > kMaxFrameSide || frame.image.height() > kMaxFrameSide) {
                a->drop();
                firstFrameOnly(*a, QStringLiteral("frame over 4096 px"));
                co_return;
            }
            // Frames shorter than kMinFrameMs play for kShortFrameMs instead.
            totalMs += frame.durationMs >= kMinFrameMs ? frame.durationMs : kShortFrameMs;
            ends.append(double(totalMs) / 1000.0);
            if (hold) {
                frames.append(std::move(frame.image));
            }
        }
        a->endTimes_ = ends;
        if (hold) {
            a->frames_ = std::move(frames);
            a->playback_ = ArtPlayback::held;
            co_return;
        }
        // Reading on after the last frame is expected to bring the first one again, so it becomes
        // frame 0 of the stream.
        ArtFrame first = co_await codec->nextFrame();
        if (a->dropped_) {
            co_return;
        }
        a->codec_ = std::move(codec);
        a->current_ = std::move(first.image);
        a->index_ = 0;
        a->playback_ = ArtPlayback::streamed;
        logOnce(a->key_, QStringLiteral("Art items: ") + a->key_ + QStringLiteral(" streamed (") +
                             QString::number(need) + QStringLiteral(" bytes to hold)"));
    } catch (const std::exception& e) {
        a->drop();
        firstFrameOnly(*a, QString::fromUtf8(e.what()));
    }
}

// Makes room by dropping held animations, least recently used first, sparing the given key and
// those used within kProtectedMs. If that isn't enough it returns false, and what was dropped
// stays dropped.
bool ArtAnimations::roomFor(qint64 bytes, const QString& key) {
    qint64 sum = bytes + heldBytes();
    if (sum <= kMaxHeldAll) {
        return true;
    }
    Registry& r = registry();
    const qint64 at = now();
    for (auto it = r.order.begin(); it != r.order.end() && sum > kMaxHeldAll;) {
        ArtAnimation& a = **it;
        if (a.key_ == key || a.playback_ != ArtPlayback::held || at - a.lastUse_ < kProtectedMs) {
            ++it;
            continue;
        }
        // The size must be read before drop() empties the frames, and the index entry removed
        // before the list lets go of the animation that owns the key.
        sum -= a.heldBytes();
        a.drop();
        r.index.remove(a.key_);
        it = r.order.erase(it);
    }
    return sum <= kMaxHeldAll;
}

void ArtAnimations::firstFrameOnly(ArtAnimation& animation, const QString& reason) {
    animation.playback_ = ArtPlayback::firstFrame;
    logOnce(animation.key_, QStringLiteral("⚠️ Art items: ") + animation.key_ +
                                QStringLiteral(" plays its first frame only: ") + reason);
}

qint64 ArtAnimations::heldBytes() {
    qint64 sum = 0;
    for (const auto& a : registry().order) {
        if (a->playback_ == ArtPlayback::held) {
            sum += a->heldBytes();
        }
    }
    return sum;
}

void ArtAnimations::sweep() {
    Registry& r = registry();
    const qint64 at = now();
    // Loops over a copy, since remove() erases from the original. The copy also keeps each entry
    // alive while its own key is being used to remove it.
    const auto all = r.order;
    for (const auto& a : all) {
        if (at - a->lastUse_ > kIdleMs) {
            a->drop();
            remove(a->key_);
        }
    }
    if (r.order.empty() && r.sweep) {
        r.sweep->cancel();
        r.sweep.reset();
    }
}

int ArtAnimations::size() {
    return int(registry().order.size());
}

int ArtAnimations::streamedCount() {
    int n = 0;
    for (const auto& a : registry().order) {
        n += a->playback_ == ArtPlayback::streamed ? 1 : 0;
    }
    return n;
}

bool ArtAnimations::sweeping() {
    return registry().sweep != nullptr;
}

// Takes the decoded width, not the pixel width get() is given. It neither loads nor changes the
// order, and returns null when there is no entry.
ArtAnimation* ArtAnimations::find(const QString& path, int width) {
    Registry& r = registry();
    const auto found = r.index.constFind(keyOf(path, width));
    return found == r.index.constEnd() ? nullptr : found.value()->get();
}

void ArtAnimations::useClock(async::Clock* clock) {
    Registry& r = registry();
    // The running timer came from the previous clock. A new one is made only when get() next adds
    // an entry, not on a hit.
    r.sweep.reset();
    r.clock = clock;
}

void ArtAnimations::useCodecs(ArtCodecOpener open) {
    registry().open = std::move(open);
}

// Entries are dropped before the list is emptied, because loads and steps in flight hold their own
// references and stop only on seeing dropped_. The chosen clock and opener remain.
void ArtAnimations::clear() {
    Registry& r = registry();
    for (const auto& a : r.order) {
        a->drop();
    }
    r.order.clear();
    r.index.clear();
    r.logged.clear();
    r.loggedInOrder.clear();
    r.sweep.reset();
}

QStringList ArtAnimations::logged() {
    return registry().loggedInOrder;
}

qint64 ArtAnimations::now() {
    return clock().monotonicMs();
}

}  // namespace zt::cosmetics
