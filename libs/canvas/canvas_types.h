#pragma once
// The small vocabulary of the drawing layer: enums, the 4 × 4 matrix painters hand to the canvas and the
// rotation-scale transform of atlas sprites.
//
// Angles are radians; y grows downwards, so a growing angle turns clockwise on screen.

#include <QPointF>
#include <QTransform>
#include <array>

namespace zt::canvas {

// How a source pixel combines with the destination. Every mode but `Modulate` has a QPainter
// composition mode with the same formula; `Modulate` (source × destination, alpha included) is done per
// pixel in software.
enum class BlendMode {
    Clear,
    Src,
    Dst,
    SrcOver,
    DstOver,
    SrcIn,
    DstIn,
    SrcOut,
    DstOut,
    SrcATop,
    DstATop,
    Xor,
    Plus,
    Modulate,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Multiply,
};

// What a shader or an image filter gives beyond its defined area.
enum class TileMode { Clamp, Repeat, Mirror, Decal };

enum class PaintStyle { Fill, Stroke };
enum class StrokeCap { Butt, Round, Square };
enum class StrokeJoin { Miter, Round, Bevel };

// None samples the nearest pixel; every other quality samples bilinearly.
enum class FilterQuality { None, Low, Medium, High };

enum class FillType { NonZero, EvenOdd };
enum class ClipOp { Intersect, Difference };
enum class PathOp { Difference, Intersect, Union, Xor, ReverseDifference };

// Points: each point a dot (round or square after the stroke cap); Lines: pairs of points as segments;
// Polygon: one open polyline through all points.
enum class PointMode { Points, Lines, Polygon };

enum class VertexMode { Triangles, TriangleStrip, TriangleFan };

// Normal: the blurred shape; Solid: the shape itself inside, blurred outside; Outer: only the blur outside
// the shape; Inner: only the blur inside it.
enum class BlurStyle { Normal, Solid, Outer, Inner };

// A 4 × 4 matrix, column by column (element [col * 4 + row]), as painters pass transforms. The canvas
// works in 2-D: the z row and column are dropped, the perspective row is kept.
using Matrix4 = std::array<double, 16>;

constexpr Matrix4 identityMatrix4() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

inline QTransform toQTransform(const Matrix4& m) {
    return QTransform(m[0], m[1], m[3], m[4], m[5], m[7], m[12], m[13], m[15]);
}

inline Matrix4 toMatrix4(const QTransform& t) {
    return {t.m11(), t.m12(), 0, t.m13(), t.m21(), t.m22(), 0, t.m23(),
            0,       0,       1, 0,       t.m31(), t.m32(), 0, t.m33()};
}

// The placement of one atlas sprite: a point (x, y) of the sprite, relative to its source rectangle's
// top-left corner, lands at (scos·x − ssin·y + tx, ssin·x + scos·y + ty).
struct RSTransform {
    double scos = 1;
    double ssin = 0;
    double tx = 0;
    double ty = 0;

    // Scale `scale` and rotation `radians` about the sprite point `anchor`, which lands at `translate`.
    static RSTransform fromComponents(double rotation, double scale, QPointF anchor, QPointF translate);
    QTransform toQTransform() const { return QTransform(scos, ssin, -ssin, scos, tx, ty); }
    bool operator==(const RSTransform&) const = default;
};

}  // namespace zt::canvas
