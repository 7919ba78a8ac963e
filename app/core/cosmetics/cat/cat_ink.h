#pragma once
// The drawing adapter of the cat effect: every stroke of the cat passes through it on its way to the
// frame's canvas. The cat is built from many small overlapping shapes, most of them opaque and of
// one paint (legs, tail, body and neck of one fur colour), so runs of opaque fills that share a
// colour, the same shader object and a blend mode are gathered into one path and filled once;
// round-capped lines join those runs as filled capsules.
//
//     ink.on(canvas);                     // once per frame; drops what a broken frame left behind
//     ink.drawOval(rect, fur);            // recorded
//     ink.drawLine(a, b, roundFur);       // recorded as a capsule
//     ink.translate(0, 1);                // fills the batch first, then moves
//     ink.flush();                        // the last batch
//
// The ovals and capsules it adds wind clockwise (as every closed shape of `canvas::Path` does), and
// so do the cat's own outlines, so a batch fills as the union of its shapes under the non-zero rule.
// A translucent fill opens a batch that the next fill closes: translucent shapes are never merged
// (their overlaps must show). Transforms, saves, layers and rectangles pass straight through after
// the open batch is filled, so the order of the drawing is kept. Anything else the canvas offers is
// refused with a std::logic_error "a cat drew " + the operation's name; the cat never needs it.
//
// On a raster canvas that only moves and scales, `compose` lays everything drawn from there to
// `finish` by hand into one image of device pixels (`PassPixels`), within a few levels of what the
// canvas would draw: fills, round-capped lines, strokes (through their outlines, kept per path),
// rectangles, in source-over or source-atop, plain or shaded by the linear gradients made with
// `linear`, and layers of plain opacity (the layer's pixels are those composed since it opened, and
// they are laid at its opacity when it closes; its bounds must hold what is drawn in it, as they
// clip nothing). Anything else drawn while composing is refused the same way. UI thread only.

#include <QTransform>
#include <array>
#include <memory>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics::cat {

class Ink final : public canvas::Canvas {
public:
    Ink();

    // Re-targets the ink to this frame's canvas; an unflushed batch is dropped without drawing.
    Ink& on(canvas::Canvas& canvas);
    // Fills the open batch, if any.
    void flush();
    // Composes what is drawn from now on over `bounds` (the current units; what lies beyond is cut
    // off) when the canvas allows it; false, and the drawing goes to the canvas as ever, otherwise.
    bool compose(const QRectF& bounds);
    // Fills the open batch and lays a composed pass, leaving the canvas as `compose` found it.
    void finish();
    bool composing() const { return composing_; }
    // A linear gradient (as `canvas::Shader::linear`) the ink can also lay by hand while composing.
    std::shared_ptr<const canvas::Shader> linear(QPointF from, QPointF to,
                                                 const std::vector<canvas::Color>& colours,
                                                 const std::vector<double>& stops,
                                                 canvas::TileMode tile = canvas::TileMode::Clamp);
    // The unit disc round the origin filled with `paint`, whose shader is a radial gradient round the
    // origin out to 1 that is clear at its rim (a soft shadow or glow under the cat). While composing
    // it is laid by hand, every pixel whose centre lies inside taking the gradient at its distance as
    // the engine shades it; otherwise it is the canvas's circle.
    void drawUnitGlow(const canvas::Paint& paint);
    // Whether a batch is open (for tests).
    bool pending() const { return pending_; }
    // With merging off every shape goes to the canvas as it comes (to measure what merging saves).
    void setMerging(bool merging) { merging_ = merging; }

    void save() override;
    void saveLayer(const std::optional<QRectF>& bounds, const canvas::Paint& paint) override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    using Canvas::scale;
    void rotate(double radians) override;

    void drawRect(const QRectF& rect, const canvas::Paint& paint) override;
    void drawPath(const canvas::Path& path, const canvas::Paint& paint) override;
    void drawCircle(QPointF centre, double radius, const canvas::Paint& paint) override;
    void drawOval(const QRectF& rect, const canvas::Paint& paint) override;
    void drawLine(QPointF p1, QPointF p2, const canvas::Paint& paint) override;

    // Refused.
    int saveCount() const override;
    void skew(double sx, double sy) override;
    void transform(const canvas::Matrix4& matrix) override;
    using Canvas::transform;
    QTransform getTransform() const override;
    double deviceScale() const override;
    void clipRect(const QRectF& rect, canvas::ClipOp op, bool antiAlias) override;
    void clipRRect(const canvas::RRect& rrect, canvas::ClipOp op, bool antiAlias) override;
    void clipPath(const canvas::Path& path, canvas::ClipOp op, bool antiAlias) override;
    QRectF localClipBounds() const override;
    void drawColor(canvas::Color color, canvas::BlendMode mode) override;
    void drawPaint(const canvas::Paint& paint) override;
    void drawRRect(const canvas::RRect& rrect, const canvas::Paint& paint) override;
    void drawDRRect(const canvas::RRect& outer, const canvas::RRect& inner,
                    const canvas::Paint& paint) override;
    void drawArc(const QRectF& rect, double startAngle, double sweepAngle, bool useCenter,
                 const canvas::Paint& paint) override;
    void drawPoints(canvas::PointMode mode, std::span<const QPointF> points,
                    const canvas::Paint& paint) override;
    void drawImage(const QImage& image, QPointF topLeft, const canvas::Paint& paint) override;
    void drawImageRect(const QImage& image, const QRectF& source, const QRectF& target,
                       const canvas::Paint& paint) override;
    void drawPicture(const canvas::Picture& picture) override;
    void drawParagraph(const canvas::Paragraph& paragraph, QPointF offset) override;
    void drawVertices(const canvas::Vertices& vertices, canvas::BlendMode vertexMode,
                      const canvas::Paint& paint) override;
    void drawAtlas(const QImage& atlas, std::span<const canvas::RSTransform> transforms,
                   std::span<const QRectF> rects, std::span<const canvas::Color> colors,
                   canvas::BlendMode colorMode, const std::optional<QRectF>& cullRect,
                   const canvas::Paint& paint) override;

private:
    // Whether a fill with `paint` may join the batch; opens or continues it.
    bool take(const canvas::Paint& paint);
    canvas::Canvas& target() const;
    // A fill of `path` in the pass under the current units.
    void composeFill(const canvas::Path& path, canvas::Color colour, const canvas::Shader* shader,
                     canvas::BlendMode mode);
    void composeStroke(const canvas::Path& path, const canvas::Paint& paint);
    // Refuses what cannot be composed while composing.
    void composable(const char* name) const;
    void beginPass();

    struct Gradient {
        std::weak_ptr<const canvas::Shader> shader;
        const canvas::Shader* raw = nullptr;
        PassPixels::Linear linear;
    };
    struct Outline {
        canvas::Path path;
        double width = 0;
        canvas::StrokeCap cap = canvas::StrokeCap::Butt;
        canvas::StrokeJoin join = canvas::StrokeJoin::Miter;
        canvas::Path outline;
    };
    struct Frame {
        QTransform units;
        bool layer = false;
        double opacity = 1;
    };

    canvas::Canvas* canvas_ = nullptr;
    canvas::Path batch_;
    canvas::Paint batchPaint_;
    bool pending_ = false;
    bool merging_ = true;
    bool batchOpaque_ = true;
    canvas::Color batchColor_{0x00000000u};
    std::shared_ptr<const canvas::Shader> batchShader_;
    canvas::BlendMode batchBlend_ = canvas::BlendMode::SrcOver;

    // Composing: the pass, its bounds on the canvas as `compose` found it (whose transform is undone
    // while composing), the current units on it and the saves since.
    PassPixels pass_;
    bool composing_ = false;
    QRectF passBounds_;
    QTransform units_;
    std::vector<Frame> frames_;
    bool inLayer_ = false;
    bool handLaid_ = false;  // the canvas as `on` found it
    std::vector<Gradient> gradients_;
    struct Table {
        std::vector<canvas::Color> colours;
        std::vector<double> stops;
        const quint32* table = nullptr;
    };
    std::vector<Table> tables_;
    std::vector<Outline> outlines_;  // the most recent last
    std::array<quint32, CoverageStack::kRamp> faded_{};
    std::array<quint32, CoverageStack::kRamp> glow_{};
    const quint32* fadedFrom_ = nullptr;
    int fadedAlpha_ = -1;
    canvas::Path rect_;
};

}  // namespace zt::cosmetics::cat
