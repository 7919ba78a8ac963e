#pragma once
// The monarch avatar effect ("avatar.monarch"): one monarch butterfly flies in to the avatar, settles
// on one of five resting places on the top of the rim, opens and closes its wings a few times, and
// flies off again, once every 15 s; while it rests it stands on three jointed legs and casts a soft
// shadow on the avatar picture. Each visit as a rule rests somewhere else than the one before.
//
//     MonarchEffect monarch;
//     monarch.paintFront(canvas, centre, r, t);   // everything, over the avatar
//
// Where the butterfly is follows from t and r alone (`stateAt`); the butterfly is drawn by a
// `ButterfliesScene` of the effect's own. Only the shadow's blur is kept, rebuilt when the radius
// changes. UI thread only.

#include <QPointF>
#include <optional>
#include <span>
#include <utility>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/butterflies/butterflies_scene.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class MonarchEffect final : public AvatarArt {
public:
    MonarchEffect();

    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 6.6; }

    struct State {
        QPointF offset;     // of the butterfly's centre from the avatar centre
        double facing = 1;  // the way round the avatar; +1 also points right in flight
        double flight = 0;  // 1 flying, 0 resting
        double near = 0;    // 1 at the resting circle, falling to 0 farther out
        double scale = 0;   // size factor
        double angle = 0;   // of the resting place on the rim
    };
    // None while the butterfly is away.
    static std::optional<State> stateAt(double radius, double t);
    // The resting slot (0..4) and direction of one visit.
    static std::pair<int, double> visit(long long cycle);
    // How far the resting wings are open x seconds into the cycle (0 closed, 1 open).
    static double opening(double x);
    // How much the flying butterfly glides at t.
    static double glideAt(double t);
    // A point of the Catmull-Rom curve through `points` at x in 0..1.
    static QPointF spline(std::span<const QPointF> points, double x);
    // The butterfly's size as a fraction of the radius.
    static double sizeFactor(double radius) { return radius >= 30 ? 0.42 : 0.52; }
    static constexpr double kSlots[5] = {-1.97, -1.77, -1.57, -1.37, -1.17};

    // The wing angles of the last frame (tests).
    double lastForeAngle() const { return fore_; }
    double lastHindAngle() const { return hind_; }

private:
    static QPointF course(double radius, double t);

    ButterfliesScene scene_;
    canvas::Paint legPaint_;
    canvas::Paint shadowPaint_;
    double lastRadius_ = -1;
    double fore_ = 0;
    double hind_ = 0;
};

}  // namespace zt::cosmetics
