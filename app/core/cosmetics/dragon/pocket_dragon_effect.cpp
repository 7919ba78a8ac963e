/*
 * Paints an animated dragon around an avatar in two passes, one behind it and one in front. A time
 * goes through a pacer shared by all effects to a whole frame of the loop and from there to a
 * moment of the sheet, which decides the pass, the place and the shadow. The sprite comes from the
 * resolution class that suits the canvas, or from another class while that page is not decoded.
 * The smoke ring follows the unpaced time. Until a sheet is published both passes draw nothing and
 * the keep-clear region is empty.
 */
#include "core/cosmetics/dragon/pocket_dragon_effect.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/dragon/dragon_sprites.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using dragon::Moment;
using dragon::Sheet;

namespace {

// 1146 / 60 is 19.1 s. This must agree with kLoop, because loopTime wraps by one and frameAt by
// the other.
constexpr int kFrames = 1146;  // sixtieths in one loop
constexpr double kTheta0 = -M_PI / 2 + 0.08;

// fmod keeps the sign of t, so a negative time is moved up by one loop: -1 s becomes 18.1 s.
double loopTime(double t) {
    double m = std::fmod(t, PocketDragonEffect::kLoop);
    return m < 0 ? m + PocketDragonEffect::kLoop : m;
}

double pathScale(double r) {
    return std::max(r / 1.6, PocketDragonEffect::unitFor(r));
}

// Defined on the unit circle, so one shader serves avatars of all sizes; paintShadow scales the
// canvas to fit.
const std::shared_ptr<const canvas::Shader>& shadowShader() {
    static const auto s =
        canvas::Shader::radial(QPointF(0, 0), 1, {0x4D000000, 0x21000000, 0x00000000}, {0, 0.55, 1});
    return s;
}

struct Rooms {
    int serial = -1;  // of the sheet the regions were made from
    std::map<double, std::shared_ptr<HeadRoom>> byRadius;
};

Rooms& rooms() {
    static Rooms r;
    return r;
}

}  // namespace

// Rounds a time to a frame from 0 to 1145 without skips or repeats from uneven calls. The phase is
// where calls fall within a step; removing it and adding half a step leaves the most room for
// jitter both ways. With step 1, m = 300.246 and phase 0.246, the floor of 300.5 gives frame 300.
int dragon::Pacer::frameAt(double t) {
    const double m = loopTime(t) * 60;
    if (lastTick && *lastTick != m) {
        const double dv = m - *lastTick;
        double step = tickStep;
        if (dv > 0.3 && dv < 0.7) {
            step = 0.5;
        } else if (dv >= 0.7 && dv < 3.5) {
            step = 1;
        }
        if (step != tickStep) {
            tickStep = step;
            // The phase is a fraction of the old step and means nothing in the new one. Clearing
            // it makes the code below adopt this call's phase at once.
            tickPhase.reset();
        }
    }
    lastTick = m;
    const double f = frac(m / tickStep);
    // The shortest signed distance around the circle: f = 0.05 and phase 0.95 give 0.1, not -0.9.
    // Without a phase, 1 exceeds the limit and forces a jump.
    const double d = tickPhase ? std::fmod(f - *tickPhase + 1.5, 1.0) - 0.5 : 1;
    if (std::abs(d) > 0.35) {
        tickPhase = f;
    } else {
        tickPhase = *tickPhase + 0.05 * d;
    }
    const long long frame = (long long)std::floor(m - *tickPhase * tickStep + tickStep / 2);
    // Near the loop's start the phase can push the frame to -1, which becomes 1145.
    return int(((frame % kFrames) + kFrames) % kFrames);
}

dragon::Pacer& PocketDragonEffect::pacer() {
    static dragon::Pacer p;
    return p;
}

// The small addition keeps a moment that starts exactly on this frame from being missed through
// rounding.
int PocketDragonEffect::indexAt(const Sheet& sheet, double t) {
    return sheet.momentAt(pacer().frameAt(t) / 60.0 + 0.0001);
}

PocketDragonEffect::PocketDragonEffect() {
    spritePaint_.antiAlias = true;
    spritePaint_.filterQuality = canvas::FilterQuality::Medium;
    shadowPaint_ = fillPaint();
    shadowPaint_.shader = shadowShader();
    ringPaint_ = strokePaint();
    DragonSprites::load();
}

QPointF PocketDragonEffect::anchorOf(QPointF centre, double r) {
    return polar(centre, kTheta0, 0.985 * r);
}

// Settle blends linearly from the flight path (0) to the seat on the head (1).
QPointF PocketDragonEffect::placeOf(const Moment& m, QPointF centre, double r) {
    const QPointF flight = centre + m.flight * pathScale(r);
    const QPointF seat = anchorOf(centre, r) + m.seat * unitFor(r);
    return flight + (seat - flight) * m.settle;
}

// Builds the outline from two chains over the sorted points, one in each direction. Each chain
// drops its last point, because the other begins with it.
std::vector<QPointF> PocketDragonEffect::hull(std::vector<QPointF> points) {
    if (points.size() < 3) {
        return points;
    }
    std::sort(points.begin(), points.end(),
              [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    auto chain = [](auto begin, auto end) {
        std::vector<QPointF> c;
        for (auto it = begin; it != end; ++it) {
            const QPointF p = *it;
            while (c.size() >= 2) {
                const QPointF a = c[c.size() - 2];
                const QPointF b = c.back();
                // Only a strict turn keeps b, so points on a straight edge are dropped, as are
                // duplicates.
                if ((b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x()) > 0) {
                    break;
                }
                c.pop_back();
            }
            c.push_back(p);
        }
        c.pop_back();
        return c;
    };
    std::vector<QPointF> out = chain(points.begin(), points.end());
    const std::vector<QPointF> upper = chain(points.rbegin(), points.rend());
    out.insert(out.end(), upper.begin(), upper.end());
    return out;
}

std::shared_ptr<HeadRoom> PocketDragonEffect::headRoom(double r) {
    const Sheet* sheet = DragonSprites::sheet();
    if (!sheet) {
        // Not cached, so the real region is built as soon as a sheet is there.
        return std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{}, r);
    }
    Rooms& cache = rooms();
    if (cache.serial != DragonSprites::serial()) {
        cache.serial = DragonSprites::serial();
        cache.byRadius.clear();
    }
    auto it = cache.byRadius.find(r);
    if (it != cache.byRadius.end()) {
        return it->second;
    }
    // Bounds the cache when the radius keeps changing. Rooms already handed out live on through
    // their shared pointers.
    if (cache.byRadius.size() > 32) {
        cache.byRadius.clear();
    }
    const double u = unitFor(r);
    std::vector<QPointF> points;
    for (const auto& [index, outline] : sheet->hulls) {
        const QPointF q = placeOf(sheet->moments[size_t(index)], QPointF(0, 0), r);
        for (QPointF p : outline) {
            points.push_back(q + p * u);
        }
    }
    std::vector<HeadRoom::Polygon> polygons;
    if (!points.empty()) {
        polygons.push_back(hull(std::move(points)));
    }
    auto room = std::make_shared<HeadRoom>(polygons, r);
    cache.byRadius.emplace(r, room);
    return room;
}

void PocketDragonEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const Sheet* sheet = DragonSprites::sheet();
    if (!sheet) {
        return;
    }
    const int index = indexAt(*sheet, t);
    if (!sheet->moments[size_t(index)].inFront) {
        paintDragon(canvas, *sheet, index, centre, r);
    }
}

void PocketDragonEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const Sheet* sheet = DragonSprites::sheet();
    if (!sheet) {
        return;
    }
    const int index = indexAt(*sheet, t);
    const Moment& m = sheet->moments[size_t(index)];
    // The shadow goes down before the dragon so that the sprite covers it.
    if (m.shadow > 0.01) {
        paintShadow(canvas, centre, r, m.shadow);
    }
    if (m.inFront) {
        paintDragon(canvas, *sheet, index, centre, r);
    }
    paintRing(canvas, *sheet, centre, r, t);
}

void PocketDragonEffect::paintDragon(canvas::Canvas& canvas, const Sheet& sheet, int index, QPointF centre,
                                     double r) {
    const double u = unitFor(r);
    const double scale = PictureImages::ratioOf(canvas);
    const dragon::Class* chosen = &sheet.classes.back();
    for (const dragon::Class& c : sheet.classes) {
        // Takes the smallest class that is at most 5% short of the pixels needed; if none is, the
        // largest stays chosen.
        if (c.ppu >= 0.95 * scale * u) {
            chosen = &c;
            break;
        }
    }
    const dragon::Frame* frame = &chosen->frames[size_t(index)];
    DragonSprites::request(*chosen, frame->page);
    // Looks 0.8 s ahead, wrapping at the loop's end, so that the next page is decoded before its
    // moment comes.
    const int ahead = sheet.momentAt(loopTime(sheet.times[size_t(index)] + 0.8) + 0.0001);
    const int aheadPage = chosen->frames[size_t(ahead)].page;
    if (aheadPage != frame->page) {
        DragonSprites::request(*chosen, aheadPage);
    }
    QImage image = DragonSprites::page(chosen->pages[frame->page]);
    if (image.isNull()) {
        for (const dragon::Class& c : sheet.classes) {
            const dragon::Frame& f = c.frames[size_t(index)];
            image = DragonSprites::page(c.pages[f.page]);
            if (!image.isNull()) {
                // Class and frame must change together, since the rectangle, pivot and ppu belong
                // to that class's page.
                chosen = &c;
                frame = &f;
                break;
            }
        }
        if (image.isNull()) {
            return;
        }
    }
    const double k = u / chosen->ppu;
    const QPointF p = placeOf(sheet.moments[size_t(index)], centre, r);
    const QRectF target(p - frame->pivot * k, frame->source.size() * k);
    canvas.drawImageRect(image, frame->source, target, spritePaint_);
}

void PocketDragonEffect::paintShadow(canvas::Canvas& canvas, QPointF centre, double r, double opacity) {
    const double u = unitFor(r);
    shadowPaint_.color = canvas::Color(0xFFFFFFFF).withOpacity(opacity);
    const QPointF at = anchorOf(centre, r) - 0.01 * u * QPointF(std::cos(kTheta0), std::sin(kTheta0));
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(kTheta0 + M_PI / 2);
    canvas.translate(-0.04 * u, 0);
    // Turns the unit circle into a flat ellipse along the head, with half axes of 0.36 and 0.065
    // units.
    canvas.scale(0.36 * u, 0.065 * u);
    canvas.drawCircle(QPointF(0, 0), 1, shadowPaint_);
    canvas.restore();
}

std::optional<PocketDragonEffect::Ring> PocketDragonEffect::ringAt(const Sheet& sheet, QPointF centre,
                                                                   double r, double t) {
    const double a = loopTime(t) - sheet.ringAt;
    // A ring without a life is never shown (and never divides by zero).
    if (!(sheet.ringLife > 0) || a < 0 || a > sheet.ringLife) {
        return std::nullopt;
    }
    const double u = unitFor(r);
    const double e = a / sheet.ringLife;
    const double g = 1 - std::pow(1 - e, 3);
    // Uses the moment at which the ring was blown, so the ring keeps its own course while the
    // dragon moves on.
    const Moment& m = sheet.moments[size_t(sheet.momentAt(sheet.ringAt + 0.0001))];
    QPointF p = placeOf(m, centre, r) + m.mouth * u;
    const double length = std::hypot(m.breath.x(), m.breath.y());
    const QPointF d = length < 0.000001 ? QPointF(1, 0) : m.breath / length;
    p += d * ((0.4 * g + 0.03) * u);
    p += QPointF(0, -0.18 * u * e * e);
    // Fades in over the first 0.18 s and reaches 0 at the end of its life.
    const double fade = std::min(a / 0.18, 1.0) * std::pow(1 - e, 1.1);
    if (fade < 0.01) {
        return std::nullopt;
    }
    const double b = r >= 30 ? 1 : 1.3;
    Ring ring;
    ring.at = p;
    ring.radius = (0.13 * g + 0.04) * u * b;
    ring.width = u * (0.075 - 0.04 * g) * b;
    ring.blur = 0.45 * ring.radius * e * e;
    ring.fade = fade;
    // Zero for a ring moving up and a quarter turn for one moving right, so the oval's short axis
    // lies along its course.
    ring.turn = std::atan2(d.x(), -d.y());
    return ring;
}

void PocketDragonEffect::paintRing(canvas::Canvas& canvas, const Sheet& sheet, QPointF centre, double r,
                                   double t) {
    const auto ring = ringAt(sheet, centre, r, t);
    if (!ring) {
        return;
    }
    // The division is sound here because ringAt returns a ring only for a life above 0.
    const double e = (loopTime(t) - sheet.ringAt) / sheet.ringLife;
    canvas.save();
    canvas.translate(ring->at.x(), ring->at.y());
    canvas.rotate(ring->turn);
    const QRectF oval(-ring->radius, -0.78 * ring->radius, 2 * ring->radius, 1.56 * ring->radius);
    const struct {
        double width, alpha, b0, b1;
        canvas::Color colour;
    } strokes[] = {{1.15, 0.68 * std::pow(ring->fade, 1.5), 0.45, 1.3, 0xFFAAB6BF},
                   {0.6, 0.9 * std::pow(ring->fade, 0.5), 0.3, 1.0, 0xFFF0F3F5}};
    // The wide dark stroke goes first and the narrow light one on top. At fade 0.25 their
    // opacities are 0.085 and 0.45, so the light one lasts longer.
    for (const auto& s : strokes) {
        ringPaint_.strokeWidth = s.width * ring->width;
        ringPaint_.color = s.colour.withOpacity(s.alpha);
        ringPaint_.maskFilter = glow(std::max(0.35, (s.b0 + s.b1 * e) * ring->width + ring->blur));
        canvas.drawOval(oval, ringPaint_);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
