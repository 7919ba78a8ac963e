/*
 * Supplies cosmetic pictures to painters without making them wait. A lookup returns the best
 * decode at hand, possibly null, and starts a background request when the wanted width is missing;
 * the request reads the file, decodes it, stores the result and raises the picture's revision.
 * Still decodes of several widths and the animations share one read of the encoded bytes per path.
 * Everything lives in one process-wide state without locks, so calls have to stay on one thread.
 * Decodes are bounded by a byte budget, and a failed path stays failed until the state is cleared.
 */
#include "core/cosmetics/art_pictures.h"

#include <QLoggingCategory>
#include <QSet>
#include <cmath>
#include <list>

#include "core/content/asset_source.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/art_animations.h"
#include "core/cosmetics/art_codec.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

namespace {

Q_LOGGING_CATEGORY(lcArtPictures, "zt.cosmetics.art")

struct Key {
    QString path;
    // The width class from classFor, not the width a painter asked for, so nearby sizes share one
    // decode.
    int width = 0;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return ::qHash(key.path, seed) ^ ::qHash(key.width, seed);
}

// The key is stored beside the image so that eviction, which starts from the list, can find the
// index entry to remove.
struct Decoded {
    Key key;
    QImage image;
};

struct State {
    // Held by path, so a failure at one width stops the picture at every width.
    QSet<QString> failed;
    QHash<QString, async::SharedResult<std::optional<QByteArray>>> encoded;
    std::list<Decoded> decoded;  // least recently used first
    // Points into the list above. List iterators survive splicing and the removal of other nodes,
    // so entries stay valid as the order changes; a node and its index entry must be removed
    // together.
    QHash<Key, std::list<Decoded>::iterator> index;
    QSet<Key> pending;
    QHash<QString, int> revisions;
    QHash<QString, int> reads;
    // Running total of bytesOf over the list, adjusted on each insertion and removal.
    qint64 decodedBytes = 0;
    QHash<QString, QByteArray> debugFiles;
    // Not owned; null selects the ContentAssets sources in read.
    AssetSource* source = nullptr;
};

State& state() {
    static State s;
    return s;
}

// Counts four bytes per pixel, so 1000 × 500 is 2,000,000. The first factor is widened before
// multiplying to avoid int overflow.
qint64 bytesOf(const QImage& image) {
    return qint64(image.width()) * image.height() * 4;
}

// Declared early because frame and request use it before its definition, which itself calls read.
async::SharedResult<std::optional<QByteArray>> encodedOf(const QString& path);

}  // namespace

QHash<QString, QByteArray>& ArtPictures::debugFiles() {
    return state().debugFiles;
}

// Picks the first class wide enough, which relies on kClasses being in ascending order, and caps
// it at the picture's own width so nothing is decoded larger than it is.
int ArtPictures::classFor(int pictureWidth, double pixelWidth) {
    // Written as a negation because comparisons with NaN are false: NaN then takes this branch
    // too, where a plain greater-than test would let it through.
    if (!(pixelWidth <= kClasses[std::size(kClasses) - 1])) {
        return pictureWidth;  // wider than the largest class (or not a number)
    }
    for (const int c : kClasses) {
        if (c >= pixelWidth) {
            return std::min(c, pictureWidth);
        }
    }
    return pictureWidth;
}

QImage ArtPictures::image(const ArtItem& item, double pixelWidth) {
    State& s = state();
    if (s.failed.contains(item.picture)) {
        return {};
    }
    const int c = classFor(item.width, pixelWidth);
    const Key key{item.picture, c};
    if (const auto hit = s.index.constFind(key); hit != s.index.constEnd()) {
        // Moves the entry to the recently used end without copying it; the iterator stays valid
        // for the next line.
        s.decoded.splice(s.decoded.end(), s.decoded, hit.value());
        return hit.value()->image;
    }
    if (!s.pending.contains(key)) {
        // Marked before the job starts, so repaints during loading do not start it again; request
        // removes the mark when it ends.
        s.pending.insert(key);
        async::detach(loadCosmeticImage(QStringLiteral("art:") + item.picture + u'@' + QString::number(c),
                                        [item, c] { return request(item, c); }),
                      QStringLiteral("ArtPictures"));
    }
    // Looks for a substitute until the right width arrives: the narrowest decode that is wide
    // enough, else the widest there is. For class 400 with decodes of 200, 600 and 800 it takes
    // 600; with 100 and 200 it takes 200.
    const Decoded* narrowest = nullptr;
    const Decoded* widest = nullptr;
    for (const Decoded& d : s.decoded) {
        if (d.key.path != item.picture) {
            continue;
        }
        if (d.key.width >= c && (narrowest == nullptr || d.key.width < narrowest->key.width)) {
            narrowest = &d;
        }
        if (widest == nullptr || d.key.width > widest->key.width) {
            widest = &d;
        }
    }
    if (narrowest != nullptr) {
        return narrowest->image;
    }
    return widest != nullptr ? widest->image : QImage();
}

QImage ArtPictures::frame(const ArtItem& item, double pixelWidth, double t) {
    // A negative or non-finite time asks for the still picture. When the animation has no image
    // for this time, the still is used as well.
    if (item.animated && std::isfinite(t) && t >= 0 && !state().failed.contains(item.picture)) {
        const QString path = item.picture;
        ArtAnimation& animation = ArtAnimations::get(
            path, item.width, item.height, [path] { return encodedOf(path).task(); }, pixelWidth);
        if (QImage shown = animation.imageAt(t); !shown.isNull()) {
            return shown;
        }
    }
    return image(item, pixelWidth);
}

double ArtPictures::deviceScaleOf(const canvas::Canvas& canvas) {
    const QTransform m = canvas.getTransform();
    // The length of the transformed horizontal unit vector, so rotation does not matter: a scale
    // of 2 turned by 90° has m11 = 0 and m12 = 2, which still gives 2.
    return std::hypot(m.m11(), m.m12()) * canvas.deviceScale();
}

void ArtPictures::draw(canvas::Canvas& canvas, const ArtItem& item, const QRectF& rect,
                       const canvas::Paint& paint, double t) {
    const QImage shown = frame(item, rect.width() * deviceScaleOf(canvas), t);
    if (shown.isNull()) {
        return;
    }
    canvas.drawImageRect(shown, QRectF(QPointF(0, 0), QSizeF(shown.size())), rect, paint);
}

int ArtPictures::revision(const ArtItem& item) {
    return state().revisions.value(item.picture, 0);
}

// Takes the item by value because the coroutine outlives the caller's reference across its awaits.
QCoro::Task<void> ArtPictures::request(ArtItem item, int c) {
    const Key key{item.picture, c};
    try {
        auto bytes = co_await encodedOf(item.picture);
        if (!bytes) {
            state().failed.insert(item.picture);
        } else {
            // A target is set only for a reduction. For 1000 × 333 at class 500 the height is
            // 166.5, rounded to 167; the minimum of 1 keeps very flat pictures from getting a
            // height of 0.
            const std::optional<QSize> target =
                c < item.width ? std::optional<QSize>(QSize(
                                     c, std::max(1, int(std::lround(double(item.height) * c / item.width)))))
                               : std::nullopt;
            QImage decoded = co_await decodeArtStill(*bytes, target);
            State& s = state();
            // An earlier decode under this key is taken out first, or its bytes would be counted
            // twice and its node left without an index entry. The image is measured and the node
            // erased before the index entry that leads to them.
            if (const auto old = s.index.constFind(key); old != s.index.constEnd()) {
                s.decodedBytes -= bytesOf(old.value()->image);
                s.decoded.erase(old.value());
                s.index.erase(old);
            }
            s.decoded.push_back({key, decoded});
            s.index.insert(key, std::prev(s.decoded.end()));
            s.decodedBytes += bytesOf(decoded);
            // One counter per path, raised by a decode at any width, so cache keys built from it
            // change with each new image.
            s.revisions[item.picture] = revision(item) + 1;
            // The newest image stays, whatever its size.
            while (s.decodedBytes > kBudget && s.decoded.size() >= 2) {
                // A reference into the front node, so its size and key must be used before the pop
                // destroys it.
                const Decoded& oldest = s.decoded.front();
                s.decodedBytes -= bytesOf(oldest.image);
                s.index.remove(oldest.key);
                s.decoded.pop_front();
            }
        }
    } catch (const std::exception& e) {
        state().failed.insert(item.picture);
        qCDebug(lcArtPictures).noquote() << QStringLiteral("⚠️ Art items: ") + item.picture +
                                                QStringLiteral(" not drawn: ") + QString::fromUtf8(e.what());
    }
    // Placed after the try block so the mark is cleared on success and failure alike.
    state().pending.remove(key);
}

QCoro::Task<std::optional<QByteArray>> ArtPictures::read(QString path) {
    State& s = state();
    s.reads[path] += 1;
    if (const auto debug = s.debugFiles.constFind(path); debug != s.debugFiles.constEnd()) {
        co_return debug.value();
    }
    try {
        // A source set through useSource comes first, then the startup assets once installed, then
        // the built-in ones.
        AssetSource& from = s.source != nullptr ? *s.source
                                                : (ContentAssets::installed() ? ContentAssets::startup()
                                                                              : ContentAssets::builtIn());
        QByteArray bytes = co_await from.loadBytes(path);
        co_return bytes;
    } catch (const std::exception& e) {
        qCDebug(lcArtPictures).noquote() << QStringLiteral("⚠️ Art items: ") + path +
                                                QStringLiteral(" not read: ") + QString::fromUtf8(e.what());
    }
    // Read errors become an empty result, which request records as a failed path.
    co_return std::nullopt;
}

namespace {

// The result is kept even when it is empty, so a path is read once until clear, however many
// widths or animations ask for it.
async::SharedResult<std::optional<QByteArray>> encodedOf(const QString& path) {
    State& s = state();
    if (const auto found = s.encoded.constFind(path); found != s.encoded.constEnd()) {
        return found.value();
    }
    auto result = async::shared(ArtPictures::read(path));
    s.encoded.insert(path, result);
    return result;
}

}  // namespace

qint64 ArtPictures::decodedBytes() {
    return state().decodedBytes;
}

bool ArtPictures::failed(const QString& path) {
    return state().failed.contains(path);
}

bool ArtPictures::pending(const QString& path, int classWidth) {
    return state().pending.contains(Key{path, classWidth});
}

bool ArtPictures::decoded(const QString& path, int classWidth) {
    return state().index.contains(Key{path, classWidth});
}

int ArtPictures::reads(const QString& path) {
    return state().reads.value(path, 0);
}

void ArtPictures::useSource(AssetSource* source) {
    state().source = source;
}

// The source and the debug files are set up from outside, so they are carried over the reset; the
// debug files must be moved out before the assignment wipes them.
void ArtPictures::clear() {
    AssetSource* source = state().source;
    QHash<QString, QByteArray> debug = std::move(state().debugFiles);
    state() = State();
    state().source = source;
    state().debugFiles = std::move(debug);
}

}  // namespace zt::cosmetics
