#pragma once
// A canvas that draws nothing and records every call, for tests that assert the structure of what
// a painter draws (how many batches, which blend, which layer) instead of its pixels.
//
//     CallLogCanvas log;
//     painter.paint(log, …);
//     EXPECT_EQ(log.count("drawVertices"), 2);
//     EXPECT_EQ(log.calls()[0].vertexCount, 65532);
//
// Each call keeps the transform current when it was made, the paint's colour, blend mode, shader
// kind, stroke width and blur sigma, the bounds of a drawn path (or shape), the vertex and index
// counts of a vertex batch or atlas, and the bounds of a layer. Transforms, saves and clips are
// tracked so painters see the same `getTransform` and `saveCount` as on a real canvas. Optionally
// the vertex batches themselves are kept.

#include <QString>
#include <optional>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt::canvas {

struct CanvasCall {
    QString name;  // the method, e.g. "drawCircle", "saveLayer", "drawVertices"
    QTransform transform;
    Color color;
    BlendMode blendMode = BlendMode::SrcOver;
    PaintStyle style = PaintStyle::Fill;
    std::optional<Shader::Kind> shader;
    double strokeWidth = 0;
    double blurSigma = 0;  // of the mask filter; 0 without one
    QRectF bounds;         // local bounds of the drawn shape, path, vertices or layer
    int vertexCount = 0;   // vertices (or atlas sprites)
    int indexCount = 0;    // three per triangle
    BlendMode vertexMode = BlendMode::Dst;
    std::optional<Vertices> vertices;  // with keepVertices
    std::vector<Color> colors;         // atlas tints
    std::vector<RSTransform> transforms;
};

class CallLogCanvas final : public Canvas {
public:
    explicit CallLogCanvas(double deviceScale = 1.0, bool keepVertices = false);

    const std::vector<CanvasCall>& calls() const { return calls_; }
    // The calls of one method, in order.
    std::vector<CanvasCall> named(const QString& name) const;
    int count(const QString& name) const;
    void clear() { calls_.clear(); }

    void save() override;
    void saveLayer(const std::optional<QRectF>& bounds, const Paint& paint) override;
    void restore() override;
    int saveCount() const override { return int(stack_.size()) + 1; }

    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    using Canvas::scale;
    void rotate(double radians) override;
    void skew(double sx, double sy) override;
    void transform(const Matrix4& matrix) override;
    using Canvas::transform;
    QTransform getTransform() const override { return transform_; }
    double deviceScale() const override { return deviceScale_; }

    void clipRect(const QRectF& rect, ClipOp op = ClipOp::Intersect, bool antiAlias = true) override;
    void clipRRect(const RRect& rrect, ClipOp op = ClipOp::Intersect, bool antiAlias = true) override;
    void clipPath(const Path& path, ClipOp op = ClipOp::Intersect, bool antiAlias = true) override;
    QRectF localClipBounds() const override;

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

private:
    CanvasCall& record(const QString& name, const Paint* paint, const QRectF& bounds = {});

    double deviceScale_;
    bool keepVertices_;
    QTransform transform_;
    std::vector<QTransform> stack_;
    std::vector<CanvasCall> calls_;
};

}  // namespace zt::canvas
