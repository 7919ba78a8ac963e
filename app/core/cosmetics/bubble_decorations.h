#pragma once
// The chat-bubble decorations' library: the geometry of one bubble as every decoration sees it, the
// per-size caches of the painters, the shared drawing helpers, the painter contract `BubbleArt` and
// the registry that turns a cosmetic id into a new painter.
//
//     auto art = bubbleArtFor(QStringLiteral("bubble.lace"));   // null for an unknown id
//     BubbleShape shape(QSizeF(304, 85), bubbleColour, 12);
//     art->paintBack(canvas, shape, t);        // under the bubble's content
//     art->paintBackStill(canvas, shape);
//     … the content …
//     art->paintFrontStill(canvas, shape);     // over it
//     art->paintFront(canvas, shape, t);
//
// Coordinates are the bubble's own: logical pixels, (0, 0) its top-left corner, y down, the bubble
// covering (0, 0)–(w, h), never mirrored (the view mirrors the canvas for right-hand bubbles before
// any pass). A decoration may draw up to 12 px left and right of the bubble, 7 px above it and 14 px
// below (`kBubbleOverhang`). Angles are radians turning clockwise on screen. A bubble is dark when
// the relative luminance of its colour is below 0.3 (exactly 0.3 and NaN are light).
//
// Painters are plain objects, one per bubble (the registry makes a new one on every call); they keep
// geometry per size and corner radius (`SizedCache`) or also per colour (`Sized`) and rebuild in
// whichever pass runs first after the key changed. A painter belongs to one thread at a time: the
// moving passes of one that `drawsAhead` may run on a worker (see frame_ahead.h), so what painters
// share (statics, caches) is safe for several threads.

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/path_measure.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

// How far a decoration may paint beyond its bubble: left, top, right, bottom.
inline const QMarginsF kBubbleOverhang(12, 7, 12, 14);

// The bubble as a painter sees it. An immutable value.
class BubbleShape {
public:
    // The corner radius is max(0, min(radius, min(w, h) / 2)).
    BubbleShape(QSizeF size, QColor colour, double radius);

    QSizeF size() const { return size_; }
    double w() const { return size_.width(); }
    double h() const { return size_.height(); }
    double radius() const { return radius_; }
    const QColor& colour() const { return colour_; }
    // Relative luminance of the colour below 0.3.
    bool dark() const;

    QRectF rect() const { return QRectF(QPointF(0, 0), size_); }
    canvas::RRect rrect() const;
    // `rrect` moved inward by `d` on every side, the corners reduced alike and not below 0.
    canvas::RRect inset(double d) const;

    // The outline's upper edge above x (x clamped to 0..w): 0 along the straight part, r at the ends.
    double topAt(double x) const;
    double bottomAt(double x) const;
    // The outline's left edge at height y (y clamped to 0..h).
    double leftAt(double y) const;
    double rightAt(double y) const;
    // The 45° point of one corner arc.
    QPointF cornerMid(bool bottom, bool right) const;
    // Signed distance from the outline: positive outside, negative inside.
    double outside(QPointF p) const;

    bool operator==(const BubbleShape&) const = default;

private:
    double inset(double v, double length) const;

    QSizeF size_;
    double radius_;
    QColor colour_;
};

// An arc-length walker round a bubble's outline: from (r, 0) clockwise along the top edge, round the
// top-right corner, down the right side and so on, ending where it began (not closed). Landmarks are
// formulas; `length` is measured. Build one per size (it flattens a path), never per frame. A shape
// without area has length 0 and every point at (0, 0).
class Perimeter {
public:
    explicit Perimeter(const BubbleShape& shape);

    double w = 0;
    double h = 0;
    double r = 0;

    double length() const { return length_; }
    // s brought into 0 ≤ s < length (0 for an empty outline).
    double wrap(double s) const;
    // The point at arc length `wrap(s)`; (0, 0) when there is none.
    QPointF at(double s) const;
    // The unit direction of travel there; (1, 0) when there is none.
    QPointF tangent(double s) const;
    // The outward unit normal: (tangent.y, −tangent.x).
    QPointF normal(double s) const;
    // The point d outside the outline at s (inside for negative d).
    QPointF off(double s, double d) const;

    // The straight lengths of the top (and bottom) edge and of the sides.
    double top() const;
    double side() const;
    // One corner arc: r·π/2.
    double quarter() const;
    // Where the landmarks begin: each corner's arc, each side's straight part.
    double right() const { return top() + quarter(); }
    double bottomRight() const { return right() + side(); }
    double bottom() const { return bottomRight() + quarter(); }
    double bottomLeft() const { return bottomRight() + quarter() + top(); }
    double left() const { return bottomLeft() + quarter(); }
    double topLeft() const { return bottomLeft() + quarter() + side(); }

private:
    std::optional<canvas::Tangent> tangentAt(double s) const;

    std::optional<canvas::PathMetric> metric_;
    double length_ = 0;
};

// A closed band along the polyline whose half-width at point i is widthAt(i / (n − 1)); empty for
// fewer than two points. For a polyline that follows a Perimeter forwards, its first side is the
// inner one. A half-width of 0 gives a pointed end.
canvas::Path ribbon(std::span<const QPointF> points, const std::function<double(double)>& widthAt);

// `path` with its curves flattened into polygons within about `tolerance` of them, its fill type kept:
// for shapes drawn at every frame, so the rasterizer does not flatten them again each time.
canvas::Path flattenedPath(const canvas::Path& path, double tolerance);
// The outline that stroking `path` with `stroke`'s width, cap, join and miter limit covers, flattened
// into polygons within about `tolerance` of its curves. Filling it draws what stroking the path draws
// without running the stroker and the curve flattening at every paint: build it once per shape and
// keep it. Qt flattens curves on screen within about a quarter of a device pixel, so the edges of
// curves a few pixels across and larger move by up to that much; for small ones (round caps and joins
// of thin strokes, sparkles) the pixels stay within a few levels.
canvas::Path flatStrokeOutline(const canvas::Path& path, const canvas::Paint& stroke, double tolerance);
// Qt draws a stroke at most one device pixel wide with its hairline stroker, which looks unlike the
// filled outline: such strokes stay strokes.
bool strokesAsHairline(double deviceWidth);

// Four faint rings just inside the bubble's edge (0.8, 2.1, 3.4, 4.8 px in) of `colour`, its alpha
// times strength × 1, 0.55, 0.28, 0.12. Leaves `paint` a 1.5 px source-over stroke without shader.
void innerGlow(canvas::Canvas& canvas, const BubbleShape& shape, canvas::Paint& paint, canvas::Color colour,
               double strength);

namespace bubble {
// The colour with its alpha multiplied by k, clamped to 0..1.
canvas::Color alpha(canvas::Color colour, double k);
// The same, under the bubble sets' name.
inline canvas::Color a(canvas::Color colour, double k) {
    return alpha(colour, k);
}
// The colour made opaque.
inline canvas::Color solid(canvas::Color colour) {
    return colour.opaque();
}
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
inline QPointF lerp(QPointF a, QPointF b, double t) {
    return a + (b - a) * t;
}
// x clamped to 0..1 (NaN stays NaN), then x²(3 − 2x).
double smoothstep(double x);
// The four shade steps of a petal gradient: over the unit petal's box, from its base up to its tip,
// the three colours moved toward 0xFFB0506F by 0, 0.14, 0.28 and 0.42 (stops 0, 0.45, 1).
std::array<std::shared_ptr<const canvas::Shader>, 4> shades(const std::array<canvas::Color, 3>& colours);
// The canvas colour of a QColor.
canvas::Color colourOf(const QColor& colour);
}  // namespace bubble

// The cache key of painters whose geometry follows the bubble's size and corner radius.
class SizedCache {
public:
    // True (and the shape's key stored) when nothing was built yet or the size or radius differs
    // exactly from the stored one.
    bool stale(const BubbleShape& shape);
    const std::optional<QSizeF>& builtSize() const { return builtSize_; }
    double builtRadius() const { return builtRadius_; }

private:
    std::optional<QSizeF> builtSize_;
    double builtRadius_ = -1;
};

// The same, keyed also by the bubble's colour (the bubble sets).
class Sized {
public:
    bool stale(const BubbleShape& shape);
    const std::optional<QSizeF>& builtSize() const { return builtSize_; }
    double builtRadius() const { return builtRadius_; }
    const std::optional<QColor>& builtColour() const { return builtColour_; }

private:
    std::optional<QSizeF> builtSize_;
    double builtRadius_ = -1;
    std::optional<QColor> builtColour_;
};

// The painter of one bubble decoration. Every pass draws nothing unless overridden; the view calls
// them in the order moving back, still back, (content), still front, moving front.
class BubbleArt {
public:
    BubbleArt() = default;
    virtual ~BubbleArt();
    BubbleArt(const BubbleArt&) = delete;
    BubbleArt& operator=(const BubbleArt&) = delete;

    // The time at which the moving passes are drawn when the decoration does not animate.
    virtual double stillTime() const { return 0; }
    // The front passes are drawn inside one layer over the bubble grown by the overhang.
    virtual bool layered() const { return false; }
    // Whether the moving passes may run on a worker while the UI thread shows the frame before (the
    // art then reads nothing that the UI thread changes meanwhile); false keeps them on the UI thread.
    virtual bool drawsAhead() const { return true; }
    // Whether the moving back pass draws the very same pixels at times a and b (the view then keeps
    // the one it has). A painter that cannot tell answers false even for a == b, and the view then
    // keeps no image for it. Reads nothing the passes change.
    virtual bool sameBack(double a, double b) const {
        (void)a;
        (void)b;
        return false;
    }

    virtual void paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t);
    virtual void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape);
    virtual void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape);
    virtual void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t);
    // The moving front pass drawn on `canvas` whose device is `pixels`: an image whose pixels are the
    // canvas's device pixels one to one, with no clip, that pieces composed by hand may be blended
    // straight into (for a layered art, the layer itself, clear). `paintFront` unless overridden.
    virtual void paintFrontOnto(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage& pixels);

    // True once the inherited moving back pass (which draws nothing) has run: the view stops giving
    // that pass an image of its own.
    bool inheritsEmptyBack() const { return emptyBack_; }
    // The same for the moving front pass.
    bool inheritsEmptyFront() const { return emptyFront_; }

private:
    bool emptyBack_ = false;
    bool emptyFront_ = false;
};

struct BubbleEntry {
    using Make = std::function<std::shared_ptr<BubbleArt>()>;
    QString id;
    Make make;  // null until the painter has landed
};

// The 24 ids of the registry in their order, each with its painter's factory.
const std::vector<BubbleEntry>& bubbleEntries();

// A new painter for the id, or what the picture items give for it (null for no id or an unknown one).
std::shared_ptr<BubbleArt> bubbleArtFor(const std::optional<QString>& id);

}  // namespace zt::cosmetics
