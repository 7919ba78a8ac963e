#pragma once
// The sprite records of the animal ears and the pose record that bends them.
//
//     const EarSprite& ear = EarSprite::ear(EarKind::Wolf, 0);    // the left wolf ear
//     EarPose pose;
//     pose.set(0.2, 0.4, 0.1, 0.9);                                 // bend, bendFrom, turn, narrow
//
// A sprite is an ear as it lies on its sprite page: where its spine starts on the card page (180
// page pixels per unit of avatar radius) and on the chat page (96), where that point sits on the
// avatar, the spine's direction and length, and the strip's two edges at equally spaced samples
// along it (in units of the length). The records belong to the ear artwork (the pages under
// assets/cosmetics/ears, drawn by tools/ear_art from these records): the puppy's flaps hang in
// front of the avatar and have roots, stubs that stay behind the head. Everything is constant.

#include <QPointF>
#include <QString>
#include <vector>

namespace zt::cosmetics {

enum class EarKind { Puppy, Wolf, Fox, Bunny };

struct EarSample {
    double along;
    double edgeA;
    double edgeB;
};

struct EarSprite {
    int page = 0;  // 0 "ears", 1 "ears_puppy"
    QPointF cardRoot;
    QPointF chatRoot;
    QPointF anchor;  // in units of r about the avatar centre
    double restAngle = 0;
    double length = 1;
    double side = -1;  // −1 left, +1 right
    bool inFront = false;
    std::vector<EarSample> samples;
    // Silhouettes as (across, along) points, for the keep-clear region.
    std::vector<std::vector<QPointF>> outlines;

    // side 0 left, 1 right.
    static const EarSprite& ear(EarKind kind, int side);
    // The puppy's roots; null for the other kinds.
    static const EarSprite* root(EarKind kind, int side);
    // Every record, in (kind, side) order with the roots last: for the art generator.
    static std::vector<const EarSprite*> all();
};

struct EarPose {
    double turn = 0;
    double bend = 0;
    double bendFrom = 0.3;
    double narrow = 1;

    void set(double bend, double bendFrom, double turn, double narrow = 1);
    // The largest of |Δturn|, 0.7 |Δbend|, |Δnarrow| and |ΔbendFrom|.
    double distance(const EarPose& other) const;
    bool operator==(const EarPose&) const = default;

    static const EarPose& rest();
};

QString earKindName(EarKind kind);

}  // namespace zt::cosmetics
