#pragma once
// The moon set by night: the moonbeams profile scene and the midnight sparks nameplate.
//
//     auto scene = profileEffectArtFor(QStringLiteral("profile.moonbeams"));   // a MoonbeamsScene
//     auto plate = nameplateArtFor(QStringLiteral("nameplate.midnightsparks"));
//
// The scene keeps only its four beams (paths and gradients), rebuilt when the card area's size or
// the surface's darkness changes; the plate's sparks keep their sites until the plate's size
// changes. Every frame is otherwise a function of the time. UI thread only.

#include <QPointF>
#include <QSizeF>
#include <optional>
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

private:
    SparkleBatch stars_;
    canvas::Paint beam_;
    canvas::Paint mist_;
    GlowBatch mistBatch_;
    std::optional<Beams> beams_;
    int builds_ = 0;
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
