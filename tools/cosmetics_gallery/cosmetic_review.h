#pragma once
// The review kit of the painted cosmetics, shared by the gallery, the smoke test and the frame
// benchmark: every registered avatar art, all passes of one art round a placeholder avatar, and the
// scenes of the drawing kit's sheet.
//
//     for (const auto& art : review::avatarArts()) {
//         auto painter = art.make();
//         review::paintPasses(canvas, *painter, centre, 24, t);
//     }
//
// A registry joins `avatarArts` by adding its ids there (the bubble and card registries take their
// own tables when they come); the border and avatar effect registries are in. Scenes and the
// decoration views are reviewed by decoration_review.h.

#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {
class AvatarArt;
}

namespace zt::cosmetics::review {

struct ReviewedArt {
    QString registry;  // "border", "avatar"
    QString id;
    std::function<std::shared_ptr<AvatarArt>()> make;
};

// Every id of every avatar registry that gives a painter, in registry order.
std::vector<ReviewedArt> avatarArts();

// A border drawn only with the drawing kit (soft rings, a soft arc, glows, sparkles), so the smoke
// table and the frame benchmark run before any painter has joined; never registered.
ReviewedArt probeArt();

// A neutral round avatar: a soft grey disc with a lighter face.
void paintPlaceholderAvatar(canvas::Canvas& canvas, QPointF centre, double radius);

// The passes of one art as a decoration draws them: back, the avatar (when `avatar` is set), front,
// ornaments.
void paintPasses(canvas::Canvas& canvas, AvatarArt& art, QPointF centre, double radius, double t,
                 bool avatar = false);

struct KitScene {
    QString title;
    bool dark = false;                          // drawn on a dark ground
    std::function<void(canvas::Canvas&)> draw;  // into a 200 × 200 cell
};

// The drawing kit: glows, sparkles, soft discs, lines, rings, arcs, streaks, unit shapes, head room.
std::vector<KitScene> kitScenes();

// Runs the event loop until no sprite or picture is pending (up to a deadline).
void drainSprites();

}  // namespace zt::cosmetics::review
