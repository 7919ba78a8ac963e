#pragma once
// The rose petals avatar effect ("avatar.rosepetals"): a few deep-red petals fall round the avatar.
// Some drift down beside it, one lands on the lower rim, wobbles, rests and slides off, and some
// cross in front of the face; each is the petal outline turned in three dimensions and shaded by the
// face it shows and how squarely.
//
//     auto effect = avatarEffectArtFor(QStringLiteral("avatar.rosepetals"));
//     effect->paintBack(canvas, centre, r, t);    // the petals behind the avatar
//     effect->paintFront(canvas, centre, r, t);   // those in front of it
//
// Three petals (one of each fall) below radius 30, six from 30. Every frame is a function of the
// radius and the time alone; the paints and the transform are rewritten for every petal, so the
// passes of one painter are painted one after another. The petal outline is shared with the
// rosewater bubble. UI thread only.

#include <QPointF>
#include <array>
#include <memory>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "libs/canvas/canvas_types.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class RosePetalsEffect final : public AvatarArt {
public:
    // How a petal falls; the period and side rules go by the position in this order.
    enum class Fall { beside, settles, across };

    // A petal at one moment.
    struct Petal {
        QPointF at;
        bool front = true;    // painted in the front pass
        double presence = 0;  // scales the petal; under 0.04 it is not drawn
        double fold = 0;      // 0 tumbling freely, 1 lying flat
        double size = 0;      // logical pixels
        double turn = 0;      // the in-plane angle
        double tumble = 0;    // the angle of the 3-D rotation
    };

    RosePetalsEffect();

    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 3.3; }

    static Fall fallOf(int i);
    static QString toString(Fall fall);
    static int countFor(double radius);
    static Petal petalAt(int i, QPointF centre, double radius, double t);

    // The petal in unit coordinates: mirror-symmetric about x = 0, base at the origin, a notched tip
    // near y = −1, half-width 0.64; closed, built on first use.
    static const canvas::Path& unitRosePetal();
    // The crease line along the petal.
    static const canvas::Path& fold();

    // The turned and shaded petal as it is drawn, or none when it is not drawn (presence, size or
    // edge-on): its matrix, its tone (0..4) and whether it shows its upper face.
    struct Drawn {
        canvas::Matrix4 matrix;
        int tone = 0;
        bool upper = true;
        double k = 0;  // the drawn size
    };
    static std::optional<Drawn> drawnOf(int i, const Petal& petal, bool front);

private:
    void draw(canvas::Canvas& canvas, QPointF centre, bool front, double radius, double t);

    canvas::Paint tone_;
    canvas::Paint lip_;
    canvas::Paint crease_;
    canvas::Paint rim_;
};

}  // namespace zt::cosmetics
