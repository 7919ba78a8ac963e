#pragma once
// The profile card frames' contract: the card as every frame sees it (`CardShape`), the painter
// object of one frame (`CardArt`) and the registry that turns a "card." id into a new one.
//
//     auto art = cardArtFor(QStringLiteral("card.gilded"));    // null for an unknown id
//     const CardShape shape(QSizeF(340, 480), surface, 24, keepClear);
//     art->paintBack(canvas, shape);                          // after the card's box
//     … the card's content …
//     art->paintFront(canvas, shape, t);                      // over it
//
// Coordinates are the card's own: logical pixels, (0, 0) its top-left corner, y down; a frame may
// draw up to 10 px beyond every side. Lengths of a frame are multiples of `scale`. A card is dark
// when the relative luminance of its surface is below 0.3 (exactly 0.3 and NaN are light).
//
// Frames are plain objects, one per card decoration (every lookup makes a new one, never shared);
// they keep their layout and baked images per card geometry and rebuild in whichever pass runs first
// after it changed. A frame belongs to one thread at a time: the UI thread, or a worker baking it
// before anyone else holds it (see `bakesOnWorker`), or a worker drawing the next front pass with an
// instance of the frame that only it paints (see card_ahead.h).

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/rrect.h"

namespace zt::cosmetics {

// The areas of a card that frames leave free (the avatar, badges, buttons), in card coordinates.
// Shared so that a shape holds the decoration's own list, and frames may tell one list from another.
using KeepClear = std::shared_ptr<const std::vector<QRectF>>;

// The card as a frame sees it. An immutable value.
class CardShape {
public:
    // The radius is min(radius, min(w, h) / 2), raised to 0 when not above it (NaN included).
    CardShape(QSizeF size, double radius, QColor surface, KeepClear keepClear = nullptr);

    QSizeF size() const { return size_; }
    double w() const { return size_.width(); }
    double h() const { return size_.height(); }
    double radius() const { return radius_; }
    const QColor& surface() const { return surface_; }
    // The list itself (empty for none) and the shared object (null for none).
    const std::vector<QRectF>& keepClear() const;
    const KeepClear& keepClearList() const { return keepClear_; }

    QRectF rect() const { return QRectF(QPointF(0, 0), size_); }
    canvas::RRect rrect() const;
    // The shortest side / 340 within 0.4..1.6.
    double scale() const;
    bool isDark() const;
    // False inside or on the ellipse inscribed in a keep-clear rect; rects without width or height
    // never hold a point.
    bool clearOf(QPointF point) const;

private:
    QSizeF size_;
    double radius_;
    QColor surface_;
    KeepClear keepClear_;
};

// The painter of one card frame. Both passes draw nothing unless overridden.
class CardArt {
public:
    CardArt() = default;
    virtual ~CardArt();
    CardArt(const CardArt&) = delete;
    CardArt& operator=(const CardArt&) = delete;

    // The time at which the front pass is drawn when the frame does not animate.
    virtual double stillTime() const { return 0; }
    // True: the painter wraps each pass in a layer over the whole pass area.
    virtual bool usesLayer() const { return false; }
    // Whether it does so for the passes over `shape`: a frame that needs its layer only for some
    // cards (the blend modes of a dark card's variant) says so; `usesLayer` unless overridden.
    virtual bool usesLayerOn(const CardShape&) const { return usesLayer(); }
    // True: the frame's first paint at a new card lays out and bakes long enough to be made on a
    // worker (`CardBakes`); such a frame touches nothing of the UI thread's while it paints.
    virtual bool bakesOnWorker() const { return false; }
    // True when the next paint of a frame laid out for this card would lay it out again for a reason
    // of its own (a picture it drew without has arrived since); such a frame is baked anew too.
    virtual bool needsLayout(const CardShape&) const { return false; }
    // Whether its front pass frames may be drawn ahead on a worker: drawn into a clear image of its
    // own and laid over the card's content they look as drawn straight onto it (within 2/255: only
    // source-over passes outside its own layers), and its paint touches nothing only the UI thread
    // may use.
    virtual bool drawsAhead() const { return true; }
    // Over the card's content at time t.
    virtual void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t);
    // Behind it; the same at every paint.
    virtual void paintBack(canvas::Canvas& canvas, const CardShape& shape);
};

using CardArtFactory = std::function<std::shared_ptr<CardArt>()>;

struct CardEntry {
    QString id;
    CardArtFactory make;  // null until the frame has landed
};

// The fourteen ids of the registry in their order, each with its frame's factory.
const std::vector<CardEntry>& cardEntries();

// Frames put under any id while debugging and in tests; the registry asks here first. The system
// itself never adds entries.
QHash<QString, CardArtFactory>& debugCardArts();

// A new frame for the id (the override map first, then the table by exact text, then the picture
// items); null for no id or one that names no frame.
std::shared_ptr<CardArt> cardArtFor(const std::optional<QString>& id);

}  // namespace zt::cosmetics
