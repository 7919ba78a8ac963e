#pragma once
// Still pieces painted again at every step of something moving beside or under them (in a chat: a
// decorated bubble's shadow and fill under its moving passes, a worn avatar's picture between its
// border's passes, the meta pill and status badge; on a World card: the veil and outline over its moving
// plate). Each is baked once per look, device scale and place within a device pixel into an image laid
// onto the device pixels one to one, from the second paint at that place on (one scrolled by fractions
// of a pixel stands elsewhere at every frame and would be baked for nothing). A caller that names the
// piece's look apart from its place (`placeless`) has a piece never seen before at that size and scale
// baked at its first paint: a screen's first paint is followed by the repaints of what arrives for it,
// and drawing each piece directly and then again for its image doubles the cost of that first paint.
// Once the piece was seen, a new place within a pixel (or a look that changes with the place, as a
// scroll gives) is drawn directly first, as before. Its pixels are those of the piece drawn directly,
// within two levels of rounding on its translucent pixels (the piece's fills are blended together
// first). One per painter thread. A piece the next paint would bake at once may be baked on a worker
// ahead of it (`bakeAhead`): the paint lays that image, the same pixels its own bake would make.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "core/cosmetics/lru_cache.h"

class QPainter;

namespace zt {

class KeptPixels {
public:
    explicit KeptPixels(std::int64_t budgetBytes = 4 << 20);
    ~KeptPixels();
    KeptPixels(const KeptPixels&) = delete;
    KeptPixels& operator=(const KeptPixels&) = delete;

    // Paints what `draw` paints (in the painter's coordinates, within `extent`), directly or from the
    // image baked for `look`: everything `draw` paints besides its place, the extent's size included.
    // `placeless`: the look less whatever in it follows the piece's place on screen (the same as
    // `look` when nothing does); given, a piece whose placeless look is new at this size and scale is
    // baked at once.
    void paint(QPainter& painter, const QRectF& extent, quint64 look,
               const std::function<void(QPainter&)>& draw, std::optional<quint64> placeless = std::nullopt);

    // Bakes on a worker the piece a paint under `device` (the painter's device transform then), with the
    // painter's render `hints` and `font`, will bake at once: one whose `placeless` look is new at this
    // size and scale, of which no image is held. That paint lays the image (waiting for the worker
    // while it draws it, drawing it itself when the worker has not begun); a paint under another
    // transform, hints or font draws as before. `draw` runs on the worker, so it holds every value it
    // reads. False when nothing was sent.
    bool bakeAhead(const QTransform& device, QPainter::RenderHints hints, const QFont& font,
                   const QRectF& extent, quint64 look, quint64 placeless,
                   std::function<void(QPainter&)> draw);
    // Whether `bakeAhead` would send that piece (a caller need not gather what it draws otherwise).
    bool wantsAhead(const QTransform& device, const QRectF& extent, quint64 look, quint64 placeless) const;

    // Off, every piece is drawn directly (to compare the two).
    void setKeeping(bool keeping) { keeping_ = keeping; }
    // Off, nothing is baked ahead: each paint bakes its own (to compare the two).
    void setBakingAhead(bool ahead) { bakingAhead_ = ahead; }

    // Pieces baked, and laid from an image, since the cache was made; of the bakes, those made on a
    // worker ahead of their paint.
    int bakes() const { return bakes_; }
    int laid() const { return laid_; }
    int bakedAhead() const { return bakedAhead_; }
    std::int64_t bytes() const { return images_.bytes(); }

private:
    // The look, the extent's size, the device scale and the place within a pixel.
    using Key = std::tuple<quint64, double, double, double, double, double, double>;
    // The placeless look, the extent's size and the device scale.
    using Piece = std::tuple<quint64, double, double, double, double>;
    // Where a piece's image lies on the device and the transform it is drawn into it with.
    struct Place {
        Key key;
        QPoint origin;
        QSize size;
        QTransform transform;
    };
    struct Ahead;
    struct AheadWorker;
    // The place of a piece drawn under `device`; none where it is not kept at that transform.
    static std::optional<Place> placeOf(const QTransform& device, const QRectF& extent, quint64 look);
    // The piece's image, drawn as the painter would draw it. Reads only what it is given.
    static QImage bake(const Place& place, QPainter::RenderHints hints, const QFont& font,
                       const std::function<void(QPainter&)>& draw);
    static Piece pieceOf(quint64 placeless, const QRectF& extent, const QTransform& device);

    cosmetics::LruCache<Key, QImage> images_;
    cosmetics::LruCache<Key, bool> seen_;
    cosmetics::LruCache<Piece, bool> pieces_;
    // Bakes sent ahead, by the key their paint will ask for, drawn one after another by one worker.
    std::map<Key, std::shared_ptr<Ahead>> ahead_;
    std::shared_ptr<AheadWorker> worker_;
    int bakes_ = 0;
    int laid_ = 0;
    int bakedAhead_ = 0;
    bool keeping_ = true;
    bool bakingAhead_ = true;
};

// Folds `value` into the look key `key`.
inline quint64 foldLook(quint64 key, quint64 value) {
    return (key ^ value) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
}

// Folds each of `colors` into the look key `key`, an invalid colour as 0.
inline quint64 foldColors(quint64 key, std::initializer_list<QColor> colors) {
    for (const QColor& c : colors)
        key = foldLook(key, c.isValid() ? c.rgba64() : 0);
    return key;
}

}  // namespace zt
