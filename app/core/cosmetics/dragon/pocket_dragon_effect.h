#pragma once
// The pocket dragon avatar effect ("avatar.dragon"): a small sprite dragon that moves, on a clip
// looping every 19.1 s, between a flight path round the avatar and a seat on top of its head, with
// a contact shadow on the head while it sits and one smoke ring per loop. Its keep-clear region is
// the hull of its outlines, lent to the border so the ring gives way under it.
//
//     PocketDragonEffect dragon;                       // starts the one sprite load of the run
//     dragon.paintBack(canvas, centre, r, t);          // the dragon while it is behind the avatar
//     dragon.paintFront(canvas, centre, r, t);         // shadow, the dragon in front, smoke ring
//
// Frames are picked on a grid of sixtieths of a second whose step and phase follow the instants at
// which the dragons are painted (one pacer for all of them, so the back and front passes of one
// frame agree). The resolution class is the smallest with at least 95 % of the device pixels
// needed; while its page decodes a smaller decoded class stands in. Nothing is drawn, and the
// keep-clear region is empty, until the sheet is published. UI thread only.

#include <QPointF>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

namespace dragon {
struct Moment;
struct Sheet;

// The frame pacer shared by all dragons.
struct Pacer {
    std::optional<double> lastTick;  // loop position of the last call, sixtieths
    double tickStep = 1;             // grid step, sixtieths
    std::optional<double> tickPhase;

    // The frame number (0..1145) for time t; moves the pacer.
    int frameAt(double t);
};
}  // namespace dragon

class PocketDragonEffect final : public AvatarArt {
public:
    static constexpr double kLoop = 19.1;

    PocketDragonEffect();

    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 1.5; }
    // Its frames are paced by the times drawn before (one pacer for every dragon), and it asks for
    // its sprite pages as it draws: the UI thread's only.
    bool drawsOnWorkers() const override { return false; }

    // The dragon unit at a radius: 0.6 r + 1.2.
    static double unitFor(double radius) { return 0.6 * radius + 1.2; }
    static QPointF anchorOf(QPointF centre, double radius);
    static QPointF placeOf(const dragon::Moment& moment, QPointF centre, double radius);
    // The convex hull, lower chain then upper; fewer than three points as they are.
    static std::vector<QPointF> hull(std::vector<QPointF> points);
    static dragon::Pacer& pacer();
    // The moment index for t through the shared pacer.
    static int indexAt(const dragon::Sheet& sheet, double t);

    // The smoke ring at t (none when not shown): its centre, radius, stroke width and fade.
    struct Ring {
        QPointF at;
        double radius = 0;
        double width = 0;
        double fade = 0;
        double blur = 0;
        double turn = 0;
    };
    static std::optional<Ring> ringAt(const dragon::Sheet& sheet, QPointF centre, double radius, double t);

private:
    void paintDragon(canvas::Canvas& canvas, const dragon::Sheet& sheet, int index, QPointF centre,
                     double radius);
    void paintShadow(canvas::Canvas& canvas, QPointF centre, double radius, double opacity);
    void paintRing(canvas::Canvas& canvas, const dragon::Sheet& sheet, QPointF centre, double radius,
                   double t);

    canvas::Paint spritePaint_;
    canvas::Paint shadowPaint_;
    canvas::Paint ringPaint_;
};

}  // namespace zt::cosmetics
