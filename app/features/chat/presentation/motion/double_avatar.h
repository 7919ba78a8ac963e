#pragma once
// A person together with the character they write as: the person's avatar steps back, up and to the left,
// and darkens while the character's avatar pops up in front of it, tilted, and nods with the typing dots;
// later the person's avatar can tuck away behind the character.
//
//     paintDoubleAvatar(painter, QRectF(x, y, 40, 40), person, character,
//                       DoubleAvatarLook::at(pop, stepBack, 0), dotsPhase, tokens.colors.surface);
//
// Avatars are painters of a circle into a square box, so the typing row, the message row and tests can
// hand in a picture, initials or anything else. Nothing is clipped: the person reaches past the square.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace zt {

// Paints a round avatar filling `box`.
using AvatarPainter = std::function<void(QPainter& painter, const QRectF& box)>;

// A round avatar of `picture` (cropped to a circle), or, without one, the first letter of `name` on `fill`.
AvatarPainter circleAvatar(QImage picture, QString name, QColor fill, QColor ink);

struct DoubleAvatarLook {
    QPointF backOffset;  // fractions of the size
    double backScale = 1;
    double backOpacity = 1;
    double backShade = 0;
    QPointF frontOffset;  // fractions of the size
    double frontScale = 0;
    double frontOpacity = 0;
    double frontRotation = 0;  // radians
    double ringAlpha = 0;

    static DoubleAvatarLook at(double pop, double stepBack, double tuck);

    bool operator==(const DoubleAvatarLook&) const = default;
};

struct AvatarNod {
    double dy = 0;        // px, negative is up
    double rotation = 0;  // radians
};
// The character's nod at `phase` of the dots' cycle, in step with the middle dot.
AvatarNod nodAt(double phase);

// `nodPhase`: the dots' phase, or none (reduced motion) for no nod. `tuck` and `pop` scale the nod as the
// look was made with them; `surface` colours the ring behind the character.
void paintDoubleAvatar(QPainter& painter, const QRectF& square, const AvatarPainter& back,
                       const AvatarPainter& front, double pop, double stepBack, double tuck,
                       std::optional<double> nodPhase, const QColor& surface);

}  // namespace zt
