#pragma once
// The review kit of decorations and scenes, shared by the gallery, the smoke test and the
// decoration and scene benchmarks: a triangle hat that wears head room (so a border's knock-out
// shows before any headwear has joined), every registered scene and a test scene, one scene frame
// as the profile effect layer paints it, and the gallery's sheets.
//
//     for (const auto& scene : review::sceneArts()) {
//         auto art = scene.make();
//         review::paintSceneFrame(canvas, *art, {340, 480}, review::kDarkSurface, 24, t);
//     }
//
// A scene issue joins by registering its scene; `sceneArts` lists every registered one.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/color.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
class SceneArt;
}

namespace zt::cosmetics::review {

// A hat over the top of the head: a translucent violet triangle whose back crosses the rim, with
// head room; never registered.
ReviewedArt probeHat();

struct ReviewedScene {
    QString id;
    std::function<std::unique_ptr<SceneArt>()> make;
};

// Every id of the profile effect registry that gives a scene, in registry order.
std::vector<ReviewedScene> sceneArts();
// A scene drawn only with the drawing kit: a flat ground over the paint area, seeded soft discs and
// sparkles in the card area that drift with t, lighter on a dark surface; never registered.
ReviewedScene probeScene();

inline constexpr canvas::Color kLightSurface = 0xFFFFFBFE;
inline constexpr canvas::Color kDarkSurface = 0xFF141218;
// The times every painter is checked at besides its still time.
inline const std::vector<double> kSharedTimes = {0.0, 1.37, 97.5, -3.0};

// One frame of `scene` over `size` as the layer paints it (the fade band, the frame fields, the
// scene's own layer); `t` none: the scene's still time.
void paintSceneFrame(canvas::Canvas& canvas, SceneArt& scene, QSizeF size,
                     std::optional<canvas::Color> surface, double edgeFade, std::optional<double> t);

// Paints frames with `paintFrame` until no sprite is pending and no scene cache (stamps, clouds) is
// being built any more (at most 24 frames), so the next frame is a settled one.
void settleScene(const std::function<void()>& paintFrame);

// The decoration sheet: a border alone, the glitch, a border with the triangle hat and a border
// with the glitch under hidden effects, each through the decoration view at r 16, 24 and 54, on a
// light or dark ground.
QImage decorationSheet(double scale, bool dark);
// Every scene and the test scene on a 340 × 480 card at fade 0 and 24, light and dark.
QImage sceneSheet(double scale);
// A closer look at some scenes: for each, a light and a dark row of a 340 × 480 card at fade 0 and 24
// and a 72 × 60 thumbnail at fade 0 and 24 at the still time, then the card at a strip of times.
QImage sceneStudySheet(const QStringList& ids, double scale);

}  // namespace zt::cosmetics::review
