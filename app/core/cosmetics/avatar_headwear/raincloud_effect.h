#pragma once
// The rain cloud ("avatar.raincloud"): a small puffy cloud resting above the head that drifts off to
// the upper right, rains there beside the avatar, leaves a pastel rainbow arching over the head and
// drifts back, in a loop of 13 s. Everything is drawn in the front pass: the rainbow, the rain, then
// the cloud.
//
// Nothing is baked: a handful of blurred ovals, at most nine rain ribbons and one triangle mesh for
// the bow per frame. On a raster canvas that only scales and moves, the cloud's five blurred draws
// (shadow, two outlines, rim and body) are laid by hand: each outline's area coverage over its
// device pixels (`PolygonCoverage`, curves flattened as the raster engine flattens them), blurred
// and blended as the canvas's mask blur blends it, without the engine's fill of the mask. The
// painter keeps its shape for the last radius it drew (`ensure` rebuilds it on a change) and reuses
// its paths, trail, streak, mask and mesh buffers, so one painter must not paint two frames at once.
// The head room covers the cloud's whole path. UI thread only.

#include <QPointF>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/polygon_coverage.h"
#include "core/cosmetics/streak.h"
#include "libs/canvas/paint.h"

namespace zt::canvas {
class RasterCanvas;
}

namespace zt::cosmetics {

class RaincloudEffect final : public AvatarArt {
public:
    struct Billow {
        double x, y, radius, phase;
        // The square round the centre, breathing by 3.5 %.
        QRectF at(double w, double t) const;
    };

    struct CloudShape {
        explicit CloudShape(double radius);
        bool small;
        double width;
        double bowWidth;
        std::vector<std::vector<Billow>> layers;
    };

    RaincloudEffect();

    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 2; }

    // The cloud centre about the avatar centre at t, its bob included.
    static QPointF cloudAt(double r, double t);
    // The rain amount 0..1.
    static double rain(double t);
    // (grow, fade) while the rainbow shows.
    static std::optional<std::pair<double, double>> rainbow(double t);
    // The pale colour (alpha 1) and its strength across the bow at x (in band units about the middle).
    static std::pair<canvas::Color, double> paleAt(const std::vector<int>& bands, double x);
    // The band indices shown, outermost first.
    static const std::vector<int>& bandsOf(bool small);

    // The radius the shape was last made for (−1 before the first frame).
    double shapeRadius() const { return lastRadius_; }
    // Where the start of drop slot i falls at t, or none when the slot is idle.
    std::optional<QPointF> dropStart(int slot, double r, double t) const;

private:
    void ensure(double r);
    void cloud(canvas::Canvas& canvas, QPointF position, double t, double rainAmount);
    // The cloud's draws laid by hand (the union of the billows already made); false, with nothing
    // drawn, where the canvas is no raster canvas that only scales and moves.
    bool cloudOnPixels(canvas::Canvas& canvas, QPointF position);
    // `path` under `mapping` (local to the pixels being drawn into) with `paint`'s blur, as the
    // canvas draws a shape with a mask blur.
    void layBlurred(canvas::RasterCanvas& canvas, const canvas::Path& path, const QTransform& mapping,
                    const canvas::Paint& paint);
    void rainFall(canvas::Canvas& canvas, QPointF centre, double r, double t);
    void drawRainbow(canvas::Canvas& canvas, QPointF centre, double grow, double fade, double r);
    void bowRoom(int rows);

    double lastRadius_ = -1;
    std::optional<CloudShape> shape_;
    QPointF bodyOffset_;
    canvas::Paint rimFill_;
    canvas::Paint bodyFill_;
    double bodyRain_ = 0;  // the rain amount the body's shader was made for
    canvas::Paint shadowFill_;
    canvas::Paint outlineStroke_;
    canvas::Paint rainFill_;
    canvas::Paint rainbowPaint_;
    canvas::Path union_;
    canvas::Path layer_;
    canvas::Path outline_;
    canvas::PolygonCoverage coverage_;
    std::vector<std::uint8_t> maskBytes_;
    std::vector<QPointF> points_;
    std::vector<size_t> starts_;
    Streak streak_;
    std::array<QPointF, 6> trail_;
    std::array<double, 49> columnAlpha_{};
    std::array<double, 8> rowOffset_{};
    std::array<double, 8> rowFactor_{};
    std::array<canvas::Color, 8> rowColor_{};
    std::vector<float> positions_;
    std::vector<qint32> colors_;
    std::vector<quint16> indices_;
    int rows_ = 0;
};

}  // namespace zt::cosmetics
