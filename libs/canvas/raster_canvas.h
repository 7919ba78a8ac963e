#pragma once
// The canvas that draws pixels: QPainter on premultiplied ARGB32 images, with software paths for what
// QPainter lacks.
//
// QPainter draws fills, strokes, text, images and gradients directly where it can do so exactly. The
// rest goes through software paths that read the destination pixels, blend in C++ and write the result
// back with QPainter (so clips still apply):
//  - the "modulate" blend mode, shaders QPainter has no brush for (decal tiling, image shaders that do
//    not repeat both ways, partial sweeps, fragment shaders), colour filters on shaded paints;
//  - mask blur (the shape's coverage blurred) and image filters (a layer blurred before compositing);
//  - vertex batches and sprite atlases (rasterised by the triangle rasteriser).
//
// Layers are offscreen images bounded by the layer rectangle in device space (and by the clip); drawing
// in a layer is clipped to its rectangle.
//
// Clips are anti-aliased when asked. QPainter's raster engine anti-aliases path clips (by the drawing's
// anti-alias hint, not the clip's), but snaps axis-aligned rectangles to whole pixels; so a rectangle with
// fractional device edges is clipped as a path QPainter does not recognise as a rectangle, and a clip
// asked without anti-aliasing becomes a region of whole pixels. A path clip's edge is soft for every
// anti-aliased drawing and for the software paths; a drawing with anti-aliasing off sees it hard.
//
// Not thread-safe; one canvas draws on one thread at a time.

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <optional>

#include "libs/canvas/canvas.h"
#include "libs/canvas/clip_coverage.h"

namespace zt::canvas {

class RasterCanvas final : public Canvas {
public:
    // Draws into `image`, whose device pixel ratio becomes the device scale (a logical unit covers that
    // many pixels). Images of other formats are converted to premultiplied ARGB32 first. The image must
    // outlive the canvas; painting ends with `end()` or the destructor.
    explicit RasterCanvas(QImage& image);
    // Draws through an active painter, starting from its transform and clip, which are restored by
    // `end()`. On a premultiplied or opaque ARGB32 image the canvas draws in place; on any other device it
    // draws into a buffer of the device's size (of the painter's clip's bounds when it has one) that
    // `end()` composites onto the painter (blend modes then see the buffer, not what the device showed
    // before).
    explicit RasterCanvas(QPainter& painter);
    ~RasterCanvas() override;
    RasterCanvas(const RasterCanvas&) = delete;
    RasterCanvas& operator=(const RasterCanvas&) = delete;

    // Restores every open save and layer and finishes painting; later calls draw nothing.
    void end();

    void save() override;
    void saveLayer(const std::optional<QRectF>& bounds, const Paint& paint) override;
    void restore() override;
    int saveCount() const override;

    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    using Canvas::scale;
    void rotate(double radians) override;
    void skew(double sx, double sy) override;
    void transform(const Matrix4& matrix) override;
    using Canvas::transform;
    QTransform getTransform() const override;
    double deviceScale() const override;

    void clipRect(const QRectF& rect, ClipOp op = ClipOp::Intersect, bool antiAlias = true) override;
    void clipRRect(const RRect& rrect, ClipOp op = ClipOp::Intersect, bool antiAlias = true) override;
    void clipPath(const Path& path, ClipOp op = ClipOp::Intersect, bool antiAlias = true) override;
    QRectF localClipBounds() const override;
    // The clip's bounds in device pixels of the target.
    QRectF deviceClipBounds() const;

    void drawColor(Color color, BlendMode mode = BlendMode::SrcOver) override;
    void drawPaint(const Paint& paint) override;
    void drawLine(QPointF p1, QPointF p2, const Paint& paint) override;
    void drawRect(const QRectF& rect, const Paint& paint) override;
    void drawRRect(const RRect& rrect, const Paint& paint) override;
    void drawDRRect(const RRect& outer, const RRect& inner, const Paint& paint) override;
    void drawOval(const QRectF& rect, const Paint& paint) override;
    void drawCircle(QPointF centre, double radius, const Paint& paint) override;
    void drawArc(const QRectF& rect, double startAngle, double sweepAngle, bool useCenter,
                 const Paint& paint) override;
    void drawPath(const Path& path, const Paint& paint) override;
    void drawPoints(PointMode mode, std::span<const QPointF> points, const Paint& paint) override;
    void drawImage(const QImage& image, QPointF topLeft, const Paint& paint) override;
    void drawImageRect(const QImage& image, const QRectF& source, const QRectF& target,
                       const Paint& paint) override;
    void drawPicture(const Picture& picture) override;
    void drawParagraph(const Paragraph& paragraph, QPointF offset) override;
    void drawVertices(const Vertices& vertices, BlendMode vertexMode, const Paint& paint) override;
    void drawAtlas(const QImage& atlas, std::span<const RSTransform> transforms,
                   std::span<const QRectF> rects, std::span<const Color> colors, BlendMode colorMode,
                   const std::optional<QRectF>& cullRect, const Paint& paint) override;

    // Pixels composed by hand with the software paths' arithmetic (`blend.h`), for shapes whose vertex
    // batches would be far more triangles than pixels: `compose` gets a copy of `rect` of the image
    // being drawn into (the target's, or an open layer's: pixels as `pixelMatrix` maps them) and the
    // position of its top-left pixel, changes it, and it is written back through the clip. `rect` is cut
    // to the clip's bounds first; nothing is done after `end()`, in a layer that shows nothing, or where
    // nothing of `rect` is left.
    void composePixels(const QRect& rect, const std::function<void(QImage& pixels, QPoint topLeft)>& compose);
    // Where a one-to-one draw of an image of `size` pixels (premultiplied ARGB32) into `target` with
    // `paint` would be laid by hand through a path's clip, the rows that lay it as that draw would: for
    // pixels made a row at a time, laid without gathering them into an image. None where the draw
    // would go to QPainter (no path clip, any other paint or placement, a painter's own clip, or a
    // clip not laid through often enough yet to keep its coverage); draw the image then. The rows lay
    // onto the image being drawn into now: use them before the next save, restore or layer.
    std::optional<CoverageRows> rowsThroughClip(const QRectF& target, QSize size, const Paint& paint);
    // Local space → pixels of the image being drawn into (see `composePixels`).
    QTransform pixelMatrix() const;
    // Whether every clip laid is a rectangle of whole pixels (or none is laid): pixels composed by hand
    // are then written back as they are inside it and not at all outside, as the draws they stand for
    // would have left them.
    bool clipsOnWholePixels() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

}  // namespace zt::canvas
