#pragma once
// The dragon of the dragon-coil border: its geometry for one avatar radius (`DragonShape`) and the
// painter that draws it into the border's two still pictures (`DragonPainter`).
//
//     DragonShape shape{RingMetrics(54)};           // 201 stations from the tail tip to the neck
//     DragonPainter(shape, false).paintAll(canvas);  // the whole dragon round the avatar centre
//
// The body lies round the ring from the tail tip on the right, up over the top, down the left and
// along the bottom to the neck, and the head rests at the lower right facing right, unrotated at
// every radius. All positions are relative to the avatar centre. Compact (121 stations, fewer mane
// locks, scale rows and tuft locks, whiskers in the still picture) below radius 30.

#include <QPointF>
#include <optional>
#include <span>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"

namespace zt::cosmetics {

// A closed ribbon along `points` (at least two) whose width runs linearly from `startWidth` to
// `endWidth`, ending in a blunt point. Points that coincide with both neighbours take the side (0, 1).
canvas::Path taperedRibbon(std::span<const QPointF> points, double startWidth, double endWidth);

struct DragonStation {
    QPointF point;
    QPointF tangent;  // toward the head
    double u = 0;     // 0 at the tail tip, 1 at the neck end
    double halfWidth = 0;

    // The tangent a quarter turn clockwise on screen: away from the avatar.
    QPointF normal() const { return QPointF(-tangent.y(), tangent.x()); }
};

class DragonShape {
public:
    explicit DragonShape(const RingMetrics& m);

    static double smooth(double x);
    // The body's thickness factor along it: 0.16 at the tail tip, 1 from 0.24 to 0.88, 0.82 at the neck.
    static double profile(double u);

    const RingMetrics& metrics() const { return metrics_; }
    bool small() const { return metrics_.radius < 30; }
    double body() const { return body_; }
    double head() const { return head_; }
    QPointF headAt() const { return headAt_; }
    const std::vector<DragonStation>& spine() const { return spine_; }
    double total() const { return total_; }
    double eyeSize() const { return eyeSize_; }
    QPointF eye() const { return eye_; }
    QPointF nostril() const { return nostril_; }
    // Half the side of the square round the avatar centre that the dragon's pictures cover.
    double half() const { return half_; }

    canvas::Path outline() const;
    // Whisker i (0 or 1) into `path`, swaying at t, or in its still pose without one.
    void whisker(canvas::Path& path, int i, std::optional<double> t) const;

private:
    RingMetrics metrics_;
    double body_;
    double head_;
    QPointF headAt_;
    std::vector<DragonStation> spine_;
    double total_ = 0;
    double eyeSize_;
    QPointF eye_;
    QPointF nostril_;
    double half_;
};

class DragonPainter {
public:
    DragonPainter(const DragonShape& shape, bool small) : shape_(shape), small_(small) {}

    // The tube lighting at across position x (−1 inner edge … 1 outer edge) of a body with normal n.
    static double lit(QPointF n, double x);
    // The across position below which the belly band lies: −0.42, falling off the body by the neck.
    static double bellyEdge(double u);

    void paintAll(canvas::Canvas& canvas) const;
    // Only the scale highlights, inside the body.
    void paintSheen(canvas::Canvas& canvas) const;

    int fins(canvas::Canvas& canvas) const;
    void tuft(canvas::Canvas& canvas) const;
    void body(canvas::Canvas& canvas, const canvas::Path& outline) const;
    void belly(canvas::Canvas& canvas) const;
    void scales(canvas::Canvas& canvas, bool sheen) const;
    void head(canvas::Canvas& canvas) const;

private:
    QPointF across(const DragonStation& s, double x) const { return s.point + s.normal() * x * s.halfWidth; }
    int stationAt(double d) const;

    const DragonShape& shape_;
    bool small_;
};

}  // namespace zt::cosmetics
