#pragma once
// Images that painters of cosmetics use without ever waiting for them.
//
//     auto sprite = ShaderImages::instance().get("glow-ramp:2200", 128, 128, drawGlow);
//     if (!sprite) return;            // not ready yet: skip, a `ready` repaint follows
//     paint.shader = sprite->shader();
//
// `ShaderImages` is the process-wide registry of rasterised sprites: at most 48 images kept by
// recency of `get`, the set of keys being made (`pending`) and the keys that failed (never tried
// again). The first `get` of a key records the sprite's picture at once and rasterises it on a later
// turn of the event loop; `ready` fires whenever a sprite was stored and whenever a load through
// `loadCosmeticImage` ended, so painters repaint and still-image caches are dropped. A failed raster
// does not fire `ready`. `EffectPictures` holds the decoded effect pictures (".webp" files under
// "assets/cosmetics/effects/"), each loaded at most once per process.
//
// UI thread only, but for `get` on another thread: a frame drawn ahead (see frame_ahead.h) gets a
// stored sprite and marks its frame incomplete when one is missing; a bake under a bake's render scope
// rasterises a missing one itself (`keep` stores it when the bake is delivered); any other worker (a
// card frame's bake) gets null and draws its plain form. A draw on the UI thread under a render scope
// is marked incomplete when a sprite it asks for is not there yet. Rasterising and decoding finish as events of its loop.

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt {
class AssetSource;
}

namespace zt::cosmetics {

class ShaderImage {
public:
    explicit ShaderImage(QImage image) : image_(std::move(image)) {}

    const QImage& image() const { return image_; }
    // An image shader over the image: `tmx` across, clamped down, under `matrix` (column by column).
    std::shared_ptr<const canvas::Shader> shader(
        canvas::FilterQuality filterQuality = canvas::FilterQuality::Medium,
        const canvas::Matrix4& matrix = canvas::identityMatrix4(),
        canvas::TileMode tmx = canvas::TileMode::Clamp) const;

private:
    QImage image_;
};

class ShaderImages : public QObject {
    Q_OBJECT

public:
    static constexpr int kCapacity = 48;

    static ShaderImages& instance();

    // The sprite of `key`, or null: on the first call (which records `draw` on a width × height
    // area, at least 1 × 1, and starts its raster), while it is pending and after it failed.
    std::shared_ptr<const ShaderImage> get(const QString& key, int width, int height,
                                           const std::function<void(canvas::Canvas&)>& draw);

    bool isPending(const QString& key) const { return pending_.contains(key); }
    bool hasFailed(const QString& key) const { return failed_.contains(key); }
    bool contains(const QString& key) const { return index_.count(key) != 0; }
    int size() const { return int(index_.size()); }
    int pendingCount() const { return int(pending_.size()); }

    // How many times `ready` has fired: stills and frames made before a sprite arrived compare it.
    quint64 readyCount() const { return readyCount_; }

    // For `loadCosmeticImage`: marks a load in progress and its end (which fires `ready`).
    void markPending(const QString& key) { pending_.insert(key); }
    // Stores the sprites a bake rasterised itself (`ahead::RenderScope::sprites`), each that is not
    // stored, pending or failed already; `ready` does not fire (nothing waits for them).
    void keep(const QHash<QString, std::shared_ptr<const ShaderImage>>& made);
    // The raster `get` makes of `draw` on a width × height area (at least 1 × 1), on any thread: for a
    // loader that makes its sprite beside its decode on the pool and stores it with `keep`. Null when
    // the raster fails.
    static QImage raster(int width, int height, const std::function<void(canvas::Canvas&)>& draw);
    void endLoad(const QString& key);

    // Forgets every sprite, pending and failed key (tests and the gallery; a raster still running
    // stores its image when it finishes).
    void clear();

Q_SIGNALS:
    void ready();

private:
    ShaderImages();
    void store(const QString& key, QImage image);

    std::list<std::pair<QString, std::shared_ptr<const ShaderImage>>> order_;  // oldest first
    QHash<QString, decltype(order_)::iterator> index_;
    QSet<QString> pending_;
    QSet<QString> failed_;
    quint64 readyCount_ = 0;
    // Held by a frame drawn ahead while it looks a sprite up, and by the UI thread while it changes
    // the stored sprites (its own reads need no lock).
    QMutex workers_;
};

// Runs `load` with `key` counted as pending; when it ends, successfully or not, the key is cleared
// and `ready` fires; a failure then reaches the caller unchanged.
QCoro::Task<void> loadCosmeticImage(QString key, std::function<QCoro::Task<void>()> load);

// Whether a file name read from content (which may be downloaded) is a plain file name that stays
// in the folder it is joined to: not empty, no "/", "\" or "..".
bool plainAssetName(const QString& name);
// The first frame of an encoded picture at its own size, premultiplied; null, with the decoder's
// error in `error`, when the bytes do not decode.
QImage decodeFirstFrame(const QByteArray& bytes, QString* error);
// `decodeFirstFrame` on the application's pool: the picture, or a null one with the decoder's error.
// The decode shares nothing but the bytes handed to it. Kept in a named future before it is awaited
// (`DecodedFrame d = co_await future;`), which resumes on the awaiting thread.
struct DecodedFrame {
    QImage image;
    QString error;
};
QFuture<DecodedFrame> decodeFirstFrameOnPool(const QByteArray& bytes);

class EffectPictures {
public:
    static inline const QString kFolder = QStringLiteral("assets/cosmetics/effects/");

    // The decoded picture `name` (file name + ".webp"); a null image until loaded, and for good when
    // the file is missing or broken (logged once). The first ask starts the one load of the name.
    // May be asked on a worker (a card frame's bake): a picture loaded is given, else the load is
    // started on the UI thread and the worker gets a null image.
    static QImage image(const QString& name);
    // The card picture (name + "_card") when width ≥ 1.2 × size or width is not a number, else the
    // chat picture (name + "_chat").
    static QImage page(const QString& name, int size, double width);

    // Where pictures are read from (tests); null: published content over the build's own assets.
    static void useSource(AssetSource* source);
    // Forgets every picture and load (tests).
    static void reset();
};

}  // namespace zt::cosmetics
