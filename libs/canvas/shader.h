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
#include <QString>
#include <QTransform>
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
    // The same at a point of the shader's own space (before `matrix`), for image atlases and vertex
    // texture coordinates; `clamp`, when given, confines image sampling to that rectangle of pixels.
    Premul sampleShaderSpace(QPointF p, const QRectF* clamp = nullptr) const;
    // Maps local points into the shader's space.
    const QTransform& inverseMatrix() const { return inverse_; }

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
    std::shared_ptr<const FragmentShader> program_;
    std::optional<QBrush> brush_;
};

}  // namespace zt::canvas
