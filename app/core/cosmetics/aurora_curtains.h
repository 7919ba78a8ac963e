#pragma once
// The aurora's curtain layer worked out by hand on a raster canvas: the pixels a layer of additive
// vertex strips blurred on closing makes (within a few 255ths: the strips are summed in floats
// before one rounding where the vertex batches round after every strip), for a fraction of the work.
//
//     if (curtains_.begin(canvas, layerBounds, 1.8 * s, 0.8 * s)) {
//         for (each curtain) curtains_.add(positions, colours, columns);   // as the vertex batch holds them
//         curtains_.end(canvas);
//     } else {
//         … the layer and its vertex batches …
//     }
//
// A curtain is `columns` columns of six stops, each stop a pair of vertices (left, right) at one
// height with one colour, the column's bands between neighbouring stops: every column is an upright
// strip whose colour runs linearly between its stops, the batches' triangles pairwise. The strips
// add up (clamped at full), the sum is blurred along rows, then along columns, with the edge pixels
// repeated beyond the layer, and laid over the canvas. Blurred down by more than 1.2 device pixels,
// only every other row is summed and blurred along, the rows between taking their neighbours'
// means, but for the rows beside a stop where some strip's colour bends sharply.
//
// `begin` takes a raster canvas that maps local units onto device pixels by one even scale and a
// move; a turned, skewed or unevenly scaled canvas, another kind of canvas or a layer over 4,096
// device pixels a side keep the vector drawing. Kept between frames (one owner, one thread at a
// time) and reused while the layer's size holds, so a frame allocates nothing: the layer's image
// (4 bytes a pixel; 1.1 MB for a 340 × 480 card at ratio 2), two float lines of four rows across it
// and two float blocks of 16 columns down it (64 bytes a sample; about 320 KB there), the frame's
// strips (240 bytes each; about 120 KB there) and, where only every other row is blurred along, the
// list of those rows and their marks (5 bytes a row) and one float row (16 bytes a pixel; 11 KB there).

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "libs/canvas/blur.h"

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class AuroraCurtains {
public:
    static constexpr int kMaxSide = 4096;

    bool begin(canvas::Canvas& canvas, const QRectF& bounds, double sigmaX, double sigmaY);
    void add(std::span<const float> positions, std::span<const qint32> colours, int columns);
    void end(canvas::Canvas& canvas);

    // One upright strip in device pixels: columns [x0, x1), stops at fixed-point heights (1/256
    // pixel, the lowest first) with their premultiplied colours (0..255, memory order b, g, r, a).
    using Lanes = float __attribute__((vector_size(16)));
    struct Strip {
        int x0 = 0;
        int x1 = 0;
        int first = 0;  // the rows whose centres it covers
        int last = -1;
        std::int64_t y[6] = {};
        Lanes colour[6] = {};
        Lanes slope[5] = {};  // band k's change of colour per 1/256 pixel up from stop k
    };

    // The blur of one axis at a device sigma, made again only when the sigma changes.
    struct AxisBlur {
        void set(double sigma);
        double sigma = -1;
        bool active = false;
        bool boxes = false;
        canvas::BoxPasses passes;
        std::vector<float> taps;  // the centre's weight, then the weights 1..r away on either side
        int pad = 0;
    };

private:
    void blurRows();
    void blurColumns();
    // Whether row y is blurred along: every row, or with `alternateRows_` the even ones and the two
    // at either end.
    bool made(int y) const;
    // Marks the rows beside the stops where a strip's colour bends sharply (`bent_`).
    void markBends();

    QRect rect_;
    QRect drawn_;  // the rows of the image that may hold anything
    bool alternate_ = false;  // every other column blurred down, the ones between their means
    bool alternateRows_ = false;  // every other row blurred along, the ones between their means
    QRectF exact_;  // the bounds in device pixels before rounding out
    double scale_ = 1;
    QPointF origin_;
    double sigmaX_ = 0;
    double sigmaY_ = 0;
    AxisBlur rowBlur_;
    AxisBlur columnBlur_;
    std::vector<Strip> strips_;
    std::size_t used_ = 0;
    std::vector<std::size_t> order_;   // the strips by their first rows
    std::vector<std::size_t> active_;  // those reaching into the rows at hand
    QImage image_;
    std::vector<float> line_;
    std::vector<float> scratch_;
    std::vector<int> columns_;  // the columns blurred down
    std::vector<int> rows_;     // the rows blurred along
    std::vector<float> carry_;  // the last of them so far, before rounding
    std::vector<quint8> bent_;  // rows beside a sharp bend of some strip, made whatever their place
    std::vector<float> block_;
    std::vector<float> blockScratch_;
};

}  // namespace zt::cosmetics
