#pragma once
// Soft glows without blur filters: a `GlowRamp` holds ready radial gradients for one list of colours
// and draws one glow as a scaled unit circle; a `GlowBatch` gathers many glows of one ramp as quads
// over one shared white glow sprite, tinted by vertex colours, and draws them in one vertex batch.
//
//     GlowRamp ramp({0x00FF6A14, 0xFFFFAE48, 0xFFFFFBF2});   // once per painter
//     GlowBatch batch(ramp);
//     batch.begin(canvas, additive);                          // in a paint pass
//     for (…) batch.add(p, radius, heat, alpha);
//     batch.flush();
//
// A `SlidingGlow` is one large glow that only slides sideways (low mist): baked once into an image
// at device pixels, its rows where the glow puts them (a fraction of a pixel included), then copied in
// at whole device pixels across, which for glows this wide is within 1/255 of drawing them there.
//
// Until the sprite is ready (or when it failed) every `add` draws its glow at once through the ramp,
// so a batch always draws. A batch flushes by itself before its quads would pass the 16-bit vertex
// range (16,383 quads). Positions are read in the transform current at `flush`. Added (plus) glows
// on a raster canvas under a plain scale and shift are laid by hand (`ringpx::addGlow`, within a level
// of the batch's triangles), without two triangles' set-up for each quad. UI thread only.

#include <QImage>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "libs/canvas/blend.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class ShaderImage;

class GlowRamp {
public:
    // `colors`: at least two; `core` within 0..0.55; `steps` at least 2.
    explicit GlowRamp(std::vector<canvas::Color> colors, double core = 0.22, int steps = 16);

    const std::vector<canvas::Color>& colors() const { return colors_; }
    const std::vector<std::shared_ptr<const canvas::Shader>>& stepShaders() const { return stepShaders_; }
    const std::vector<canvas::Color>& stepColors() const { return stepColors_; }
    double core() const { return core_; }

    // One glow now, with the caller's paint (its shader and colour are set and left so; the blend
    // mode is the caller's): an ellipse of `radius`, `stretch` times longer along its turned x axis.
    void draw(canvas::Canvas& canvas, canvas::Paint& paint, QPointF centre, double radius, double t,
              double alpha, double angle = 0, double stretch = 1) const;
    // The step nearest to t (clamped to 0..1; halves upward).
    int stepAt(double t) const;
    const std::shared_ptr<const canvas::Shader>& shaderAt(double t) const;
    // The exact blend along the colours, not the step's.
    canvas::Color colorAt(double t) const;
    // The step colour with its alpha scaled by clamp(alpha, 0, 1), packed.
    std::int32_t vertexColor(double t, double alpha) const;
    // The shared white sprite of this core ("glow-ramp:" + round(core × 10000)); null until ready.
    std::shared_ptr<const ShaderImage> sprite() const;

    // The glow gradient of `color` over the unit circle.
    static std::shared_ptr<const canvas::Shader> gradientOf(canvas::Color color, double core,
                                                            QPointF centre = {}, double radius = 1);

private:
    std::vector<canvas::Color> colors_;
    double core_;
    std::vector<std::shared_ptr<const canvas::Shader>> stepShaders_;
    std::vector<canvas::Color> stepColors_;
    QString spriteKey_;  // made once: batches ask for the sprite every frame
};

class GlowBatch {
public:
    static constexpr int kMaxQuads = 16383;

    explicit GlowBatch(const GlowRamp& ramp);

    // Starts a batch (unflushed quads are dropped) and fetches the sprite.
    void begin(canvas::Canvas& canvas, const canvas::Paint& paint);
    void add(QPointF centre, double radius, double t, double alpha, double angle = 0, double stretch = 1);
    void flush();
    // The corners `add` lays a glow's sprite quad on (x, y four times, clockwise from the top left of
    // the sprite), as the floats the batch keeps.
    static std::array<float, 8> quad(QPointF centre, double radius, double angle = 0, double stretch = 1);

    int count() const { return count_; }
    int capacity() const { return int(positions_.size() / 8); }

private:
    // A glow as added, for laying by hand.
    struct Placed {
        QPointF centre;
        double radius = 0;
        double angle = 0;
        double stretch = 1;
    };

    void room(int quads);
    bool addByHand();

    const GlowRamp& ramp_;
    canvas::Canvas* canvas_ = nullptr;
    canvas::Paint beginPaint_;
    std::shared_ptr<const ShaderImage> sprite_;
    std::shared_ptr<const ShaderImage> boundSprite_;
    int count_ = 0;
    std::vector<float> positions_;
    std::vector<float> textureCoordinates_;
    std::vector<std::int32_t> colors_;
    std::vector<std::uint16_t> indices_;
    canvas::Paint paint_;
    std::vector<Placed> placed_;
    // Laid by hand: each quad's corners on the device and its tint (reused from flush to flush).
    std::vector<std::array<QPointF, 4>> corners_;
    std::vector<canvas::Premul> tints_;
};

class SlidingGlow {
public:
    // The device scale of a raster canvas that draws from a whole device pixel with no turn or
    // scale, else 0: a recording may be played back at another scale, and a turned or
    // half-pixel-placed canvas would put the copies between pixels.
    static double wholePixelScale(canvas::Canvas& canvas);
    // Bakes what `draw` paints round the local point `centre` (it is handed the bake's canvas and
    // the centre there) within `halfWidth` × `halfHeight` of it, the rows from the top down to
    // `bottom` (local; rows below it are cut off by the caller's clip anyway). False, and nothing
    // kept, when the image cannot be made.
    bool bake(double scale, QPointF centre, double halfWidth, double halfHeight, double bottom,
              const std::function<void(canvas::Canvas&, QPointF)>& draw);
    // The baked glow with its centre across at `x` (local units; rows as baked) at `opacity`, with the
    // canvas's clip; needs the canvas `bake`'s scale was made for.
    void draw(canvas::Canvas& canvas, double x, double opacity = 1) const;
    double scale() const { return scale_; }
    qsizetype bytes() const { return image_.sizeInBytes(); }

private:
    QImage image_;
    double scale_ = 0;
    double centreX_ = 0;  // device pixels from the image's left edge
    int top_ = 0;         // device row of the image's first row, from the canvas origin
    mutable canvas::Paint copy_;
};

}  // namespace zt::cosmetics
