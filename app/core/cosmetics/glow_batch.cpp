/*
 * Paints soft glows from gradients made in advance, either one at a time as a scaled unit circle
 * or many together as tinted quads over one white sprite. A batch runs begin, add, flush: begin
 * fixes the canvas, paint and sprite, add fills the per-quad arrays, and flush sends them out by
 * hand-made pixel sums or as a vertex batch. Without a sprite, add draws through the ramp at once
 * and flush has nothing to do. The sliding glow stands apart: bake paints an image for one device
 * scale, and draw copies it in that scale's pixels.
 */
#include "core/cosmetics/glow_batch.h"

#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {
// Rows of a glow drawn at once: the spans of its anti-aliased rim stay under the count
// at which the raster engine hands a fill to its threads, under a path's clip too.
constexpr int kGlowBand = 8;
// Device pixels of the largest glow drawn in bands: each of its pixels looks up its gradient, so the
// threads' share of a larger one repays waking them.
constexpr double kGlowBandedArea = 32 * 1024;
}  // namespace

GlowRamp::GlowRamp(std::vector<Color> colors, double core, int steps)
    : colors_(std::move(colors)),
      core_(core),
      spriteKey_(QStringLiteral("glow-ramp:") + QString::number(std::llround(core * 10000))) {
    // At least two steps, or the division by steps - 1 below would be by zero.
    steps = std::max(2, steps);
    stepShaders_.reserve(size_t(steps));
    stepColors_.reserve(size_t(steps));
    for (int i = 0; i < steps; ++i) {
        const Color c = rampAt(colors_, double(i) / (steps - 1));
        stepColors_.push_back(c);
        stepShaders_.push_back(gradientOf(c, core_));
    }
}

std::shared_ptr<const canvas::Shader> GlowRamp::gradientOf(Color c, double core, QPointF centre,
                                                           double radius) {
    const double a = c.opacity();
    // The last stop keeps the colour and drops just its alpha, so the rim fades without a shift of
    // hue. A core above 0.55 would put the stops out of order.
    return canvas::Shader::radial(centre, radius,
                                  {c, c.withOpacity(0.55 * a), c.withOpacity(0.16 * a), c.withAlpha(0)},
                                  {0.0, core, 0.55, 1.0});
}

int GlowRamp::stepAt(double t) const {
    const int steps = int(stepShaders_.size());
    // With 16 steps, t = 0.5 gives 7.5 + 0.5, so step 8.
    return int(std::floor(std::clamp(t, 0.0, 1.0) * (steps - 1) + 0.5));
}

const std::shared_ptr<const canvas::Shader>& GlowRamp::shaderAt(double t) const {
    return stepShaders_[size_t(stepAt(t))];
}

Color GlowRamp::colorAt(double t) const {
    return rampAt(colors_, t);
}

std::int32_t GlowRamp::vertexColor(double t, double alpha) const {
    const Color c = stepColors_[size_t(stepAt(t))];
    // Rounded to the nearest level: an opaque step at alpha 0.5 gives 127.5 + 0.5, so 128. The
    // colour channels are not multiplied by it.
    const int a = int(c.opacity() * std::clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    return std::int32_t((quint32(a) << 24) | (c.argb & 0x00FFFFFFu));
}

void GlowRamp::draw(canvas::Canvas& canvas, Paint& paint, QPointF centre, double radius, double t,
                    double alpha, double angle, double stretch) const {
    // The same limits as in GlowBatch::add, so a glow is dropped or kept alike on both routes.
    // They also keep the scale below away from zero.
    if (alpha <= 0.004 || radius <= 0.05) {
        return;
    }
    paint.shader = shaderAt(t);
    paint.color = Color(0xFFFFFFFFu).withOpacity(std::clamp(alpha, 0.0, 1.0));
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    if (angle != 0) {
        canvas.rotate(angle);
    }
    // Scaled after the turn, so the stretch runs along the turned x axis. The unit circle fits the
    // default centre and radius that gradientOf gave the step shaders.
    canvas.scale(stretch * radius, radius);
    // A glow of many pixels across would be spans enough to wake the raster engine's threads.
    canvas::drawInPixelBands(
        canvas, QRectF(-1, -1, 2, 2), kGlowBand, [&] { canvas.drawCircle(QPointF(0, 0), 1, paint); },
        kGlowBandedArea);
    canvas.restore();
}

std::shared_ptr<const ShaderImage> GlowRamp::sprite() const {
    // Copied so that the lambda holds no pointer to this ramp.
    const double core = core_;
    return ShaderImages::instance().get(spriteKey_, 128, 128, [core](canvas::Canvas& c) {
        Paint p = fillPaint();
        // Radius 63 in a 128 square leaves a clear texel on each side; GlowBatch::quad makes up
        // for it with its factor 64/63.
        p.shader = gradientOf(0xFFFFFFFFu, core, QPointF(64, 64), 63);
        c.drawCircle(QPointF(64, 64), 63, p);
    });
}

// The ramp is held by reference and must outlive the batch.
GlowBatch::GlowBatch(const GlowRamp& ramp) : ramp_(ramp) {
    paint_.color = 0xFFFFFFFFu;
}

void GlowBatch::begin(canvas::Canvas& canvas, const Paint& paint) {
    canvas_ = &canvas;
    beginPaint_ = paint;
    count_ = 0;
    // Fetched once here, so a sprite that becomes ready halfway through is not taken up until the
    // next begin, and one batch never mixes the two ways of drawing.
    sprite_ = ramp_.sprite();
}

void GlowBatch::room(int quads) {
    const int capacity = this->capacity();
    if (capacity >= quads) {
        return;
    }
    // Doubles from 64 quads up, so adding one by one seldom reallocates; after 8192 the limit
    // gives 16,383 rather than 16,384.
    const int next = std::clamp(std::max(quads, capacity * 2), 64, kMaxQuads);
    positions_.resize(size_t(next) * 8);
    placed_.resize(size_t(next));
    colors_.resize(size_t(next) * 4);
    textureCoordinates_.resize(size_t(next) * 8);
    indices_.resize(size_t(next) * 6);
    // Texture coordinates and indices depend on the slot alone, so they are written here when the
    // arrays grow and add never touches them.
    for (int q = 0; q < next; ++q) {
        float* uv = &textureCoordinates_[size_t(q) * 8];
        const float coords[8] = {0, 0, 128, 0, 128, 128, 0, 128};
        std::copy(coords, coords + 8, uv);
        std::uint16_t* ix = &indices_[size_t(q) * 6];
        const auto b = std::uint16_t(4 * q);
        // Two triangles share the diagonal from corner 0 to corner 2: quad 1 gets 4, 5, 6 and 4,
        // 6, 7.
        ix[0] = b;
        ix[1] = std::uint16_t(b + 1);
        ix[2] = std::uint16_t(b + 2);
        ix[3] = b;
        ix[4] = std::uint16_t(b + 2);
        ix[5] = std::uint16_t(b + 3);
    }
}

void GlowBatch::add(QPointF centre, double radius, double t, double alpha, double angle, double stretch) {
    if (alpha <= 0.004 || radius <= 0.05) {
        return;
    }
    if (!sprite_) {
        if (canvas_ != nullptr) {
            ramp_.draw(*canvas_, beginPaint_, centre, radius, t, alpha, angle, stretch);
        }
        return;
    }
    // With 16,383 quads held, 65,532 + 4 passes 65,535, so they go out first and this glow starts
    // again at slot 0.
    if (count_ * 4 + 4 > 65535) {
        flush();
    }
    room(count_ + 1);
    // Kept beside the float corners because the route is chosen at flush, and the one by hand
    // works from the glow's own values.
    placed_[size_t(count_)] = Placed{centre, radius, angle, stretch};
    const std::array<float, 8> corners = quad(centre, radius, angle, stretch);
    std::copy(corners.begin(), corners.end(), &positions_[size_t(count_) * 8]);
    const std::int32_t colour = ramp_.vertexColor(t, alpha);
    std::fill_n(&colors_[size_t(count_) * 4], 4, colour);
    ++count_;
}

std::array<float, 8> GlowBatch::quad(QPointF centre, double radius, double angle, double stretch) {
    double ux = 1;
    double uy = 0;
    if (angle != 0) {
        ux = std::cos(angle);
        uy = std::sin(angle);
    }
    const double vx = -uy;
    const double vy = ux;
    // The quad reaches past the glow by the sprite's margin: radius 63 without stretch gives half
    // sides of 64, one unit per texel.
    const double hx = stretch * radius * 64.0 / 63.0;
    const double hy = radius * 64.0 / 63.0;
    const double cx = centre.x();
    const double cy = centre.y();
    return {float(cx - ux * hx - vx * hy), float(cy - uy * hx - vy * hy), float(cx + ux * hx - vx * hy),
            float(cy + uy * hx - vy * hy), float(cx + ux * hx + vx * hy), float(cy + uy * hx + vy * hy),
            float(cx - ux * hx + vx * hy), float(cy - uy * hx + vy * hy)};
}

// Added glows on a raster canvas under a plain scale and shift: each quad's sprite added by hand with
// the sums the canvas's sampled triangles make (`ringpx::addGlow`, within a level), without the set-up
// of its two triangles. False (nothing drawn) anywhere else.
bool GlowBatch::addByHand() {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(canvas_);
    if (raster == nullptr || beginPaint_.blendMode != canvas::BlendMode::Plus) {
        return false;
    }
    // The pixels of the image being drawn into (a layer's, when one is open), as the triangles map them.
    const std::optional<ringpx::DevicePlace> at = ringpx::placeUnder(raster->pixelMatrix(), 1, QPointF(0, 0));
    if (!at) {
        return false;
    }
    corners_.resize(size_t(count_));
    tints_.resize(size_t(count_));
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int i = 0; i < count_; ++i) {
        const Placed& g = placed_[size_t(i)];
        corners_[size_t(i)] = ringpx::glowCorners(*at, g.centre, g.radius, g.angle, g.stretch);
        for (const QPointF& c : corners_[size_t(i)]) {
            // Written as a negated test so that NaN fails too. The bound keeps the casts to int
            // below in range, and leaving here, before a pixel is touched, lets the triangles draw
            // the whole batch.
            if (!(std::abs(c.x()) < 1e7 && std::abs(c.y()) < 1e7)) {
                return false;
            }
            left = std::min(left, c.x());
            right = std::max(right, c.x());
            top = std::min(top, c.y());
            bottom = std::max(bottom, c.y());
        }
        // The four vertices of a quad share one colour, so the first stands for them all.
        tints_[size_t(i)] = canvas::Premul::fromColor(canvas::Color(quint32(colors_[size_t(i) * 4])));
    }
    const QImage& sprite = sprite_->image();
    const auto add = [&](QImage& pixels, QPoint topLeft) {
        // The tile lent to a frame of the place's pixels (swapped, so that writing does not copy it).
        ringpx::FramePixels frame;
        // The corners are counted from the place's base, so the tile's position is brought to the
        // same origin; the box below is shifted the opposite way.
        frame.rect = QRect(topLeft - at->base, pixels.size());
        std::swap(frame.image, pixels);
        for (int i = 0; i < count_; ++i) {
            ringpx::addGlow(frame, sprite, corners_[size_t(i)], tints_[size_t(i)]);
        }
        // Swapped back, or the painted pixels would go away with the frame.
        std::swap(frame.image, pixels);
    };
    // One pixel of margin on each side, both ends included: corners from 10.3 to 20.6 give columns
    // 9 to 22.
    const QRect box(QPoint(int(std::floor(left)) - 1, int(std::floor(top)) - 1),
                    QPoint(int(std::ceil(right)) + 1, int(std::ceil(bottom)) + 1));
    raster->composePixels(box.translated(at->base),
                          std::ref(add));  // by reference: copied onto the heap otherwise
    return true;
}

void GlowBatch::flush() {
    if (count_ == 0 || !sprite_ || canvas_ == nullptr) {
        return;
    }
    if (sprite_->image().width() == 128 && sprite_->image().height() == 128 && addByHand()) {
        count_ = 0;
        return;
    }
    // The shader is set again only for a different sprite. Holding the old one shared keeps its
    // address from being reused, so comparing pointers is enough.
    if (sprite_ != boundSprite_) {
        paint_.shader = sprite_->shader();
        boundSprite_ = sprite_;
    }
    paint_.blendMode = beginPaint_.blendMode;
    const size_t n = size_t(count_);
    const canvas::Vertices vertices =
        canvas::Vertices::raw(canvas::VertexMode::Triangles, std::span<const float>(positions_.data(), n * 8),
                              std::span<const float>(textureCoordinates_.data(), n * 8),
                              std::span<const qint32>(reinterpret_cast<const qint32*>(colors_.data()), n * 4),
                              std::span<const quint16>(indices_.data(), n * 6));
    // Modulate multiplies the white sprite by the vertex colours, which gives the tint; the
    // paint's own blend mode then lays the result on the canvas.
    canvas_->drawVertices(vertices, canvas::BlendMode::Modulate, paint_);
    // Canvas, paint and sprite stay set, so add can go on after a flush without a new begin.
    count_ = 0;
}

// ---- SlidingGlow ----

double SlidingGlow::wholePixelScale(canvas::Canvas& canvas) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return 0;
    }
    const QTransform m = canvas.getTransform();
    const double scale = canvas.deviceScale();
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    // The shift is tested in device pixels: at scale 1.25 a shift of 4 lands on 5 and passes,
    // while 3 lands on 3.75 and gives 0.
    if (m.type() > QTransform::TxTranslate || !(scale > 0) || !whole(m.dx() * scale) ||
        !whole(m.dy() * scale)) {
        return 0;
    }
    return scale;
}

bool SlidingGlow::bake(double scale, QPointF centre, double halfWidth, double halfHeight, double bottom,
                       const std::function<void(canvas::Canvas&, QPointF)>& draw) {
    // Cleared first, so a bake that fails leaves nothing for draw to paint.
    image_ = QImage();
    scale_ = 0;
    const double centreY = centre.y() * scale;
    // At scale 2, centre y 100, half height 30 and bottom 110, the rows run from 139 up to but not
    // including 221, so 82 rows.
    const int top = int(std::floor(centreY - halfHeight * scale)) - 1;
    const int last = int(std::ceil(std::min(centreY + halfHeight * scale, bottom * scale))) + 1;
    const double centreX = std::ceil(halfWidth * scale) + 1;
    const int width = int(2 * centreX) + 1;
    if (!(scale > 0) || last <= top || width <= 1) {
        return false;
    }
    QImage image(width, last - top, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return false;
    }
    image.fill(0);
    image.setDevicePixelRatio(scale);
    {
        canvas::RasterCanvas c(image);
        // The height keeps its fraction of a pixel, as only the whole row number top is taken off;
        // across, the centre sits on a whole pixel edge.
        draw(c, QPointF(centreX / scale, centreY / scale - top / scale));
        c.end();
    }
    image.setDevicePixelRatio(1);
    image_ = std::move(image);
    scale_ = scale;
    centreX_ = centreX;
    top_ = top;
    // Anti-aliased so a soft clip stays soft; the copies sit on whole pixels.
    copy_.antiAlias = true;
    copy_.filterQuality = canvas::FilterQuality::None;
    return true;
}

void SlidingGlow::draw(canvas::Canvas& canvas, double x, double opacity) const {
    if (image_.isNull() || opacity <= 0) {
        return;
    }
    copy_.color = Color(0xFFFFFFFFu).withOpacity(std::clamp(opacity, 0.0, 1.0));
    canvas.save();
    // Undoes the device scale, so one unit is one device pixel, matching the image's pixel ratio
    // of 1.
    canvas.scale(1 / scale_, 1 / scale_);
    // Rounding puts the copy on whole columns: x 40.3 at scale 2 with the centre at 101 gives
    // -20.4, so -20. The row is already whole.
    canvas.drawImage(image_, QPointF(std::round(x * scale_ - centreX_), top_), copy_);
    canvas.restore();
}

}  // namespace zt::cosmetics
