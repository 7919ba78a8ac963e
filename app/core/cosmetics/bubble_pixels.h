#pragma once
// Moving bubble passes composed per pixel instead of drawn as vector shapes each frame:
// `CoverageStack` for shapes that stay put while their colours move, `PolygonCoverage` for outlines
// that change at every frame and are filled whole. Both give the pixels of the vector drawing within
// a few levels of rounding (at most 8) and draw one image on whole device pixels of a raster canvas.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>
#include <QtGlobal>
#include <array>
#include <functional>
#include <span>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

// A moving pass of shapes that stay put while their colours move (a gradient turning round them or
// sliding along them, an opacity humming): each shape's coverage is rasterised once per bubble size,
// corner radius and device mapping (the canvas's transform up to whole device pixels), and a frame
// composes the shapes per pixel from those coverages into one image laid on the device pixels. The
// pixels are those of drawing the shapes with their paints within a few levels of rounding; no
// shader is evaluated and nothing is flattened or stroked per frame. Only a raster canvas takes the
// image; `prepare` is false on any other and the caller draws the vector form. Per-frame work
// allocates nothing; one object per painter.
class CoverageStack {
public:
    // Entries of a colour ramp over one period.
    static constexpr int kRamp = 1024;
    static constexpr int kMaxLayers = 8;

    // How a layer is kept: its coverage (drawn in a solid colour or a ramp each frame), or, for a
    // layer whose colour never changes, its pixels as drawn (thin strokes that the raster engine
    // blends twice at some pixels keep those).
    enum class Kind { Solid, Ramp, Painted };
    // What one layer draws in a frame: a solid premultiplied colour, or a ramp (kRamp premultiplied
    // entries, opacity applied) looked up at the pixel's ramp position plus `shift`, wrapped to one
    // period; composited source-over or added. A painted layer is laid source-over as it was drawn.
    struct Source {
        const quint32* ramp = nullptr;
        quint32 solid = 0;
        double shift = 0;
        bool plus = false;
    };
    // Draws layer i's shape with its own stroke (in the bubble's coordinates) in `colour` under
    // `mode`, or a painted layer with its own paint.
    using DrawShape = std::function<void(canvas::Canvas&, int layer, canvas::Color colour, canvas::BlendMode mode)>;
    // A ramp layer's position (in periods) at a point of the bubble; other layers are never asked.
    using RampAt = std::function<double(int layer, QPointF local)>;

    // True when the canvas is a raster canvas; the coverages are then those of `size` and `radius`
    // (whatever else the shapes or painted layers depend on must be in `key`) under the canvas's
    // mapping, rebuilt when any of them changed. `bounds` (bubble coordinates) holds every shape.
    bool prepare(canvas::Canvas& canvas, const QRectF& bounds, QSizeF size, double radius, quint64 key,
                 std::span<const Kind> kinds, const DrawShape& shapes, const RampAt& rampAt);
    // Composes the layers over clear pixels in order and draws the image on the canvas's device
    // pixels (added when `plus`, else source-over). After a true `prepare` on the same canvas.
    void draw(canvas::Canvas& canvas, std::span<const Source> sources, bool plus);

    // `colours` spread evenly over one period (the ends at 0 and 1), interpolated per component, as a
    // ramp of kRamp premultiplied entries with `opacity` applied; written into `out`.
    static void ramp(std::span<const canvas::Color> colours, double opacity, std::array<quint32, kRamp>& out);
    // A ramp with every entry scaled by `opacity` as a painter's opacity scales a gradient.
    static void scaled(const std::array<quint32, kRamp>& from, double opacity, std::array<quint32, kRamp>& out);
    // A colour premultiplied, as a solid source.
    static quint32 solid(canvas::Color colour);

    int pixels() const { return int(offsets_.size()); }
    int builds() const { return builds_; }

private:
    QTransform phase_;  // the device mapping less its whole-pixel shift
    QSizeF size_;
    double radius_ = -1;
    quint64 key_ = 0;
    int layers_ = 0;
    bool built_ = false;
    int builds_ = 0;
    QPoint whole_;  // the whole-pixel shift of this frame's mapping
    QRect box_;     // the image's device pixels under `phase_`
    QImage image_;
    std::vector<qint32> offsets_;      // the pixels any shape covers, as indexes into the image
    std::vector<quint8> coverage_;     // layer-major: coverage_[layer * n + i]
    // Solid layers: the coverages of the stroke's passes over the pixel (thin strokes pass some
    // twice; the second is 0 for one pass), so a translucent colour blends as the raster engine
    // blends it.
    std::vector<std::array<quint8, 2>> passes_;
    std::vector<float> positions_;     // ramp positions, layer-major, for ramped layers (else empty rows)
    std::vector<quint32> painted_;     // painted layers' pixels, layer-major (else empty rows)
    std::array<Kind, kMaxLayers> kinds_{};
};

// The area coverage of closed polygons over a box of device pixels, filled by the non-zero rule as
// the raster engine fills them (coverage ⌊256 × area⌋, at most 255): for outlines that change at
// every frame and are filled whole, without flattening, spans or QPainter's hand-off to its
// threads. Each edge adds to the cells it crosses; a row's coverage is the running sum along it.
// Polygons must not overlap themselves with opposite turns. Nothing is allocated once sized.
class PolygonCoverage {
public:
    // Sizes the box (device pixels) and clears it.
    void reset(QSize box);
    QSize box() const { return box_; }
    // Adds a closed polygon, its points already in the box's pixels (0, 0 its top-left corner).
    // Parts outside the box's columns count as if at its left or right edge.
    void add(std::span<const QPointF> points);
    // Writes row y's coverage (box-width bytes) and clears the row for the next polygons.
    void takeRow(int y, quint8* out);

private:
    void line(QPointF from, QPointF to);

    QSize box_;
    int stride_ = 0;
    std::vector<float> cells_;
};

}  // namespace zt::cosmetics
