#pragma once
// The gold coin of a flip message: its two struck faces, recorded once as pictures, and the painter
// that draws one frame of the tossed coin from a pose.
//
//     CoinPainter painter{pose, 27, QPointF(33.75, 34.29), dark ? 1.4 : 1.0};
//     painter.paint(canvas, QSizeF(67.5, 66.15));
//
// The coin turns only about the horizontal axis through its centre, so every shape is an ellipse of
// full width and squashed height; light comes from a normal and a fixed direction (upper left, in
// front). The face artwork is never drawn per frame: the recorded picture is replayed under a scale.
// UI thread only.

#include <QPointF>
#include <QSizeF>

#include "libs/canvas/canvas.h"
#include "libs/canvas/color.h"
#include "libs/canvas/picture.h"

namespace zt {

// One moment of a toss (made by CoinToss, coin_flip_view.h).
struct CoinPose {
    double angle = 0.52;  // about the horizontal axis; heads faces the viewer while cos(angle) >= 0
    double lift = 0;      // above the resting place, in coin radii
    double scale = 1;
    double tilt = 0;   // in the screen plane, radians, clockwise
    double glint = 0;  // 0 … 1; drawn only strictly between
    bool operator==(const CoinPose&) const = default;
};

// The coin's six tones, deepest first.
namespace coin_palette {
inline constexpr canvas::Color ink{0xFF4A2C05u};
inline constexpr canvas::Color umber{0xFF7E500Fu};
inline constexpr canvas::Color bronze{0xFFA9741Fu};
inline constexpr canvas::Color gold{0xFFD5A13Au};
inline constexpr canvas::Color lightGold{0xFFEDC864u};
inline constexpr canvas::Color cream{0xFFFFF2C6u};
// Linear per channel, opacity included.
canvas::Color mix(canvas::Color a, canvas::Color b, double t);
}  // namespace coin_palette

// The faces in a unit space: centre at the origin, radius 1, y down. Heads: a crown in a laurel wreath;
// tails: an eight-pointed compass star in a ring of studs; both on the same bevelled, beaded blank.
class CoinFaces {
public:
    static const canvas::Picture& heads();
    static const canvas::Picture& tails();
    // How many pictures have been recorded in this process (each face once).
    static int recordings();

    // Raised metal: a dark drop down-right, a pale edge up-left, a gradient body; `outline` adds a rim.
    static void boss(canvas::Canvas& canvas, const canvas::Path& path, double depth = 0.014,
                     bool outline = false);
    // A sunken mark: a pale lip down-right under an umber fill.
    static void engrave(canvas::Canvas& canvas, const canvas::Path& path);
};

struct CoinPainter {
    CoinPose pose;
    double radius = 27;
    QPointF center{33.75, 34.29};
    double shadowStrength = 1.0;

    // The size is not used: the layout is fixed by the centre and the radius.
    void paint(canvas::Canvas& canvas, QSizeF size) const;
    bool shouldRepaint(const CoinPainter& previous) const;

    // The light of a surface with normal n (x right, y down, z toward the viewer), 0 … 1.2.
    static double lit(double x, double y, double z);
    // The light of the heads face at rest (angle 0.52).
    static double restLit();
    // The rim's colour ramp over ink … cream for a light value.
    static canvas::Color shadeEdge(double v);
};

}  // namespace zt
