#pragma once
// Shaders: what colours a paint's pixels instead of its plain colour.
//
// Gradients (linear, radial, sweep), image shaders and fragment shaders (per-pixel programs written in
// C++). Every shader can be sampled in software at any point of the canvas's local space; those that
// QPainter draws exactly also come as a QBrush, which the canvas uses for ordinary fills.
//
// Gradient colours are interpolated component by component (not premultiplied), then premultiplied.
// Sweep gradients turn clockwise on screen from +x: t = (angle − startAngle) / (endAngle − startAngle).
// QPainter's conical gradient turns the other way, so its stops are mirrored (s → 1 − s).
//
// Shaders are immutable and shared; painters compare them by identity.

#include <QBrush>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/blend.h"
#include "libs/canvas/canvas_types.h"
#include "libs/canvas/color.h"

namespace zt::canvas {

// A per-pixel program: a colour for each point of its local space, from uniforms and image samplers set
// by index before drawing. A shader made from it takes a copy (`clone`), so later changes to the program
// do not reach what was already drawn or recorded.
class FragmentShader {
public:
    virtual ~FragmentShader() = default;

    // The premultiplied colour at (x, y) of the local space.
    virtual Premul shade(double x, double y) const = 0;
    virtual std::unique_ptr<FragmentShader> clone() const = 0;

    void setFloat(int index, float value);
    float floatAt(int index) const;  // 0 when never set
    void setImageSampler(int index, const QImage& image);
    const QImage& sampler(int index) const;  // a null image when never set

    // Bilinear sample of `image` at texture coordinates (u, v) in 0..1 (clamped), premultiplied.
    static Premul sampleBilinear(const QImage& image, double u, double v);

protected:
    std::vector<float> floats_;
    std::vector<QImage> samplers_;
};

// A pixel index beyond [lo, hi) mapped by the tile mode; -1 where a decal image is transparent.
int tiledIndex(int i, int lo, int hi, TileMode mode);

// An image shader taken apart for a per-pixel loop (the software triangles): `at` gives the same
// colour as `Shader::sample` at a local point (or `sampleShaderSpace` at a shader-space point, with
// the clamp set by `clampTo`) without a call per pixel. Valid while its shader lives.
class ImageSampler {
public:
    // Limits sampling to the pixels of `clamp` (clamped at its edges), or lifts the limit (null).
    // False when the rectangle holds no pixel: every sample is then transparent.
    bool clampTo(const QRectF* clamp) {
        lox_ = 0;
        loy_ = 0;
        hix_ = width_;
        hiy_ = height_;
        tx_ = tileX_;
        ty_ = tileY_;
        if (clamp) {
            lox_ = std::max(0, int(std::floor(clamp->left())));
            loy_ = std::max(0, int(std::floor(clamp->top())));
            hix_ = std::min(hix_, int(std::ceil(clamp->right())));
            hiy_ = std::min(hiy_, int(std::ceil(clamp->bottom())));
            tx_ = TileMode::Clamp;
            ty_ = TileMode::Clamp;
        }
        empty_ = hix_ <= lox_ || hiy_ <= loy_;
        return !empty_;
    }

    // The colour at `p`: a local point when made with `local`, else a point of the shader's space.
    Premul at(QPointF p) const { return atTexel(texelPoint(p)); }

    // A sample point in the image's pixels: `at(p)` is `atTexel(texelPoint(p))`. The map is affine, so
    // a loop along a line can step by `texelStep` of the line's step instead of mapping every point.
    QPointF texelPoint(QPointF p) const { return local_ ? mapped(p) : p; }
    QPointF texelStep(QPointF v) const {
        if (!local_) {
            return v;
        }
        switch (type_) {
            case QTransform::TxNone:
            case QTransform::TxTranslate:
                return v;
            case QTransform::TxScale:
                return {m11_ * v.x(), m22_ * v.y()};
            default:
                return {m11_ * v.x() + m21_ * v.y(), m12_ * v.x() + m22_ * v.y()};
        }
    }

    Premul atTexel(QPointF p) const {
        if (empty_) {
            return {};
        }
        if (nearest_) {
            return pixel(int(std::floor(p.x())), int(std::floor(p.y())));
        }
        const double fx = p.x() - 0.5;
        const double fy = p.y() - 0.5;
        const double flx = std::floor(fx);
        const double fly = std::floor(fy);
        if (!std::isfinite(flx) || !std::isfinite(fly) || std::abs(flx) > 1e9 || std::abs(fly) > 1e9) {
            return {};
        }
        const int x0 = int(flx);
        const int y0 = int(fly);
        const float wx = float(fx - flx);
        const float wy = float(fy - fly);
        if (texels_ != nullptr && x0 >= lox_ && x0 + 1 < hix_ && y0 >= loy_ && y0 + 1 < hiy_) {
            // All four inside: no tiling to decide.
            const Premul* row = texels_ + size_t(y0) * size_t(width_) + size_t(x0);
            const Premul& q00 = row[0];
            const Premul& q10 = row[1];
            const Premul& q01 = row[width_];
            const Premul& q11 = row[width_ + 1];
            if (q00.a == 0 && q10.a == 0 && q01.a == 0 && q11.a == 0) {
                return {};
            }
            return lerp(lerp(q00, q10, wx), lerp(q01, q11, wx), wy);
        }
        const Premul p00 = pixel(x0, y0);
        const Premul p10 = pixel(x0 + 1, y0);
        const Premul p01 = pixel(x0, y0 + 1);
        const Premul p11 = pixel(x0 + 1, y0 + 1);
        // Premultiplied: four clear pixels blend to clear (the rims of the glow sprites).
        if (p00.a == 0 && p10.a == 0 && p01.a == 0 && p11.a == 0) {
            return {};
        }
        return lerp(lerp(p00, p10, wx), lerp(p01, p11, wx), wy);
    }

    // Whether samples blend the four pixels round them (else the nearest pixel is taken).
    bool bilinear() const { return !nearest_; }

    // The four pixels round a sample point (image pixels) of a bilinear sampler and their weights, for
    // loops that blend them four channels at a time: `inside` when all four lie within the sampled
    // rectangle (no tiling to decide); otherwise `atTexel` gives the sample. `row` holds the pixels
    // (x0, y0) and (x0 + 1, y0), `next` the two below; the sample is exactly `atTexel`'s.
    struct Quad {
        const QRgb* row = nullptr;
        const QRgb* next = nullptr;
        float wx = 0;
        float wy = 0;
        bool inside = false;
    };
    Quad quadAt(QPointF p) const {
        Quad q;
        const double fx = p.x() - 0.5;
        const double fy = p.y() - 0.5;
        if (empty_ || !(std::abs(fx) < 1e9) || !(std::abs(fy) < 1e9)) {
            return q;
        }
        const std::int64_t x0 = floorOf(fx);
        const std::int64_t y0 = floorOf(fy);
        if (x0 < lox_ || x0 + 1 >= hix_ || y0 < loy_ || y0 + 1 >= hiy_) {
            return q;
        }
        q.row = reinterpret_cast<const QRgb*>(bits_ + stride_ * y0) + x0;
        q.next = reinterpret_cast<const QRgb*>(bits_ + stride_ * (y0 + 1)) + x0;
        q.wx = float(fx - double(x0));
        q.wy = float(fy - double(y0));
        q.inside = true;
        return q;
    }

    // The two rows that every quad of a run of samples at one height `p.y()` reads (`quadAt` of any
    // point of that height finds these rows and weight): `inside` when both lie within the sampled
    // rectangle and the height can be sampled at all. `columnAt` then gives a point's columns.
    struct Rows {
        const uchar* row = nullptr;
        const uchar* next = nullptr;
        float wy = 0;
        bool inside = false;
    };
    Rows rowsAt(double y) const {
        Rows r;
        const double fy = y - 0.5;
        if (empty_ || !(std::abs(fy) < 1e9)) {
            return r;
        }
        const std::int64_t y0 = floorOf(fy);
        if (y0 < loy_ || y0 + 1 >= hiy_) {
            return r;
        }
        r.row = bits_ + stride_ * y0;
        r.next = bits_ + stride_ * (y0 + 1);
        r.wy = float(fy - double(y0));
        r.inside = true;
        return r;
    }
    // The left column of the quad at `x` on such a run and its weight, as `quadAt` finds them; false
    // where the quad is not inside.
    bool columnAt(double x, std::int64_t& x0, float& wx) const {
        const double fx = x - 0.5;
        if (!(std::abs(fx) < 1e9)) {
            return false;
        }
        x0 = floorOf(fx);
        wx = float(fx - double(x0));
        return x0 >= lox_ && x0 + 1 < hix_;
    }

    // The same for a run down the image's columns (a quad turned a quarter): the two columns every
    // quad of a run at one `x` reads, found once; `rowAt` then gives a point's rows.
    struct Columns {
        std::int64_t x0 = 0;
        float wx = 0;
        bool inside = false;
    };
    Columns columnsAt(double x) const {
        Columns c;
        c.inside = !empty_ && columnAt(x, c.x0, c.wx);
        return c;
    }
    // The top row of the quad at `y` on such a run and its weight, as `quadAt` finds them; false where
    // the quad's rows are not both inside.
    bool rowAt(double y, std::int64_t& y0, float& wy) const {
        const double fy = y - 0.5;
        if (!(std::abs(fy) < 1e9)) {
            return false;
        }
        y0 = floorOf(fy);
        wy = float(fy - double(y0));
        return y0 >= loy_ && y0 + 1 < hiy_;
    }
    const uchar* rowBits(std::int64_t y) const { return bits_ + stride_ * y; }

    static Premul lerp(const Premul& a, const Premul& b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

private:
    friend class Shader;

    // std::floor, exactly, for the range that can be inside (a library call per pixel otherwise).
    static std::int64_t floorOf(double v) {
        auto i = std::int64_t(v);
        if (double(i) > v) {
            --i;
        }
        return i;
    }

    // QTransform::map of an affine transform, written out so the loop keeps it inline.
    QPointF mapped(QPointF p) const {
        switch (type_) {
            case QTransform::TxNone:
                return p;
            case QTransform::TxTranslate:
                return {p.x() + dx_, p.y() + dy_};
            case QTransform::TxScale:
                return {m11_ * p.x() + dx_, m22_ * p.y() + dy_};
            default:
                return {m11_ * p.x() + m21_ * p.y() + dx_, m12_ * p.x() + m22_ * p.y() + dy_};
        }
    }

    Premul pixel(int x, int y) const {
        const int ix = x >= lox_ && x < hix_ ? x : tiledIndex(x, lox_, hix_, tx_);
        const int iy = y >= loy_ && y < hiy_ ? y : tiledIndex(y, loy_, hiy_, ty_);
        if (ix < 0 || iy < 0) {
            return {};
        }
        if (texels_ != nullptr) {
            return texels_[size_t(iy) * size_t(width_) + size_t(ix)];
        }
        return Premul::fromRgb(reinterpret_cast<const QRgb*>(bits_ + stride_ * iy)[ix]);
    }

    const uchar* bits_ = nullptr;
    const Premul* texels_ = nullptr;  // the image's pixels already converted, when the shader keeps them
    qsizetype stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    TileMode tileX_ = TileMode::Clamp;
    TileMode tileY_ = TileMode::Clamp;
    bool nearest_ = false;
    bool local_ = false;
    QTransform::TransformationType type_ = QTransform::TxNone;
    double m11_ = 1, m12_ = 0, m21_ = 0, m22_ = 1, dx_ = 0, dy_ = 0;
    int lox_ = 0, loy_ = 0, hix_ = 0, hiy_ = 0;
    TileMode tx_ = TileMode::Clamp;
    TileMode ty_ = TileMode::Clamp;
    bool empty_ = false;
};

class Shader {
public:
    enum class Kind { Linear, Radial, Sweep, Image, Fragment };

    // `stops` empty: colours evenly spread; otherwise one stop per colour, non-decreasing (values are
    // clamped to 0..1). `matrix` maps the shader's space into the local space. An invalid argument gives
    // a shader that draws nothing (see `error()`), with a warning in the log.
    static std::shared_ptr<const Shader> linear(QPointF from, QPointF to, std::vector<Color> colors,
                                                std::vector<double> stops = {},
                                                TileMode tile = TileMode::Clamp,
                                                const std::optional<Matrix4>& matrix = std::nullopt);
    static std::shared_ptr<const Shader> radial(QPointF centre, double radius, std::vector<Color> colors,
                                                std::vector<double> stops = {},
                                                TileMode tile = TileMode::Clamp,
                                                const std::optional<Matrix4>& matrix = std::nullopt);
    static std::shared_ptr<const Shader> sweep(QPointF centre, std::vector<Color> colors,
                                               std::vector<double> stops = {},
                                               TileMode tile = TileMode::Clamp, double startAngle = 0,
                                               double endAngle = 6.283185307179586,
                                               const std::optional<Matrix4>& matrix = std::nullopt);
    // The image's pixel (x, y) covers the square (x, y)–(x + 1, y + 1) of the shader's space.
    static std::shared_ptr<const Shader> image(const QImage& image, TileMode tileX = TileMode::Clamp,
                                               TileMode tileY = TileMode::Clamp,
                                               FilterQuality quality = FilterQuality::Medium,
                                               const std::optional<Matrix4>& matrix = std::nullopt);
    static std::shared_ptr<const Shader> fragment(const FragmentShader& program);

    Kind kind() const { return kind_; }
    bool isValid() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    // True when every pixel the shader gives is opaque.
    bool isOpaque() const { return opaque_; }

    // The QBrush that draws this shader exactly with QPainter, when there is one.
    const std::optional<QBrush>& brush() const { return brush_; }
    // Whether image sampling is bilinear (for the painter's smooth-transform hint).
    bool smoothSampling() const { return quality_ != FilterQuality::None; }

    // The premultiplied colour at a point of the local space.
    Premul sample(QPointF local) const;
    // Whether this is a sweep round the local origin with no matrix, whose colour at a point is
    // `sweepAt` of the point's angle (std::atan2(y, x), plus 2π below 0): for per-pixel loops that
    // already have the angle.
    bool sweepsAboutOrigin() const {
        return kind_ == Kind::Sweep && isValid() && !degenerate_ && inverse_.type() == QTransform::TxNone &&
               p0_ == QPointF(0, 0);
    }
    // A sweep's colour at `angle` (radians), as `sample` gives it at a point of that angle.
    Premul sweepAt(double angle) const { return gradientAt((angle - startAngle_) / (endAngle_ - startAngle_)); }
    // The same at a point of the shader's own space (before `matrix`), for image atlases and vertex
    // texture coordinates; `clamp`, when given, confines image sampling to that rectangle of pixels.
    Premul sampleShaderSpace(QPointF p, const QRectF* clamp = nullptr) const;
    // Maps local points into the shader's space.
    const QTransform& inverseMatrix() const { return inverse_; }
    // A valid image shader taken apart for sampling at local points (`local`) or at points of its own
    // space; nothing for other shaders and for a perspective matrix.
    // With `keepTexels`, an image of at most 256 × 256 pixels is converted once for the shader's
    // lifetime and sampled from that copy (vertex batches drawn from one sprite frame after frame).
    std::optional<ImageSampler> imageSampler(bool local, bool keepTexels = false) const;

private:
    Shader() = default;
    static std::shared_ptr<const Shader> gradient(Kind kind, std::vector<Color> colors,
                                                  std::vector<double> stops, TileMode tile,
                                                  const std::optional<Matrix4>& matrix);
    void buildLut(const std::vector<Color>& colors, const std::vector<double>& stops);
    void buildBrush(const std::vector<Color>& colors, const std::vector<double>& stops);
    Premul gradientAt(double t) const;
    Premul imageAt(QPointF p, const QRectF* clamp) const;

    Kind kind_ = Kind::Linear;
    QString error_;
    bool opaque_ = false;
    TileMode tile_ = TileMode::Clamp;
    TileMode tileY_ = TileMode::Clamp;
    FilterQuality quality_ = FilterQuality::Medium;
    QTransform matrix_;
    QTransform inverse_;
    // Gradient geometry: linear from p0_ to p1_; radial and sweep round p0_ (radius_, angles).
    QPointF p0_;
    QPointF p1_;
    double radius_ = 0;
    double startAngle_ = 0;
    double endAngle_ = 0;
    bool degenerate_ = false;
    std::vector<Premul> lut_;
    QImage image_;
    struct Texels;
    // Image shaders: the pixels, converted on the first sampler that keeps them. Gradients: their colours
    // and stops, from which the colour table is made on the first sample.
    std::shared_ptr<Texels> texels_;
    std::shared_ptr<const FragmentShader> program_;
    std::optional<QBrush> brush_;
};

}  // namespace zt::canvas
