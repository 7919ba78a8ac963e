#pragma once
// The string-lights card frame ("card.stringlights", still time 2, no layer, no back pass): a dark
// green wire runs round the card's edge, a festoon of cord sags in shallow loops along the top, and
// small glass bulbs in red, amber and green hang from the festoon and stand along the other three
// edges pointing into the card. Each bulb twinkles on its own slow cycle as a soft coloured glow.
//
// Wire, cord, hooks and bulbs are baked per card shape into at most four strips of the border band;
// a paint draws the strips and one glow batch (a halo and a core per bulb). Bulbs are numbered along
// the string, places a keep-clear oval takes included, so a badge removes bulbs without changing the
// colour or twinkle of the others. The front pass stays in the card's outer band and the overhang,
// outside the keep-clear ovals grown by 2 px. On a raster canvas, once the glow sprite is there, the
// strips and every glow are laid from pixels kept per device place (`PlacedStill`, cut by the clip
// once), a glow at its bulb's brightness, and no clip is set. UI thread only.

#include <QPointF>
#include <QSizeF>
#include <array>
#include <optional>
#include <vector>

#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/glow_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

struct StringLightBulb {
    QPointF position;  // the socket
    double angle;      // from the socket to the tip: π/2 down the festoon, π, −π/2, 0 on the others
    int index;         // the place along the string; picks colour and twinkle
};

class StringLightsFrame final : public CardArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    bool bakesOnWorker() const override { return true; }
    // One glow sprite of a bulb.
    struct Glow {
        QPointF centre;
        double radius;
        double rampPos;
        double opacity;
    };

    StringLightsFrame();

    double stillTime() const override { return 2; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The six glow colours shared by every string-lights frame: lit red, amber, green, then their
    // pale cores, one ramp step each.
    static const GlowRamp& ramp();
    // The glass colour of a bulb index (red, amber, green in turn).
    static canvas::Color glassOf(int index);
    // sin²(π u) of the bulb's own cycle at t.
    static double twinkle(int index, double t);
    // The halo and the core of a bulb at t.
    static std::pair<Glow, Glow> glowsOf(const StringLightBulb& bulb, double t, bool dark, double s);

    // Of the last build.
    const std::vector<StringLightBulb>& bulbs() const { return bulbs_; }
    const std::optional<canvas::Path>& frontArea() const { return frontArea_; }
    const std::vector<BandBaker::Tile>& strips() const { return strips_.tiles(); }
    int loops() const { return loops_; }
    int bakes() const { return bakes_; }

    // The pass area less the card inset by `inset` and less the keep-clear ovals grown by 2 px.
    static canvas::Path frontAreaOf(const CardShape& shape, double inset);

private:
    void ensure(const CardShape& shape);
    void bake(const CardShape& shape, const CardDraw& drawing);
    void cord(canvas::Canvas& canvas, const CardShape& shape, const canvas::Path& festoon, int n, double x0,
              double x1) const;
    static void paintBulb(canvas::Canvas& canvas, const StringLightBulb& bulb, canvas::Color colour,
                          double s);

    std::optional<QSizeF> size_;
    std::optional<double> radius_;
    std::optional<std::vector<QRectF>> keepClear_;
    bool dark_ = false;
    std::optional<canvas::Path> frontArea_;
    double s_ = 1;
    std::vector<StringLightBulb> bulbs_;
    BandBaker strips_{BandBaker::Whole::anyBandsMeet};
    GlowBatch glows_;
    canvas::Paint glowPaint_;
    PlacedStill stripPixels_;
    // The halo and the core of every bulb, each over its own few pixels.
    std::vector<std::array<PlacedStill, 2>> glowPixels_;
    int loops_ = 0;
    int bakes_ = 0;
};

}  // namespace zt::cosmetics
