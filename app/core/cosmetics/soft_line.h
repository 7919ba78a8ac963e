#pragma once
// Glowing strokes drawn as meshes: a polyline or closed shape whose edges fade like a band blurred by
// a Gaussian, without a blur filter.
//
//     SoftLine line_;                               // a member of the painter: buffers reused every frame
//     line_.draw(canvas, paint, points, n, 0xFF6AA8FF, [](int) { return 1.5; }, 2.0,
//                {.capped = true});
//
// At every point a cross-section of 13 vertices (7 for the inner side of a closed shape) sits at
// fixed distances from the centre line, each with the exact opacity of a blurred band of that
// half-width; width, opacity and colour may vary along the line, open lines may fade out beyond
// their ends, and the mesh may be kept and redrawn. Coverage profiles are shared across lines
// (at most 512, oldest first out). Indices are 16-bit: one draw holds at most 65,536 vertices (5,041
// points two-sided, 9,362 inner-side, caps included); callers stay within that. Any thread (the
// profiles are shared under a lock); a line's buffers are its owner's alone.

#include <QPointF>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class SoftLine {
public:
    struct Options {
        std::function<double(int)> alpha;  // opacity multiplier per point index
        std::optional<double> capReach;    // default: half-width + 2σ
        bool capped = false;               // ignored when closed
        bool closed = false;
        std::function<std::int32_t(double, double)> colorAt;  // RGB per vertex; its alpha is ignored
        bool insideOnly = false;
        bool keep = false;
    };

    SoftLine() = default;

    // Draws the first `count` points with the paint's blend mode (its shader is cleared and its colour
    // set to white). With `keep` the mesh is returned (draw it again with modulate and a white paint).
    std::optional<canvas::Vertices> draw(canvas::Canvas& canvas, canvas::Paint& paint,
                                         std::span<const QPointF> points, int count, canvas::Color color,
                                         const std::function<double(int)>& halfWidthAt, double sigma,
                                         const Options& options);
    std::optional<canvas::Vertices> draw(canvas::Canvas& canvas, canvas::Paint& paint,
                                         std::span<const QPointF> points, int count, canvas::Color color,
                                         const std::function<double(int)>& halfWidthAt, double sigma) {
        return draw(canvas, paint, points, count, color, halfWidthAt, sigma, Options{});
    }

    // A line's mesh as `draw` lays it, made without drawing: `sections` cross-sections of `perSection`
    // vertices each, section after section (positions in the canvas's units, colours unpremultiplied
    // ARGB), quads between neighbouring sections split as the drawn mesh splits them. Valid until the
    // next call on this line.
    struct Mesh {
        std::span<const float> positions;
        std::span<const std::int32_t> colors;
        int sections = 0;
        int perSection = 0;
        bool closed = false;
    };
    std::optional<Mesh> make(std::span<const QPointF> points, int count, canvas::Color color,
                             const std::function<double(int)>& halfWidthAt, double sigma, const Options& options);
    // Draws the mesh `make` last made, as `draw` draws it.
    std::optional<canvas::Vertices> drawMade(canvas::Canvas& canvas, canvas::Paint& paint, const Mesh& mesh,
                                             bool keep);

    // The standard normal distribution function, from a table of 1026 entries over −4..4.
    static double cdf(double x);
    // The same by formula (Abramowitz and Stegun 7.1.26).
    static double phi(double x);

    // How many coverage profiles were computed (not found shared) by this process.
    static int profilesComputed();

private:
    void room(int sections, int perSection, bool closed);
    void section(double w, double sigma, bool inside, double orientation);

    std::vector<float> positions_;
    std::vector<std::int32_t> colors_;
    std::vector<std::uint16_t> indices_;
    struct IndexKey {
        int sections = -1;
        int perSection = -1;
        bool closed = false;
        bool operator==(const IndexKey&) const = default;
    };
    std::optional<IndexKey> indexKey_;
    double offsets_[13] = {};
    // The profile of the current width and sigma, copied from the shared ones.
    std::array<double, 13> coverage_{};
    double lastHalfWidth_ = 0;
    bool haveHalfWidth_ = false;
};

}  // namespace zt::cosmetics
