#pragma once
// Keep-clear regions for border tests: a wedge of angles and the whole neighbourhood of the avatar;
// a border's frame on a raster canvas and the largest difference between two frames.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics::testing {

// The wedge of angles [from, to] out to four radii from the centre.
inline std::shared_ptr<HeadRoom> wedge(double radius, double from, double to) {
    HeadRoom::Polygon polygon{QPointF(0, 0)};
    for (int i = 0; i <= 16; ++i) {
        const double a = from + (to - from) * i / 16;
        polygon.push_back(QPointF(std::cos(a), std::sin(a)) * 4 * radius);
    }
    return std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{polygon}, radius);
}

// Everything round the avatar.
inline std::shared_ptr<HeadRoom> everywhere(double radius) {
    const double s = 5 * radius;
    return std::make_shared<HeadRoom>(
        std::vector<HeadRoom::Polygon>{{QPointF(-s, -s), QPointF(s, -s), QPointF(s, s), QPointF(-s, s)}},
        radius);
}

// Back pass, a plain face, front pass: the frame a row shows, at `ratio` device pixels a unit, the
// centre `offset` from the middle of the image.
inline QImage borderFrame(AvatarArt& art, double radius, double ratio, QPointF offset, double t) {
    const double half = radius + AvatarArt::reachBeyond(radius) + 2;
    const int side = int(std::ceil(2 * half * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0xFF101418u);
    canvas::RasterCanvas c(image);
    const QPointF centre = QPointF(half, half) + offset;
    art.paintBack(c, centre, radius, t);
    canvas::Paint face = fillPaint();
    face.color = 0xFF8A6B5Cu;
    c.drawCircle(centre, radius, face);
    art.paintFront(c, centre, radius, t);
    c.end();
    return image;
}

// Draws a frame until no sprite is pending (they are rasterised on a later turn of the event loop).
inline void drawUntilSpritesReady(AvatarArt& art) {
    for (int i = 0; i < 500; ++i) {
        borderFrame(art, 24, 1, {}, 0);
        if (ShaderImages::instance().pendingCount() == 0) {
            return;
        }
        QCoreApplication::processEvents();
    }
}

// The largest difference of any channel of any pixel (255 for images of different sizes).
inline int largestDifference(const QImage& a, const QImage& b) {
    int most = a.size() == b.size() ? 0 : 255;
    for (int y = 0; most < 255 && y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                             std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return most;
}

// Where frames drawn straight into device pixels are compared with frames drawn through the canvas:
// sizes either side of the borders' detail thresholds, both ratios, sub-pixel places, times far apart,
// a jump and a step back (one painter draws them all in turn, so what it kept from a case shows).
struct PixelCase {
    double radius, ratio;
    QPointF offset;
    double t;
};
inline const std::vector<PixelCase>& pixelCases() {
    static const std::vector<PixelCase> cases{
        {24, 1, {0, 0}, 0},        {24, 1, {0, 0}, 1.37},     {24, 1, {0.3, 0.7}, 1.40},  {24, 2, {0, 0}, 1.43},
        {24, 2, {0.25, 0.5}, 9.8}, {24, 1, {0, 0}, 0.5},      {16, 1, {0, 0}, 2.35},      {16, 2, {0.5, 0.1}, 3.1},
        {54, 1, {0, 0}, 2.35},     {54, 1, {0.4, 0.6}, 2.38}, {54, 2, {0, 0}, 30.0},      {54, 2, {0.1, 0.9}, 4.2},
        {54, 1, {0, 0}, 1.0},      {30, 1, {0, 0}, 5.5},      {24, 1, {0.3, 0.7}, 60.25}, {24, 1, {0, 0}, 1.37},
    };
    return cases;
}

// Checks one painter drawing on device pixels through every pixel case, each frame against a fresh
// painter made by `throughCanvas` that draws through the canvas, within `tolerance`; `each` runs after
// every case (to check what the painter keeps).
template <class Border, class Make>
void expectPixelFramesAreCanvasFrames(Border& onPixels, const Make& throughCanvas, int tolerance,
                                      const std::function<void()>& each = {}) {
    for (const PixelCase& c : pixelCases()) {
        const std::unique_ptr<Border> fresh = throughCanvas();
        fresh->setDrawsOnPixels(false);
        const QImage expected = borderFrame(*fresh, c.radius, c.ratio, c.offset, c.t);
        const QImage actual = borderFrame(onPixels, c.radius, c.ratio, c.offset, c.t);
        EXPECT_LE(largestDifference(expected, actual), tolerance)
            << "r " << c.radius << " ratio " << c.ratio << " offset " << c.offset.x() << "," << c.offset.y()
            << " t " << c.t;
        if (each) {
            each();
        }
    }
}

}  // namespace zt::cosmetics::testing
