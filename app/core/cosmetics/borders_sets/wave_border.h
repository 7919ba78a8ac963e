#pragma once
// The wave border ("border.wave"): a ring of sea round the avatar whose outer edge carries two
// travelling ripples, with a faint foam line, glinting crest lights, star glints and foam flecks,
// and, over the upper arc, a pre-rendered wave (`WaveFrames`) that swells, breaks and rolls along
// the ring while the band's edge follows its sampled height profile. Everything is the front pass.
//
// Until the wave art arrives the band is the ripple sea with its upper half calm; the swell before
// the first picture glows as a triangle strip. The "card" pictures serve radii from 30, "chat"
// below. UI thread only.
//
// On a raster canvas that only scales and moves, the sea's fill is composed by hand: its coverage is
// taken from the outline at each frame (`PolygonCoverage`) and its colours from the gradient painted
// once per place into device pixels, and the two are laid as one image, so the fill never waits for
// the raster engine's threads. Kept: the gradient's and the frame's pixels over the sea's reach (4
// bytes each).

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders_sets/wave_frames.h"
#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/polygon_coverage.h"

namespace zt::cosmetics {

class WaveBorder final : public SetBorder {
public:
    // The wave's arc: from a0 over span (the upper half while no loop is loaded).
    struct Arc {
        double a0 = -M_PI;
        double span = M_PI;
    };

    WaveBorder();

    // The middle of the loop's still frame; 0 while no loop is loaded.
    double stillTime() const override;

    static double smooth(double x);
    // 0 at a0, 1 at a1, below 0 or above 1 off the arc towards the nearer end.
    static double along(const Arc& arc, double theta);
    // 0 on the arc, rising to 1 at 0.35 rad beyond either end.
    static double calm(const Arc& arc, double theta);
    static Arc arcOf(const WaveLoop* loop);

    bool small() const { return small_; }
    double seaRadius() const { return s_; }
    const canvas::Path& seaPath() const { return seaPath_; }
    const canvas::Path& foamPath() const { return foamPath_; }

protected:
    void build(const RingMetrics& m) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void seaBand(canvas::Canvas& canvas, QPointF centre, const Arc& arc, const WaveLoop* loop, int frame,
                 double t, double period, std::optional<std::pair<double, double>> open);
    void crestLights(canvas::Canvas& canvas, QPointF centre, const Arc& arc, double phase);
    void glints(canvas::Canvas& canvas, QPointF centre, const Arc& arc, double t, double period);
    void flecks(canvas::Canvas& canvas, QPointF centre, const Arc& arc, double t, double period);
    void swellLight(canvas::Canvas& canvas, QPointF centre, const WaveLoop& loop, const Arc& arc, int frame,
                    int first);
    void drawFrame(canvas::Canvas& canvas, QPointF centre, const WaveClip& clip, const WaveFrame& record);
    // The sea's fill composed by hand; false where the canvas is not a raster one that only scales and
    // moves (drawn through the canvas then).
    bool seaOnPixels(canvas::Canvas& canvas, QPointF centre);

    bool small_ = false;
    double s_ = 0;
    canvas::Path seaPath_;
    canvas::Path foamPath_;
    canvas::Paint foamPaint_;
    canvas::Paint seaPaint_;
    canvas::Paint crestPaint_;
    canvas::Paint fleckPaint_;
    canvas::Paint glintPaint_;
    canvas::Paint swellPaint_;
    canvas::Paint framePaint_;
    std::vector<float> swellPositions_;
    std::vector<std::int32_t> swellColours_;

    // The sea's gradient over `shadeRect_` (device pixels) for the place `shadePlace_` (the sea's
    // local space to device pixels), the frame's fill over the same pixels (clear between frames),
    // and the scratch of the fill's coverage.
    QTransform shadePlace_;
    QRect shadeRect_;
    QImage shade_;
    QImage sea_;
    canvas::PolygonCoverage coverage_;
    std::vector<QPointF> flat_;
    std::vector<size_t> starts_;
    std::vector<quint8> row_;
};

}  // namespace zt::cosmetics
