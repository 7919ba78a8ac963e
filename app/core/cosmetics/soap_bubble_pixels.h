#pragma once
// A soap bubble's body and two rings composed by hand on a raster canvas that only scales and moves.
//
//     RingEdges outline = RingEdges::of(outlineRing, 1.05), rim = RingEdges::of(rimRing, 1);  // once
//     canvas.translate(x, y); canvas.scale(rx, ry);                 // the bubble's unit circle
//     if (!pixels.draw(canvas, outline, rim, turn)) { /* fill the shapes */ }
//
// What the canvas draws for: the unit circle filled with the radial `body` shader, the outline ring
// filled in `outline`, then the rim ring, turned by `turn` radians, filled with the sweep `rim` shader
// (the rings are stroke outlines of circles in the unit circle's space: the stroker's offset curves
// come up to 7 % of the half width inside the circles' between its curves' ends, which shows, so each
// ring's edges are kept as radii by angle). Every pixel of the bubble's square is worked out once: the
// three shapes' coverage from the distance to their edges (an area share of the pixel, as the raster
// engine's outlines give it within a step or two of 255), their colours from the engine's own tables
// at the pixel's centre, blended as the engine blends each fill in turn. That spares the engine flattening and walking the curves of
// three outlines a bubble every frame (most of the scene's time). The square is then laid one to one.
//
// Keeps one image of the largest square drawn (4 bytes a pixel) and the two colour tables (4 KB each);
// the caller keeps the rings' edges.
// One object per painter and thread.

#include <QImage>
#include <array>
#include <memory>

#include "libs/canvas/canvas.h"
#include "libs/canvas/color.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

// A ring's inner and outer edge as radii at kAngles angles evenly round from +x (2 KB a ring).
struct RingEdges {
    static constexpr int kAngles = 256;
    std::array<float, kAngles> inner{};
    std::array<float, kAngles> outer{};
    double least = 0;  // the smallest inner radius
    double most = 0;   // the largest outer radius

    // The edges of `ring`, a filled ring about the origin (polygons, its two contours either side of
    // `radius`). Empty (most = 0) for anything else.
    static RingEdges of(const canvas::Path& ring, double radius);
    bool empty() const { return !(most > 0); }
};

class SoapBubblePixels {
public:
    // `body`: a radial shader over the unit circle; `rim`: a sweep shader about the origin; both
    // drawn by the engine from their brushes with no transform of their own.
    SoapBubblePixels(const std::shared_ptr<const canvas::Shader>& body, canvas::Color outline,
                     const std::shared_ptr<const canvas::Shader>& rim);

    // False, drawing nothing, where the canvas is no raster canvas that only scales and moves, a
    // shader is not of that kind, or the bubble spans over 1024 device pixels.
    bool draw(canvas::Canvas& canvas, const RingEdges& outline, const RingEdges& rim, double turn);

    qsizetype bytes() const { return image_.sizeInBytes() + qsizetype(2 * sizeof(std::array<quint32, 1024>)); }

private:
    bool usable_ = false;
    quint32 outline_ = 0;  // premultiplied
    std::array<quint32, 1024> body_{};
    std::array<quint32, 1024> rim_{};
    QImage image_;
};

}  // namespace zt::cosmetics
