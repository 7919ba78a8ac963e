#pragma once
// The moon set by night: the moonbeams profile scene and the midnight sparks nameplate.
//
//     auto scene = profileEffectArtFor(QStringLiteral("profile.moonbeams"));   // a MoonbeamsScene
//     auto plate = nameplateArtFor(QStringLiteral("nameplate.midnightsparks"));
//
// The scene keeps its four beams (paths and gradients), rebuilt when the card area's size or the
// surface's darkness changes; on a raster canvas their pixels are worked out by hand into an image
// of the card area and laid in one draw (on a faded frame straight onto the scene's own image). It keeps its
// five mist glows baked once per card area, darkness and device scale (they only slide sideways, so a frame
// copies them in at whole device pixels); the plate's sparks keep their sites until the plate's size changes.
// Every frame is otherwise a function of the time. UI thread only.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

// "profile.moonbeams": four pale shafts of moonlight from beyond the card's top-left corner, motes
// drifting in them, a low mist creeping along the bottom and small stars near the top.
class MoonbeamsScene final : public SceneArt {
public:
    MoonbeamsScene();

    double stillTime() const override { return 4; }
    bool needsLayer() const override { return true; }
    bool behindContent() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    struct Beams {
        Beams(QSizeF size, bool dark, double length);
        QSizeF size;
        bool dark;
        std::vector<canvas::Path> paths;
        std::vector<std::shared_ptr<const canvas::Shader>> shaders;
    };
    // The beams of the last frame (none before the first).
    const std::optional<Beams>& beams() const { return beams_; }
    int beamBuilds() const { return builds_; }
    // How often the mist was baked.
    int mistBakes() const { return mistBakes_; }

private:
    // The mist's glow j: its centre height, radius and opacity in the card area.
    struct MistPlace {
        double y;
        double radius;
        double alpha;
    };
    static MistPlace mistPlace(int j, const QRectF& area, bool dark);
    // The baked glows for this card area, darkness and device scale; false where the canvas does not
    // draw straight onto whole pixels or the glow sprite is not ready yet.
    bool bakedMist(canvas::Canvas& canvas, const QRectF& area, bool dark);

    // The four beams composed by hand into `beamPixels_` and laid on the canvas in one draw; false,
    // with nothing drawn, where the canvas is no raster canvas or maps the card area by more than a
    // plain, even scale and shift.
    bool beamsByHand(canvas::Canvas& canvas, const QRectF& area, QPointF source, double length, double t,
                     bool dark);

    SparkleBatch stars_;
    // The beams' pixels over the card area's device pixels (kept clear between frames; unused on a
    // faded frame), the coverage of the card's rounded clip over the same pixels as the raster engine
    // clips to it (one byte a pixel), and the clip's card area, corner radius and device mapping.
    QImage beamPixels_;
    std::vector<quint8> beamClip_;
    std::vector<std::pair<int, int>> beamClipRows_;  // each row's columns the clip covers whole
    QRectF beamClipArea_;
    double beamClipRadius_ = -1;
    QTransform beamClipDevice_;
    std::vector<QRect> beamBands_;    // the pixels drawn in each band of rows this frame
    std::vector<quint32> beamTable_;  // the beams' gradient table for `beamDark_`
    std::vector<quint32> shades_;     // the same with each beam's opacity folded in, one table a beam
    bool beamDark_ = false;
    canvas::Paint beam_;
    canvas::Paint mist_;
    GlowBatch mistBatch_;
    std::optional<Beams> beams_;
    int builds_ = 0;
    std::vector<SlidingGlow> mistGlows_;
    QRectF mistArea_;
    bool mistDark_ = false;
    int mistBakes_ = 0;
};

// The moving layer of the midnight sparks plate: twelve columns of moon stars over the right part of
// the plate, pulsing but never below a quarter of their brightness.
class MoonSparks {
public:
    static constexpr int kColumns = 12;
    static constexpr double kStart = 0.42;

    struct Site {
        QPointF at;
        double size;
        double period;
        double phase;
    };

    void paint(canvas::Canvas& canvas, const PlateShape& shape, double t);
    // The sites for the plate's size, chosen again when it changes.
    const std::vector<Site>& sitesFor(const PlateShape& shape);

private:
    SparkleBatch stars_;
    std::optional<QSizeF> size_;
    std::vector<Site> sites_;
};

// "nameplate.midnightsparks": a deep midnight-blue banner brightening towards the right, a pale
// glow from beyond its top-right corner, faint dust and the sparks.
class MidnightSparksPlate final : public TablePlate {
public:
    MidnightSparksPlate();

    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    MoonSparks& sparks() { return sparks_; }

private:
    MoonSparks sparks_;
};

std::unique_ptr<NameplateArt> makeMidnightSparksPlate();

}  // namespace zt::cosmetics
