#pragma once
// The neon card frame ("card.neon", still time 0.6, drawn in a layer): a neon tube 2.3s inside the
// card's edge in a cyan, violet and magenta sweep, with a soft halo behind the card, a tired stretch on
// the left side that stutters for 1.8 s of every 14 s, and a bright pulse that runs once round the
// tube in 2.4 s of every 8.2 s. A keep-clear area on the tube breaks it: each remaining stretch ends
// in a dark electrode cap and nothing of the tube, its glow or the pulse is drawn inside the area.
//
// The layout (pieces, electrodes, blocked samples), three blurred images (halo, glow, tired glow,
// one pixel per logical pixel) and the glass of the pieces baked into band strips are rebuilt when
// the size, radius, surface colour or keep-clear rects change; a paint draws images, the lit pieces,
// the pulse and the caps. On a raster canvas every part but the pulse is laid from pixels kept per
// device place (`PlacedStill`, cut by the keep-clear clip once): the glass and caps as they are, the
// glows and each run of lit pieces at the frame's brightness; the clip is set only while the pulse
// passes near a keep-clear area. UI thread only.

#include <QPointF>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/card_frames_b.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class NeonFrame final : public frames_b::CardCache {
public:
    struct Piece {
        canvas::Path path;
        bool tired;
        double from;  // arc positions along the tube (may pass its length)
        double to;
    };
    struct Electrode {
        QPointF at;
        QPointF facing;  // along the tube, out of its stretch
    };

    NeonFrame();

    double stillTime() const override { return 0.6; }
    bool usesLayer() const override { return true; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The tired stretch's brightness at t: 1 outside [3.4, 5.2] of every 14 s, else 0.06 (a drop-out)
    // or 0.55..1.
    static double tired(double t);
    // The pulse's envelope at t: sin²(π u) for u = (t mod 8.2) / 2.4 within (0, 1), else 0.
    static double pulseEnvelope(double t);

    // The layout of the last build.
    const std::vector<Piece>& pieces() const { return pieces_; }
    const std::vector<Electrode>& electrodes() const { return electrodes_; }
    const std::vector<bool>& blocked() const { return blocked_; }
    double tubeLength() const { return tube_ ? tube_->length : 0; }
    double pulseFrom() const { return pulseFrom_; }
    bool hasHalo() const { return haloImage_.has_value(); }

private:
    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    void glow(canvas::Canvas& canvas, bool tired) const;
    // The pieces' unlit glass, as plain strokes.
    void glass(canvas::Canvas& canvas) const;
    // The glass from its strips where the canvas has the scale they were baked at, else as strokes.
    void placedGlass(canvas::Canvas& canvas) const;
    void lit(canvas::Canvas& canvas, const canvas::Path& path, double alpha);
    void pulse(canvas::Canvas& canvas, double t);
    void electrode(canvas::Canvas& canvas, const Electrode& e);
    // The front pass from kept pixels; false where the canvas cannot take them.
    bool paintPlaced(canvas::Canvas& canvas, const CardShape& shape, double t);
    // `draw` under the keep-clear clip, when there is one.
    void clipped(canvas::Canvas& canvas, const CardShape& shape, const CardDraw& draw) const;
    // Whether the pulse at t passes near a keep-clear area (the clip then matters).
    bool pulseNearClear(const CardShape& shape, double t) const;

    canvas::Paint line_;
    canvas::Paint fill_;
    canvas::Paint image_;
    std::vector<Piece> pieces_;
    std::vector<Electrode> electrodes_;
    std::optional<frames_b::Rim> tube_;
    std::vector<bool> blocked_;
    std::shared_ptr<const canvas::Shader> shader_;
    std::shared_ptr<const canvas::Shader> core_;
    canvas::Path clip_;
    double pulseFrom_ = 0;
    std::optional<frames_b::Baked> haloImage_;
    std::optional<frames_b::Baked> glowImage_;
    std::optional<frames_b::Baked> tiredImage_;
    BandBaker glassBake_{BandBaker::Whole::anyBandsMeet};
    double glassRatio_ = 0;  // device pixels per unit the glass was baked at
    // Consecutive lit pieces of one kind (none of them touches another of its run), and their
    // outer and core strokes as kept pixels.
    struct LitRun {
        bool tired = false;
        size_t from = 0;
        size_t to = 0;
        PlacedStill outer;
        PlacedStill core;
    };
    std::vector<std::unique_ptr<LitRun>> litRuns_;
    PlacedStill haloPixels_;
    PlacedStill glassPixels_;
    PlacedStill glowPixels_;
    PlacedStill tiredPixels_;
    PlacedStill capPixels_;
    double s_ = 1;
    bool dark_ = false;
};

}  // namespace zt::cosmetics
