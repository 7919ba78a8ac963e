#pragma once
// The drawing surface that painters draw on.
//
// Coordinates are logical units of the canvas's local space, mapped to device pixels by the current
// transform. Angles are radians and turn clockwise on screen (y grows downwards). State (transform, clip)
// is saved and restored as a stack; a layer (`saveLayer`) collects the drawing up to its `restore` and
// is then composited as one image with the layer paint's opacity, blend mode and filters.
//
// Implementations: RasterCanvas (QPainter on a premultiplied QImage, with software paths for what
// QPainter lacks) and the recording canvas of PictureRecorder. Adapters may wrap either.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <optional>
#include <span>

#include "libs/canvas/canvas_types.h"
#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/text.h"
#include "libs/canvas/vertices.h"

namespace zt::canvas {

class Picture;

class Canvas {
public:
    virtual ~Canvas() = default;

    // ---- State ----
    virtual void save() = 0;
    // Starts a layer over `bounds` (local space; nothing: the whole clip). Drawing is confined to the
    // rectangle; at the matching `restore` the layer is composited with `paint`'s colour alpha (as
    // opacity), blend mode, colour filter and image filter (a blur of the layer).
    virtual void saveLayer(const std::optional<QRectF>& bounds, const Paint& paint) = 0;
    // Restores the last save; a restore without a save does nothing.
    virtual void restore() = 0;
    // The number of saved states plus one (1 when nothing is saved).
    virtual int saveCount() const = 0;
    void restoreToCount(int count);

    // ---- Transform ----
    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    void scale(double s) { scale(s, s); }
    virtual void rotate(double radians) = 0;
    virtual void skew(double sx, double sy) = 0;
    // Concatenates a 4 × 4 matrix (column by column); perspective is kept.
    virtual void transform(const Matrix4& matrix) = 0;
    void transform(const QTransform& matrix) { transform(toMatrix4(matrix)); }
    // The current transform from local space to the canvas's logical space (without the device pixel
    // ratio of the surface, see `deviceScale`).
    virtual QTransform getTransform() const = 0;
    // Device pixels per logical unit of the surface itself (a hi-dpi image's pixel ratio; 1 when recording).
    virtual double deviceScale() const { return 1.0; }

    // ---- Clip ----
    virtual void clipRect(const QRectF& rect, ClipOp op = ClipOp::Intersect, bool antiAlias = true) = 0;
    virtual void clipRRect(const RRect& rrect, ClipOp op = ClipOp::Intersect, bool antiAlias = true) = 0;
    virtual void clipPath(const Path& path, ClipOp op = ClipOp::Intersect, bool antiAlias = true) = 0;
    // Bounds of the current clip in local space (conservative).
    virtual QRectF localClipBounds() const = 0;

    // ---- Drawing ----
    // Fills the whole clip with `color` under `mode`.
    virtual void drawColor(Color color, BlendMode mode = BlendMode::SrcOver) = 0;
    // Fills the whole clip with the paint (its style is ignored).
    virtual void drawPaint(const Paint& paint) = 0;
    virtual void drawLine(QPointF p1, QPointF p2, const Paint& paint) = 0;
    virtual void drawRect(const QRectF& rect, const Paint& paint) = 0;
    virtual void drawRRect(const RRect& rrect, const Paint& paint) = 0;
    // The area between two rounded rectangles (`inner` inside `outer`).
    virtual void drawDRRect(const RRect& outer, const RRect& inner, const Paint& paint) = 0;
    virtual void drawOval(const QRectF& rect, const Paint& paint) = 0;
    virtual void drawCircle(QPointF centre, double radius, const Paint& paint) = 0;
    // The arc of the oval in `rect` from `startAngle` over `sweepAngle`; with `useCenter` a pie slice.
    virtual void drawArc(const QRectF& rect, double startAngle, double sweepAngle, bool useCenter,
                         const Paint& paint) = 0;
    virtual void drawPath(const Path& path, const Paint& paint) = 0;
    // Points as dots (round caps: circles; other caps: squares), as separate segments or as one polyline,
    // after `mode`; always with the paint's stroke width and cap.
    virtual void drawPoints(PointMode mode, std::span<const QPointF> points, const Paint& paint) = 0;
    // Images are drawn at one local unit per image pixel (their device pixel ratio is ignored).
    virtual void drawImage(const QImage& image, QPointF topLeft, const Paint& paint) = 0;
    virtual void drawImageRect(const QImage& image, const QRectF& source, const QRectF& target,
                               const Paint& paint) = 0;
    virtual void drawPicture(const Picture& picture) = 0;
    // The paragraph with its top-left corner at `offset`.
    virtual void drawParagraph(const Paragraph& paragraph, QPointF offset) = 0;
    // Triangles coloured as `vertexMode` combines the paint's shader (or its opaque colour) as source with
    // the vertex colours as destination (modulate: their product; dst: the vertex colours alone), then
    // scaled by the paint colour's alpha and composited with the paint's blend mode.
    virtual void drawVertices(const Vertices& vertices, BlendMode vertexMode, const Paint& paint) = 0;
    // Sprites of `atlas`: sprite i is the source rectangle rects[i] placed by transforms[i], combined with
    // colors[i] (when given) by `colorMode` as in drawVertices, then drawn with `paint` (its filter quality
    // picks the sampling). A sprite never samples outside its source rectangle.
    virtual void drawAtlas(const QImage& atlas, std::span<const RSTransform> transforms,
                           std::span<const QRectF> rects, std::span<const Color> colors, BlendMode colorMode,
                           const std::optional<QRectF>& cullRect, const Paint& paint) = 0;
    // The same with flat lists: 4 transform values (scos, ssin, tx, ty) and 4 rectangle values (left, top,
    // right, bottom) per sprite, colours packed 0xAARRGGBB. Lists of the wrong length draw nothing.
    void drawRawAtlas(const QImage& atlas, std::span<const float> transforms, std::span<const float> rects,
                      std::span<const qint32> colors, BlendMode colorMode,
                      const std::optional<QRectF>& cullRect, const Paint& paint);
};

}  // namespace zt::canvas
