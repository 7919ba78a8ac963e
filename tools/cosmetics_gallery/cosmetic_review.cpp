/*
 * Gathers the avatar arts from two registries, paints one round a placeholder avatar, and supplies
 * test drawings for the drawing kit. The placeholder is costly next to what it shows, so its
 * pixels are kept per thread and radius and redrawn directly only when the kept layer can't be
 * used. A probe border exercises the kit through the ordinary border interface, and a set of small
 * scenes exercises its parts one at a time. The scenes take positions and sizes from hashes of an
 * index, so that each run draws the same picture.
 */
#include "tools/cosmetics_gallery/cosmetic_review.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/soft_disc.h"
#include "core/cosmetics/soft_line.h"
#include "core/cosmetics/soft_ring.h"
#include "core/cosmetics/sparkle_batch.h"
#include "core/cosmetics/streak.h"

namespace zt::cosmetics::review {

using canvas::Canvas;
using canvas::Color;
using canvas::Paint;

// Borders come first, then avatar effects, each in its registry's order. Entries without a maker
// are skipped, so `make` can be called on every result. The registry name is what the border sheet
// filters by, so "border" must stay as it is spelled there.
std::vector<ReviewedArt> avatarArts() {
    std::vector<ReviewedArt> arts;
    for (const BorderEntry& entry : borderEntries()) {
        if (entry.make) {
            arts.push_back({QStringLiteral("border"), entry.id, entry.make});
        }
    }
    for (const AvatarEffectEntry& entry : avatarEffectEntries()) {
        if (entry.make) {
            arts.push_back({QStringLiteral("avatar"), entry.id, entry.make});
        }
    }
    return arts;
}

namespace {

// A border drawn only with the kit: a soft back glow, a shaded ring, a glow batch, a soft arc and
// sparkles that move with t.
class KitProbe final : public Border {
public:
    // The moment used for still pictures: by then the ring has turned by 2π * 0.7 / 14, or 18°,
    // and the arc by 70°.
    double stillTime() const override { return 0.7; }

private:
    // Stroke widths are shares of the ring width, so the probe keeps its proportions at every
    // radius.
    void build(const RingMetrics& m) override {
        glow_ = strokePaint(1.6 * m.width);
        glow_.color = 0x805CC8FF;
        ring_ = strokePaint(m.width);
        // The sweep starts and ends on the same colour, which hides the seam where it closes. It
        // is centred on the origin, so whoever paints with it must first move the origin to the
        // avatar's centre.
        ring_.shader = canvas::Shader::sweep(QPointF(), {0xFFD6F4FF, 0xFF4F9ADB, 0xFFEFFBFF, 0xFFD6F4FF});
        arc_ = strokePaint(0.6 * m.width);
        arc_.color = 0xE6FFFFFF;
        // Added to what lies below, the arc brightens the ring and doesn't cover it.
        arc_.blendMode = canvas::BlendMode::Plus;
    }
    void back(canvas::Canvas& c, QPointF centre, double) override {
        SoftRing::glowOf(c, centre, glow_, m().ring(), 1.1 * m().width + 1.2);
    }
    void front(canvas::Canvas& c, QPointF centre, double t) override {
        c.save();
        // Moves the origin to the shader's centre, so that the rotation turns the colours in
        // place; one turn takes 14 s.
        c.translate(centre.x(), centre.y());
        c.rotate(2 * M_PI * t / 14);
        SoftRing::shadedGlowOf(c, ring_, m().ring(), 0.4);
        c.restore();
        // Painted after the restore, in the outer coordinates: it goes round in 3.6 s whatever the
        // ring's own turn.
        Border::softArc(c, centre, arc_, m().ring(), 2 * M_PI * t / 3.6, 0.56, 0.45 * m().width + 0.4);
    }
    // Glows are painted before sparkles, so the sparkles lie on top. Each batch is flushed before
    // the method ends; glows need a begin with the canvas, while sparkles get it at the flush.
    void ornaments(canvas::Canvas& c, QPointF centre, double t) override {
        glows_.begin(c, lightPaint());
        for (int i = 0; i < 12; ++i) {
            // One glow for each twelfth of the ring, shifted by a hash of its index to break the
            // regular spacing. The hash doesn't depend on t, so the only change over time is the
            // drift of 0.2 radians a second, a full turn in about 31 s.
            const double a = 2 * M_PI * (i + hash01(i, 5)) / 12 + 0.2 * t;
            glows_.add(polar(centre, a, m().ring() + 0.6 * m().width), 0.8 * m().width, noise1(i, t), 0.7);
        }
        glows_.flush();
        for (int i = 0; i < 7; ++i) {
            const double a = hashRange(i, 9, 0, 2 * M_PI);
            // The phase is offset by i / 7, so the seven sparkles swell one after another and not
            // together.
            sparkles_.add(polar(centre, a, m().ring()), 0.4 * t,
                          m().width * (0.6 + 0.6 * bump(frac(t + i / 7.0))), 0xFFFFFFFF, 0.5);
        }
        sparkles_.flush(c);
    }

    canvas::Paint glow_;
    canvas::Paint ring_;
    canvas::Paint arc_;
    // Must stay declared before the batch, which is built from it: members are initialised in
    // order of declaration.
    GlowRamp ramp_{{0x00FFFFFF, 0xFFB4E6FF, 0xFFFFFFFF}};
    GlowBatch glows_{ramp_};
    SparkleBatch sparkles_;
};

}  // namespace

// Each call of `make` gives a new probe. It is handed out only here and doesn't appear in
// `avatarArts`.
ReviewedArt probeArt() {
    return {QStringLiteral("probe"), QStringLiteral("probe.kit"),
            [] { return std::make_shared<KitProbe>(); }};
}

namespace {

// Every length is a share of `radius`, so the picture scales as a whole. The gradient's centre
// lies up and to the left, which makes the disc look lit from there.
void drawPlaceholderAvatar(Canvas& canvas, QPointF centre, double radius) {
    Paint body = fillPaint();
    body.shader = canvas::Shader::radial(centre + QPointF(-0.3 * radius, -0.35 * radius), 1.4 * radius,
                                         {0xFFB9C3CF, 0xFF7D8896, 0xFF59626E}, {0, 0.6, 1});
    canvas.drawCircle(centre, radius, body);
    Paint face = fillPaint();
    face.color = 0xFFE9D7C8;
    canvas.drawCircle(centre + QPointF(0, -0.18 * radius), 0.36 * radius, face);
    canvas.save();
    // The shoulders are an oval reaching 1.4 radii below the centre, so without this clip they
    // would stick out under the disc.
    canvas.clipPath([&] {
        canvas::Path circle;
        circle.addCircle(centre, radius);
        return circle;
    }());
    canvas.drawOval(
        QRectF(centre.x() - 0.62 * radius, centre.y() + 0.3 * radius, 1.24 * radius, 1.1 * radius), face);
    canvas.restore();
}

// The avatar never changes, so its pixels are kept per radius (and per device place within the layer)
// and laid as one image; a thread keeps its own, as sheets and tests paint on workers too.
constexpr std::size_t kKeptRadii = 6;

// Returns the layer for this radius, making it if needed. In every branch the wanted entry ends up
// last, which the return relies on. Radii are matched exactly, so sizes that differ by a rounding
// error get separate layers.
PixelLayer& placeholderLayer(double radius) {
    thread_local std::vector<std::pair<double, std::unique_ptr<PixelLayer>>> kept;  // most recent last
    auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == radius; });
    if (it == kept.end()) {
        if (kept.size() == kKeptRadii) {
            // The front entry is the one unused for longest. With six radii kept, asking for a
            // seventh drops it.
            kept.erase(kept.begin());
        }
        auto layer = std::make_unique<PixelLayer>();
        // The disc's anti-aliased rim stays within a device pixel of the radius at any scale kept.
        layer->reset(radius + 2);
        // The layer sits behind a pointer, so its address holds while the vector grows or its
        // entries are moved about.
        kept.emplace_back(radius, std::move(layer));
    } else if (it != kept.end() - 1) {
        // Moves the found entry to the end and keeps the rest in order: a hit on b turns a, b, c,
        // d into a, c, d, b.
        std::rotate(it, it + 1, kept.end());
    }
    return *kept.back().second;
}

}  // namespace

// The kept picture is drawn round the origin and laid at `centre`, so one layer serves avatars
// anywhere on the canvas. If the layer reports that it drew nothing, the same drawing is made
// straight at `centre`.
void paintPlaceholderAvatar(Canvas& canvas, QPointF centre, double radius) {
    const bool laid = placeholderLayer(radius).draw(
        canvas, centre, 1.0, [&](Canvas& c) { drawPlaceholderAvatar(c, QPointF(), radius); });
    if (!laid) {
        drawPlaceholderAvatar(canvas, centre, radius);
    }
}

// The order makes the layering: the back behind the avatar, then the front, then the ornaments on
// top. With `avatar` false the art is painted alone, over whatever the canvas holds.
void paintPasses(Canvas& canvas, AvatarArt& art, QPointF centre, double radius, double t, bool avatar) {
    art.paintBack(canvas, centre, radius, t);
    if (avatar) {
        paintPlaceholderAvatar(canvas, centre, radius);
    }
    art.paintFront(canvas, centre, radius, t);
    art.paintOrnaments(canvas, centre, radius, t);
}

void drainSprites() {
    // The full name is needed, as a bare call here would call this function again.
    zt::cosmetics::testing::drainSprites();
}

namespace {

// A disc of radius 78 round this point, as in the glow batch scene, spans y from 14 to 170.
const QPointF kMid(100, 92);

// The top row steps one argument from 0 to 1 by 0.2 with the rest held, so neighbours show its
// effect alone. The lower row raises size and two further values together: the size goes from 4 to
// 16.
void glowRampScene(Canvas& c) {
    static const GlowRamp ramp({0x00701000, 0xFFA82A08, 0xFFFF6414, 0xFFFFAE48, 0xFFFFE6B0, 0xFFFFFBF2});
    Paint paint = lightPaint();
    for (int i = 0; i < 6; ++i) {
        ramp.draw(c, paint, QPointF(20 + 32 * i, 40), 14, i / 5.0, 1);
    }
    ramp.draw(c, paint, QPointF(60, 110), 16, 0.8, 0.9, 0, 3);
    ramp.draw(c, paint, QPointF(150, 110), 16, 0.6, 0.9, M_PI / 3, 2.2);
    static const GlowRamp blue({0x0030C8D8, 0xFF6AA8FF, 0xFFE6FDFF}, 0.42);
    for (int i = 0; i < 5; ++i) {
        blue.draw(c, paint, QPointF(30 + 36 * i, 160), 4 + 3 * i, 0.3 + 0.17 * i, 0.5 + 0.1 * i);
    }
}

void glowBatchScene(Canvas& c) {
    static const GlowRamp ramp({0x00200A50, 0xFF3A1A9E, 0xFF6A3CFF, 0xFF3FA8FF, 0xFF7FE8FF, 0xFFE6FDFF}, 0.2);
    static GlowBatch batch(ramp);
    batch.begin(c, lightPaint());
    for (int i = 0; i < 400; ++i) {
        const double a = hashRange(i, 11, 0, 2 * M_PI);
        // The square root spreads the glows evenly over the disc's area. Half the radius encloses
        // a quarter of the area, and a hash of 0.25 gives d = 39, just that half; without the root
        // they would crowd at the middle.
        const double d = 78 * std::sqrt(hash01(i, 12));
        // Dividing by 80, while d reaches 78 at most, keeps this value above zero at the rim (1 -
        // 78 / 80 = 0.025).
        batch.add(polar(kMid, a, d), hashRange(i, 13, 2, 9), 1 - d / 80, hashRange(i, 14, 0.3, 0.9), a,
                  hashRange(i, 15, 1, 2.5));
    }
    batch.flush();
}

// Three groups share one batch and one flush. The first row varies only the size, from 1.5 to
// 14.7; the second varies the turn and the last argument at a fixed size.
void sparkleScene(Canvas& c) {
    static SparkleBatch batch;
    for (int i = 0; i < 7; ++i) {
        batch.add(QPointF(18 + 27 * i, 36), 0, 1.5 + 2.2 * i, 0xFFFFFFFF, 0.5);
    }
    for (int i = 0; i < 5; ++i) {
        batch.add(QPointF(25 + 38 * i, 96), 0.25 * i, 14, Color(0xFF9EE7FF), 0.5 + 1.1 * i);
    }
    for (int i = 0; i < 60; ++i) {
        // Each property uses its own seed, 21 to 25, so that place, turn, size and opacity don't
        // vary in step.
        batch.add(QPointF(hashRange(i, 21, 8, 192), hashRange(i, 22, 130, 178)), hashRange(i, 23, 0, 1.5),
                  hashRange(i, 24, 1.5, 6), Color(0xFFFFF4C7).withOpacity(hashRange(i, 25, 0.4, 1)), 0.5);
    }
    batch.flush(c);
}

// The row shows set sizes from 3 to 13; the scattered glints below take their place, size and
// remaining values from hashes with separate seeds.
void prismScene(Canvas& c) {
    static PrismGlints glints;
    for (int i = 0; i < 5; ++i) {
        glints.add(c, QPointF(24 + 38 * i, 50), 3 + 2.5 * i, 1, 0.2 * i);
    }
    for (int i = 0; i < 12; ++i) {
        glints.add(c, QPointF(hashRange(i, 31, 15, 185), hashRange(i, 32, 100, 170)), hashRange(i, 33, 3, 10),
                   hashRange(i, 34, 0.3, 1), hashRange(i, 35, 0, 1));
    }
    glints.flush(c);
}

void softDiscScene(Canvas& c) {
    Paint paint = fillPaint();
    for (int i = 0; i < 5; ++i) {
        // The softness grows from 0 to 10 at a fixed radius of 10, so the row goes from a hard
        // edge to a blur as wide as the radius.
        SoftDisc::draw(c, paint, QPointF(22 + 38 * i, 40), 0xFFE0447A, 10, 2.5 * i);
    }
    for (int i = 0; i < 4; ++i) {
        SoftDisc::draw(c, paint, QPointF(32 + 45 * i, 110), Color(0xFF3A7BD5).withOpacity(0.35 + 0.2 * i), 12,
                       3 + 2 * i, 0.6 + 0.25 * i);
    }
    SoftDisc::draw(c, paint, QPointF(100, 165), 0xC0FFC93C, 14, 0);
}

void softDiscBatchScene(Canvas& c) {
    static SoftDiscBatch batch;
    const Paint paint = fillPaint();
    // The batch may refuse to begin; the scene is then left empty, as nothing may be added without
    // a begin.
    if (!batch.begin(c, paint)) {
        return;
    }
    for (int i = 0; i < 70; ++i) {
        // Angles from π to 2π lie above the centre, since y grows downwards, so the discs pile up
        // into a cloud with a flat base.
        const double a = hashRange(i, 41, M_PI, 2 * M_PI);
        const double d = hashRange(i, 42, 30, 70);
        batch.add(polar(QPointF(100, 130), a, d), hashRange(i, 43, 8, 18), hashRange(i, 44, 1, 12), 0,
                  [](double, double y) {
                      // Colour follows height over the whole cloud, not within each disc: white at
                      // y = 50 and above, half way at 95, grey from 140 down. The clamp keeps the
                      // blend within its two colours.
                      const double f = std::clamp((y - 50) / 90, 0.0, 1.0);
                      return packed(Color::lerp(0xF0FFFFFF, 0xE07A8CA8, f));
                  });
    }
    batch.flush();
    // The batch is begun again with another grid setting, which is possible only once the first
    // group has been flushed.
    batch.begin(c, paint, 2);
    for (int i = 0; i < 8; ++i) {
        batch.add(QPointF(20 + 23 * i, 170), 7, 0.5 * i, packed(0xFF2E6BFF));
    }
    batch.flush();
}

// One line object draws three shapes in turn: an open wave with caps, a closed star softened on
// the inside only, and a closed circle whose opacity and colour vary along it.
void softLineScene(Canvas& c) {
    static SoftLine line;
    Paint paint = fillPaint();
    std::vector<QPointF> wave;
    for (int i = 0; i < 60; ++i) {
        wave.emplace_back(12 + i * 3, 40 + 16 * std::sin(i * 0.22));
    }
    SoftLine::Options capped;
    capped.capped = true;
    // i / 59 runs from exactly 0 at the first of the 60 points to 1 at the last, so the width's
    // profile spans the whole wave.
    line.draw(
        c, paint, wave, int(wave.size()), 0xFFFF2BD6, [](int i) { return 0.8 + 3.2 * bump(i / 59.0); }, 1.2,
        capped);
    std::vector<QPointF> star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36° apart, starting at the top and alternating between radius 42 and 18,
        // make a five-pointed star.
        star.push_back(polar(QPointF(55, 130), -M_PI / 2 + i * M_PI / 5, i % 2 ? 18 : 42));
    }
    SoftLine::Options inside;
    inside.closed = true;
    inside.insideOnly = true;
    line.draw(
        c, paint, star, int(star.size()), 0xFF21F3FF, [](int) { return 2.0; }, 2.0, inside);
    std::vector<QPointF> circle;
    for (int i = 0; i < 48; ++i) {
        // The first point isn't repeated at the end; the closed option joins point 47 back to
        // point 0. The opacity divides by 48 for the same reason, so that its cycle meets at the
        // join.
        circle.push_back(polar(QPointF(150, 130), 2 * M_PI * i / 48, 34));
    }
    SoftLine::Options closed;
    closed.closed = true;
    closed.alpha = [](int i) { return 0.25 + 0.75 * bump(i / 48.0); };
    // Splits the circle at x = 150, its own centre: amber on the left, blue on the right.
    closed.colorAt = [](double x, double) { return packed(x < 150 ? 0xFFFFB449 : 0xFF6AA8FF); };
    line.draw(
        c, paint, circle, int(circle.size()), 0xFFFFFFFF, [](int) { return 2.5; }, 1.5, closed);
}

void softRingScene(Canvas& c) {
    SoftRing::draw(c, QPointF(52, 52), 0xFFFFB449, 36, 5, 2);  // quarter image
    SoftRing::draw(c, QPointF(148, 52), 0xB0FF5C93, 30, 10, 6, canvas::BlendMode::Plus);
    Paint sweep = strokePaint(6);
    sweep.shader =
        canvas::Shader::sweep(QPointF(), {0xFF7A5A12, 0xFFF7E08A, 0xFFB8862B, 0xFFFFF4C7, 0xFF7A5A12});
    c.save();
    // The sweep is centred on the origin, so the ring is drawn there and the canvas is moved
    // instead.
    c.translate(60, 145);
    SoftRing::shadedGlowOf(c, sweep, 34, 1.5);
    c.restore();
    Paint glow = strokePaint(3);
    glow.color = 0x8030C8D8;
    SoftRing::glowOf(c, QPointF(150, 145), glow, 32, 3);
    SoftRing::glowOf(c, QPointF(150, 145), glow, 20, 0);
}

void arcScene(Canvas& c) {
    Paint neon = strokePaint(4);
    neon.color = 0xFFFF2BD6;
    neon.blendMode = canvas::BlendMode::Plus;
    const RingMetrics m(40);
    for (int i = 0; i < 3; ++i) {
        // Steps of 2.1 radians are close to a third of a turn (2.094), so three arcs of 1.2 go
        // round with a gap of about 0.9 between them. The softness rises from 0.6 to 2.6.
        Border::softArc(c, QPointF(100, 70), neon, m.ring(), -M_PI / 2 + i * 2.1, 1.2, 0.6 + i);
    }
    Paint ring = strokePaint(m.width);
    ring.shader =
        canvas::Shader::sweep(QPointF(), {0xFF0C4E6A, 0xFF1A8FA0, 0xFF0B4A66, 0xFF15808F, 0xFF0C4E6A});
    // Lies 8 units inside the arcs' radius, so ring and arcs can be told apart.
    Border::spunRing(c, QPointF(100, 70), ring, m.ring() - 8, 0.6);
    Paint ticks = strokePaint(1.5);
    ticks.color = 0xFF6AA8FF;
    Border::softArc(c, QPointF(100, 165), ticks, 30, M_PI, M_PI, 0.8);
}

void streakScene(Canvas& c) {
    static Streak streak(8);
    Paint paint = fillPaint();
    for (int s = 0; s < 6; ++s) {
        std::array<QPointF, 8> points;
        const QPointF head(30 + 28 * s, 40 + 22 * (s % 3));
        for (int j = 0; j < 8; ++j) {
            // The points trail back from the head by 6 units each and bend by the square of j, up
            // or down by turns; at j = 7 the bend is about 17 units.
            points[size_t(j)] = head + QPointF(-6 * j, -4 * j + 0.35 * j * j * (s % 2 ? 1 : -1));
        }
        // The path is used only when the build succeeds, and it has to be drawn before the next
        // build reuses the same object.
        if (streak.build(points, 8, 3 + s * 0.8, 0.8, 0.6 + 0.3 * s)) {
            // Runs from the first to the last point and ends fully transparent, so the streak
            // fades out at its tail.
            paint.shader = canvas::Shader::linear(points[0], points[7], {0xFFFFFBF2, 0xFFFFAE48, 0x00FF6414});
            c.drawPath(streak.path(), paint);
        }
    }
    std::array<QPointF, 6> rain;
    for (int j = 0; j < 6; ++j) {
        rain[size_t(j)] = QPointF(40 + 2 * j, 150 - 5 * j);
    }
    // Drops the last streak's gradient, so that the drops are painted in the plain colour set
    // next.
    paint.shader.reset();
    paint.color = 0xC0B8DCFF;
    for (int k = 0; k < 8; ++k) {
        std::array<QPointF, 6> drop = rain;
        for (auto& p : drop) {
            // Each drop is a copy of the first, moved 16 units along and 0, 10 or 20 down in
            // rotation.
            p += QPointF(16 * k, (k % 3) * 10);
        }
        if (streak.build(drop, 6, 2.2, 1, 1)) {
            c.drawPath(streak.path(), paint);
        }
    }
}

void unitShapesScene(Canvas& c) {
    Paint paint = fillPaint();
    paint.color = 0xFFFFD166;
    drawUnit(c, unitSparkle(), paint, QPointF(40, 45), 0, 26);
    paint.color = 0xFF4F9A4A;
    drawUnit(c, unitLeaf(), paint, QPointF(110, 70), 0.3, 22, 40);
    paint.color = 0xFFFF9EC4;
    for (int i = 0; i < 5; ++i) {
        // Five petals share one anchor point and turn by 72° each, making a flower.
        drawUnit(c, unitPetal(), paint, QPointF(160, 60), i * 2 * M_PI / 5, 14, 26);
    }
    paint.color = 0xFFE0447A;
    drawUnit(c, unitHeart(), paint, QPointF(50, 140), 0, 28);
    // The width is in the shape's own units and grows with it: 0.06 at a size of 28 is about 1.7
    // units on the canvas.
    Paint outline = strokePaint(0.06);
    outline.color = 0xFF7A3E4E;
    // The negative height turns the heart upside down.
    drawUnit(c, unitHeart(), outline, QPointF(140, 140), 0.4, 28, -28);
}

void headRoomScene(Canvas& c) {
    const double r = 40;
    const QPointF centre(100, 110);
    // The hat's outline is given relative to the avatar's centre. The polygon drawn below repeats
    // the same corners with the centre added, and the two must be changed together, or the dots
    // would avoid a hat that isn't where it is drawn.
    static HeadRoom room({{{-22, -36}, {22, -36}, {30, -70}, {-30, -70}}}, r);
    const RingMetrics m(r);
    Paint avatar = fillPaint();
    avatar.color = 0xFF9AA4B0;
    c.drawCircle(centre, r, avatar);
    Paint ring = strokePaint(m.width);
    ring.color = 0xFFB8862B;
    c.drawCircle(centre, m.ring(), ring);
    Paint hat = fillPaint();
    hat.color = 0xCC3A3A48;
    canvas::Path outline;
    outline.addPolygon(std::vector<QPointF>{centre + QPointF(-22, -36), centre + QPointF(22, -36),
                                            centre + QPointF(30, -70), centre + QPointF(-30, -70)},
                       true);
    c.drawPath(outline, hat);
    // Asks for ten places on the ring for dots of radius 3, arranged from the top; the angles
    // returned are used as they are.
    const auto angles = room.spreadClear(10, -M_PI / 2, m.ring(), 3);
    Paint dot = fillPaint();
    dot.color = 0xFFE0447A;
    for (double a : angles) {
        c.drawCircle(polar(centre, a, m.ring()), 3, dot);
    }
    // Here one dot of radius 6 is wanted at the very top, which the hat covers. The result is an
    // offset, so it is added to the wanted angle.
    const double turn = room.clearTurn({{-M_PI / 2, m.ring(), 6}});
    dot.color = 0xFF2E6BFF;
    c.drawCircle(polar(centre, -M_PI / 2 + turn, m.ring()), 6, dot);
}

}  // namespace

// Only lists the scenes; nothing is drawn until a function is called. Several keep their ramps and
// batches in function statics, made on the first call and reused afterwards, so one scene must not
// be drawn on two threads at once.
std::vector<KitScene> kitScenes() {
    return {
        {QStringLiteral("GlowRamp.draw"), true, glowRampScene},
        {QStringLiteral("GlowBatch (400)"), true, glowBatchScene},
        {QStringLiteral("SparkleBatch"), true, sparkleScene},
        {QStringLiteral("PrismGlints"), true, prismScene},
        {QStringLiteral("SoftDisc.draw"), false, softDiscScene},
        {QStringLiteral("SoftDiscBatch (grid 4, 2)"), true, softDiscBatchScene},
        {QStringLiteral("SoftLine"), true, softLineScene},
        {QStringLiteral("SoftRing"), true, softRingScene},
        {QStringLiteral("softArc / spunRing"), true, arcScene},
        {QStringLiteral("Streak"), true, streakScene},
        {QStringLiteral("unit shapes"), false, unitShapesScene},
        {QStringLiteral("HeadRoom spread / turn"), false, headRoomScene},
    };
}

}  // namespace zt::cosmetics::review
