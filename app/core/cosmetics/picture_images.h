#pragma once
// A recorded picture drawn through a few rasters made at the raster scale of the canvas it lands on,
// so a costly vector drawing is rasterised once per scale and then blitted; and the one definition of
// that raster scale, which every cosmetic painter sizes its images by.
//
//     PictureImages horns(picture, 1.75 * r + 6);   // the picture lies inside ±half round the origin
//     canvas.translate(centre.x(), centre.y());
//     horns.draw(canvas);                           // one image draw after the first paint
//
// Images are keyed by round(1000 × ratio), at most three, the oldest inserted dropped when a fourth is
// made (a hit keeps the order). An image made under a shared key keeps its size; every draw takes its
// source and destination from its own side and ratio, so one image pixel covers one device pixel.
// Sides outside 1..2048 device pixels draw the vector picture and touch no image. Rasters are made
// synchronously at the first paint at a new scale. A `PictureImages` belongs to one thread at a time;
// `ratioOf` and `windowRatio` may be asked on any thread.

#include <QImage>
#include <optional>
#include <utility>
#include <vector>

#include "libs/canvas/picture.h"

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class PictureImages {
public:
    static constexpr int kMaxImages = 3;
    static constexpr int kMaxSide = 2048;

    PictureImages(canvas::Picture picture, double half);

    // The x-axis scale of the canvas's current transform (rotation included, √(m11² + m12²)) times the
    // device pixel ratio: the surface's own when it has one, else that of the application's first
    // window (1 when there is none).
    static double ratioOf(const canvas::Canvas& canvas);
    // round(1000 × ratio), halves away from zero.
    static int keyOf(double ratio);
    // The pixel ratio of the application's first window; none without a window. A worker sees only
    // what a `WorkerRatio` on its thread hands it (none outside one): windows are the UI thread's.
    static std::optional<double> windowRatio();

    // While it lives, the calling thread's painters take `ratio` as the first window's (a bake on a
    // worker is handed the UI thread's value). Scopes nest; the innermost wins.
    class WorkerRatio {
    public:
        explicit WorkerRatio(std::optional<double> ratio);
        ~WorkerRatio();
        WorkerRatio(const WorkerRatio&) = delete;
        WorkerRatio& operator=(const WorkerRatio&) = delete;

    private:
        std::optional<std::optional<double>> previous_;
    };

    // Draws the picture centred on the canvas's current origin.
    void draw(canvas::Canvas& canvas);

    const canvas::Picture& picture() const { return picture_; }
    double half() const { return half_; }
    // The keys held, oldest first, and the image under one (null when none).
    std::vector<int> keys() const;
    QImage imageAt(int key) const;

private:
    canvas::Picture picture_;
    double half_;
    std::vector<std::pair<int, QImage>> images_;
};

}  // namespace zt::cosmetics
