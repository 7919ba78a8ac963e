/*
 * Draws a cat that strolls, turns, sits and stretches along the upper rim of a circle, in a loop
 * of about 17.2 seconds. A fixed script of beats is timed once, and the cat's place in it is
 * worked out from the time alone, with no clock kept between frames. Painting turns that place
 * into a pose on the shared rig, solves the rig, then draws shadow and coat in the chosen skin.
 */
#include "core/cosmetics/cat/cat_effect.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

using cat::Beat;
using cat::Kind;
using cat::Poses;

namespace {

constexpr double kPace = 0.27;  // rad per second along the rim

// Smoothstep: 0 stays 0, 0.5 stays 0.5 and 1 stays 1, with zero slope at both ends, so poses start
// and stop softly.
double ease(double e) {
    return e * e * (3 - 2 * e);
}

}  // namespace

// Replaces a walk's authored duration by its distance over the pace, so walks of different length
// keep one speed: -2.2 to -1.42 is 0.78 rad, about 2.89 s. Each beat also gets the distance walked
// before it, which lets the gait carry on after a pause.
std::vector<Beat> Beat::timed(const std::vector<Beat>& authored) {
    std::vector<Beat> out;
    out.reserve(authored.size());
    double walked = 0;
    for (const Beat& b : authored) {
        Beat t = b;
        const double distance = std::abs(b.to - b.from);
        t.duration = b.kind == Kind::walk ? distance / kPace : b.duration;
        t.walked = walked;
        if (b.kind == Kind::walk) {
            walked += distance;
        }
        out.push_back(t);
    }
    return out;
}

const std::vector<Beat>& CatEffect::script() {
    static const std::vector<Beat> beats = [] {
        auto beat = [](double duration, Kind kind, double from, double to, double facing) {
            return Beat{duration, kind, from, to, facing, 0};
        };
        // Each beat starts at the angle where the one before ended, and the last ends at -2.2,
        // where the first begins; a break in this chain would make the cat jump. The facing flips
        // only after a turn. Angles are in radians, with -π/2 the top of the rim.
        return Beat::timed({
            beat(0, Kind::walk, -2.2, -1.42, +1),
            beat(0.7, Kind::sitDown, -1.42, -1.42, +1),
            beat(3.4, Kind::sit, -1.42, -1.42, +1),
            beat(0.6, Kind::standUp, -1.42, -1.42, +1),
            beat(0, Kind::walk, -1.42, -0.98, +1),
            beat(0.45, Kind::turn, -0.98, -0.98, +1),
            beat(0, Kind::walk, -0.98, -1.8, -1),
            beat(0.7, Kind::stretchIn, -1.8, -1.8, -1),
            beat(1.3, Kind::stretch, -1.8, -1.8, -1),
            beat(0.6, Kind::stretchOut, -1.8, -1.8, -1),
            beat(0, Kind::walk, -1.8, -2.2, -1),
            beat(0.45, Kind::turn, -2.2, -2.2, -1),
        });
    }();
    return beats;
}

double CatEffect::day() {
    static const double total = [] {
        double sum = 0;
        for (const Beat& b : script()) {
            sum += b.duration;
        }
        return sum;
    }();
    return total;
}

// Negative times wrap too: -3 lands about 14.2 s into the loop.
CatEffect::Place CatEffect::placeAt(double t) {
    const double loop = day();
    double m = std::fmod(t, loop);
    if (m < 0) {
        m += loop;
    }
    const auto& beats = script();
    int index = -1;
    double start = 0;
    double sum = 0;
    for (size_t i = 0; i < beats.size(); ++i) {
        // The strict comparison gives a boundary to the later beat and skips beats of zero
        // duration, which keeps the division below from dividing by zero.
        if (sum + beats[i].duration > m) {
            index = int(i);
            start = sum;
            break;
        }
        sum += beats[i].duration;
    }
    // A tiny negative time plus the loop can round to the loop itself, past the last beat; that
    // counts as the start of the first, with progress 0.
    if (index < 0) {
        index = 0;
        start = loop;
    }
    const Beat& b = beats[size_t(index)];
    Place place;
    place.beat = index;
    place.progress = std::clamp((m - start) / b.duration, 0.0, 1.0);
    place.angle = b.from;
    place.scale = b.facing;
    if (b.kind == Kind::walk) {
        place.angle = b.from + (b.to - b.from) * place.progress;
        place.walked = b.walked + std::abs(place.angle - b.from);
        place.walking = true;
    } else if (b.kind == Kind::turn) {
        // The cosine runs from 1 through 0 to -1, so the turn ends on the facing of the next walk.
        place.scale = b.facing * std::cos(M_PI * ease(place.progress));
    }
    return place;
}

// Keeps the mirrored width at least 0.12 either way, so the cat never collapses to nothing halfway
// through a turn.
double CatEffect::sliver(double g) {
    if (g == 0) {
        return 0.12;
    }
    if (std::abs(g) < 0.12) {
        return g < 0 ? -0.12 : 0.12;
    }
    return g;
}

CatEffect::CatEffect(CatSkin skin) : skin_(skin), layerPaint_() {}

void CatEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    const Place place = placeAt(t);
    const Beat& beat = script()[size_t(place.beat)];
    const double e = place.progress;
    cat::Pose& pose = rig_.pose;
    switch (beat.kind) {
        case Kind::walk:
        case Kind::turn:
            pose.set(Poses::stand());
            break;
        case Kind::sitDown:
            pose.blend(Poses::stand(), Poses::sit(), ease(e));
            break;
        case Kind::sit:
            pose.set(Poses::sit());
            pose.headTilt += -0.24 * bump((e - 0.08) / 0.4) + 0.14 * bump((e - 0.56) / 0.36);
            break;
        case Kind::standUp:
            pose.blend(Poses::sit(), Poses::stand(), ease(e));
            break;
        case Kind::stretchIn:
            pose.blend(Poses::stand(), Poses::stretch(), ease(e));
            break;
        case Kind::stretch:
            pose.set(Poses::stretch());
            break;
        case Kind::stretchOut:
            pose.blend(Poses::stretch(), Poses::stand(), ease(e));
            break;
    }
    const double orbit = 0.99 * radius;
    const double unit = 0.74 * radius;
    if (place.walking) {
        // Arc length in the cat's own units drives the gait, so the steps per radian don't depend
        // on the radius.
        rig_.walk(place.walked * orbit / unit / 0.27, 1);
    }
    rig_.idle(radius < 30, t);

    cat::Ink& ink = ink_.on(canvas);
    ink.save();
    ink.translate(centre.x() + std::cos(place.angle) * orbit, centre.y() + std::sin(place.angle) * orbit);
    ink.rotate(place.angle + M_PI / 2);
    ink.scale(unit, unit);
    ink.scale(sliver(place.scale), 1);
    rig_.solve(orbit / unit);
    // The cat and its shadow (its layer's bounds hold them) are laid by hand where the canvas allows it.
    ink.compose(cat::CatRig::layerBounds());
    rig_.shadow(ink, skin_ == CatSkin::holo);
    switch (skin_) {
        case CatSkin::holo:
            rig_.paintHolo(ink, t);
            break;
        case CatSkin::ginger:
            layerPaint_.color = 0xFFFFFFFF;
            ink.saveLayer(cat::CatRig::layerBounds(), layerPaint_);
            rig_.paint(ink, cat::Skin::ginger());
            rig_.stripes(ink);
            ink.restore();
            break;
        case CatSkin::midnight:
            rig_.paint(ink, cat::Skin::midnight());
            break;
    }
    ink.finish();
    ink.restore();
}

}  // namespace zt::cosmetics
