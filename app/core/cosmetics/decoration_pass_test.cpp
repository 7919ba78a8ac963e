// The decoration pass and its caches: which art paints in which order under which clip for every
// mix of border, effect and headwear in both passes; the two knock-out layers and their ovals; the
// border's lent head room (set while the pass runs, null after it and after a throw, never asked of
// a lone effect or of one without head room); the pixels of a ring knocked out under a triangle hat;
// the knockout drawn on device pixels against the two layers it stands for; the pair cache's keys and
// recency; the still cache's images per key, place and scale, what a sprite's arrival drops and its
// budget; the outside paths; a back drawn for one side of the rim against the whole back under its clip.

#include "core/cosmetics/decoration_pass.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;
using canvas::Paint;

constexpr double kR = 24;
const QPointF kCentre(100, 100);

// A painter that marks each of its operations with a tagged rectangle, remembers the head room it
// held while painting and counts the head-room questions.
class TagArt : public AvatarArt {
public:
    TagArt(quint32 tag, bool headwear = false, bool overridesRoom = false)
        : tag_(tag), headwear_(headwear), overridesRoom_(overridesRoom || headwear) {}

    bool hasHeadRoom() const override { return headwear_; }
    std::shared_ptr<HeadRoom> headRoom(double radius) override {
        ++roomAsked;
        if (!overridesRoom_) {
            return nullptr;
        }
        if (!room_) {
            room_ = std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{}, radius);
            room_->crossings = spans;
        }
        return room_;
    }
    void paintBack(canvas::Canvas& c, QPointF centre, double, double t) override { mark(c, centre, 1, t); }
    void paintFront(canvas::Canvas& c, QPointF centre, double, double t) override {
        mark(c, centre, 2, t);
        if (throwInFront) {
            throw std::runtime_error("broken painter");
        }
    }
    void paintOrnaments(canvas::Canvas& c, QPointF centre, double, double t) override {
        mark(c, centre, 3, t);
    }

    std::vector<std::pair<double, double>> spans{{-2.0, -1.6}, {-1.2, -0.9}};
    int roomAsked = 0;
    bool throwInFront = false;
    std::vector<const HeadRoom*> roomsSeen;
    std::vector<double> times;

private:
    void mark(canvas::Canvas& c, QPointF centre, quint32 operation, double t) {
        roomsSeen.push_back(room.get());
        times.push_back(t);
        c.drawRect(QRectF(centre, QSizeF(1, 1)), Paint::fill(0xFF000000u | (tag_ << 4) | operation));
    }

    quint32 tag_;
    bool headwear_;
    bool overridesRoom_;
    std::shared_ptr<HeadRoom> room_;
};

constexpr quint32 kBorderTag = 1;
constexpr quint32 kEffectTag = 2;

// The log as words: the arts' operations, saves, layers, clips (the disc or the outside of a circle
// of the radius named) and ovals.
QStringList trace(const CallLogCanvas& log) {
    static const char* ops[] = {"", "back", "front", "ornaments"};
    QStringList words;
    for (const CanvasCall& call : log.calls()) {
        if (call.name == QLatin1String("drawRect")) {
            const quint32 tag = (call.color.argb >> 4) & 0xF;
            words << QStringLiteral("%1.%2").arg(tag == kBorderTag ? "border" : "effect",
                                                 ops[call.color.argb & 0xF]);
        } else if (call.name == QLatin1String("saveLayer")) {
            words << (call.blendMode == canvas::BlendMode::DstOut ? QStringLiteral("layer-out")
                                                                  : QStringLiteral("layer"));
        } else if (call.name == QLatin1String("clipPath")) {
            const double half = call.bounds.width() / 2;
            if (std::abs(half - kR) < 1e-6) {
                words << QStringLiteral("clip-disc");
            } else {
                words << QStringLiteral("clip-outside-%1").arg((half - 64) / 4);
            }
        } else if (call.name == QLatin1String("drawOval")) {
            words << QStringLiteral("oval");
        } else {
            words << call.name;
        }
    }
    return words;
}

struct PassCase {
    const char* name;
    bool border;
    bool effect;
    bool headwear;
    bool front;
    QStringList expected;
};

TEST(DecorationPass, EachMixPaintsInItsOrderUnderItsClips) {
    const QStringList ovalPair = {"save", "oval", "restore", "save", "oval", "restore"};
    const PassCase cases[] = {
        {"border alone, back", true, false, false, false, {"border.back"}},
        {"border alone, front", true, false, false, true, {"border.front", "border.ornaments"}},
        {"effect alone, back", false, true, false, false, {"effect.back"}},
        {"effect alone, front", false, true, false, true, {"effect.front", "effect.ornaments"}},
        {"headwear alone, front", false, true, true, true, {"effect.front", "effect.ornaments"}},
        {"both, back",
         true,
         true,
         false,
         false,
         {"border.back", "save", "clip-disc", "effect.back", "restore"}},
        {"both with headwear, back",
         true,
         true,
         true,
         false,
         {"border.back", "save", "clip-disc", "effect.back", "restore"}},
        {"both, front",
         true,
         true,
         false,
         true,
         {"border.front", "border.ornaments", "save", "clip-outside-24", "effect.back", "restore",
          "effect.front"}},
        {"both with headwear, front", true, true, true, true,
         QStringList{"layer", "border.front", "layer-out", "clip-outside-23.5", "effect.back", "restore"} +
             ovalPair +
             QStringList{"restore", "border.ornaments", "save", "clip-outside-24", "effect.back", "restore",
                         "effect.front"}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagArt border(kBorderTag);
        TagArt effect(kEffectTag, c.headwear);
        CallLogCanvas log;
        paintDecorationPass(log, kCentre, c.border ? &border : nullptr, c.effect ? &effect : nullptr, c.front,
                            kR, 0.35, 1.6);
        EXPECT_EQ(trace(log), c.expected);
        EXPECT_EQ(log.saveCount(), 1);
        for (double t : border.times) {
            EXPECT_EQ(t, 0.35);  // each art at its own time
        }
        for (double t : effect.times) {
            EXPECT_EQ(t, 1.6);
        }
        const int layers = log.count(QStringLiteral("saveLayer"));
        EXPECT_EQ(layers, c.border && c.headwear && c.front ? 2 : 0);
        for (const CanvasCall& layer : log.named(QStringLiteral("saveLayer"))) {
            const double half = decorationHalf(kR);
            EXPECT_EQ(layer.bounds, QRectF(kCentre.x() - half, kCentre.y() - half, 2 * half, 2 * half));
        }
    }
    EXPECT_EQ(decorationHalf(kR), 1.75 * kR + 6);
}

TEST(DecorationPass, OneSoftOvalPerRimSpan) {
    TagArt border(kBorderTag);
    TagArt hat(kEffectTag, true);
    hat.spans = {{-2.0, -1.6}, {-1.2, -0.9}, {0.3, 0.3}};
    CallLogCanvas log;
    paintDecorationPass(log, kCentre, &border, &hat, true, kR, 0, 0);
    const auto ovals = log.named(QStringLiteral("drawOval"));
    ASSERT_EQ(ovals.size(), hat.spans.size());
    for (size_t i = 0; i < ovals.size(); ++i) {
        const auto [a0, a1] = hat.spans[i];
        const double h = (a1 - a0) * kR + 0.12 * kR;
        SCOPED_TRACE(i);
        EXPECT_NEAR(ovals[i].bounds.left(), 0.73 * kR, 1e-9);
        EXPECT_NEAR(ovals[i].bounds.width(), 0.34 * kR, 1e-9);
        EXPECT_NEAR(ovals[i].bounds.height(), h, 1e-9);
        EXPECT_NEAR(ovals[i].bounds.center().y(), 0, 1e-9);
        EXPECT_EQ(ovals[i].blendMode, canvas::BlendMode::DstOut);
        EXPECT_EQ(ovals[i].color.argb, 0xF2000000u);
        EXPECT_EQ(ovals[i].blurSigma, std::max(1.2, 0.06 * kR));
        // Turned to the middle of the span about the centre.
        const QPointF tip = ovals[i].transform.map(QPointF(kR, 0));
        EXPECT_NEAR(tip.x(), kCentre.x() + kR * std::cos((a0 + a1) / 2), 1e-9);
        EXPECT_NEAR(tip.y(), kCentre.y() + kR * std::sin((a0 + a1) / 2), 1e-9);
    }
    // A small avatar keeps the blur's floor.
    CallLogCanvas small;
    paintDecorationPass(small, kCentre, &border, &hat, true, 10, 0, 0);
    EXPECT_EQ(small.named(QStringLiteral("drawOval")).front().blurSigma, 1.2);
}

TEST(DecorationPass, TheBorderHoldsTheHeadRoomOnlyDuringThePass) {
    struct Case {
        const char* name;
        bool effect;
        bool headwear;
        bool overridesRoom;
        bool front;
        bool expectRoom;
        int expectAsked;
    };
    const Case cases[] = {
        {"no effect", false, false, false, true, false, 0},
        {"effect without head room that still overrides it", true, false, true, true, false, 0},
        {"headwear, back", true, true, true, false, true, 1},
        {"headwear, front", true, true, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagArt border(kBorderTag);
        TagArt effect(kEffectTag, c.headwear, c.overridesRoom);
        border.room =
            std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{}, 3);  // stale, from elsewhere
        CallLogCanvas log;
        paintDecorationPass(log, kCentre, &border, c.effect ? &effect : nullptr, c.front, kR, 0, 0);
        ASSERT_FALSE(border.roomsSeen.empty());
        for (const HeadRoom* seen : border.roomsSeen) {
            EXPECT_EQ(seen != nullptr, c.expectRoom);
        }
        EXPECT_EQ(border.room, nullptr);
        EXPECT_EQ(effect.roomAsked, c.expectAsked);
    }
    // A lone effect is never asked, whatever it wears.
    TagArt hat(kEffectTag, true);
    CallLogCanvas log;
    paintDecorationPass(log, kCentre, nullptr, &hat, true, kR, 0, 0);
    EXPECT_EQ(hat.roomAsked, 0);
}

TEST(DecorationPass, AThrowingPainterLeavesNoRoomAndNoOpenLayer) {
    for (bool headwear : {false, true}) {
        SCOPED_TRACE(headwear ? "headwear" : "plain effect");
        TagArt border(kBorderTag);
        border.throwInFront = true;
        TagArt effect(kEffectTag, headwear);
        CallLogCanvas log;
        EXPECT_THROW(paintDecorationPass(log, kCentre, &border, &effect, true, kR, 0, 0), std::runtime_error);
        EXPECT_EQ(border.room, nullptr);
        EXPECT_EQ(log.saveCount(), 1);
    }
}

// A green ring just outside the avatar circle and a translucent red triangle hat whose back crosses
// the rim at the top.
class Ring final : public AvatarArt {
public:
    void paintFront(canvas::Canvas& c, QPointF centre, double r, double) override {
        c.drawCircle(centre, r + 1, Paint::stroke(3, 0xFF00FF00));
    }
};

class Triangle final : public AvatarArt {
public:
    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double r) override {
        return std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{outline(r)}, r);
    }
    void paintBack(canvas::Canvas& c, QPointF centre, double r, double) override {
        canvas::Path path;
        const auto points = outline(r);
        path.moveTo(centre + points[0]);
        path.lineTo(centre + points[1]);
        path.lineTo(centre + points[2]);
        path.close();
        c.drawPath(path, Paint::fill(0x80FF0000));  // red at half opacity
    }
    static HeadRoom::Polygon outline(double r) {
        return {QPointF(-0.5 * r, -0.6 * r), QPointF(0, -1.6 * r), QPointF(0.5 * r, -0.6 * r)};
    }
};

TEST(DecorationPass, TheRingIsErasedUnderTheHatBeyondTheDiscAndInTheOvalsOnly) {
    constexpr double r = 40;
    Ring ring;
    Triangle hat;
    QImage image = canvas::testing::blank(200, 200);
    {
        canvas::RasterCanvas c(image);
        paintDecorationPass(c, kCentre, &ring, &hat, true, r, 0, 0);
    }
    auto at = [&](double angle, double distance) {
        const QPointF p = kCentre + QPointF(std::cos(angle), std::sin(angle)) * distance;
        return canvas::testing::px(image, int(std::floor(p.x())), int(std::floor(p.y())));
    };
    // The hat's back outline crosses the rim from its left corner round to its tip: one span from
    // about −130° to −90°, so one oval left of the top.
    ASSERT_EQ(hat.headRoom(r)->crossings.size(), 1u);
    // Far from the hat the ring is whole, right of the hat too (no oval there).
    for (double angle : {M_PI / 2, 0.2, -M_PI / 2 + 0.5}) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(qAlpha(at(angle, r + 1)), 255);
        EXPECT_GT(qGreen(at(angle, r + 1)), 240);
    }
    // Under the half-opaque hat beyond the disc the ring lost at least half (the oval's soft edge
    // takes a little more), and the hat lies over it: green at most 255 × ½ × ½ (128 without the
    // knock-out) under red 128.
    const QRgb top = at(-M_PI / 2, r + 2);
    EXPECT_LT(qGreen(top), 70);
    EXPECT_GT(qGreen(top), 8);
    EXPECT_NEAR(qRed(top), 128, 12);
    // Left of the hat, in the oval along its rim span: mostly erased.
    EXPECT_LT(qAlpha(at(-1.92 - 0.25, r + 0.5)), 80);
    // Inside the disc the front pass draws nothing of the hat.
    EXPECT_EQ(qAlpha(canvas::testing::px(image, 100, int(100 - 0.8 * r))), 0);
}

// The soft ovals laid from kept pixels leave what the canvas's blurred ovals leave, erased from a
// painted ground: at once and from what was kept, for two rooms taking turns at one place, at any
// size, ratio and placement.
TEST(DecorationPass, TheSoftOvalsFromKeptPixelsEraseAsTheBlurredOvals) {
    const struct {
        const char* name;
        double radius;
        double ratio;
        double scale;
        QPointF centre;
    } cases[] = {
        {"small", 16, 1, 1, QPointF(60, 60)},
        {"off the pixel grid", 24, 1, 1, QPointF(70.37, 69.81)},
        {"large, at ratio 2", 54, 2, 1, QPointF(110.5, 105.25)},
        {"at ratio 1.5, scaled", 24, 1.5, 1.25, QPointF(61.3, 63.6)},
    };
    HeadRoom ears({}, 24);
    ears.crossings = {{-2.0, -1.6}, {-1.2, -0.9}};
    HeadRoom hat({}, 24);
    hat.crossings = {{-1.9, -1.1}};
    // The ovals as the canvas draws them.
    const auto blurred = [](canvas::Canvas& c, QPointF centre, const HeadRoom& room, double r) {
        Paint paint;
        paint.blendMode = canvas::BlendMode::DstOut;
        paint.color = 0xF2000000;
        paint.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, std::max(1.2, 0.06 * r));
        for (const auto& [a0, a1] : room.crossings) {
            const double h = (a1 - a0) * r + 0.12 * r;
            c.save();
            c.translate(centre.x(), centre.y());
            c.rotate((a0 + a1) / 2);
            c.drawOval(QRectF(0.73 * r, -h / 2, 0.34 * r, h), paint);
            c.restore();
        }
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const int side = int(std::ceil(260 * k.ratio));
        QImage ground(side, side, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                ground.setPixel(x, y, qPremultiply(qRgba(x % 256, y % 256, 180, 160 + (x + y) % 96)));
            }
        }
        ground.setDevicePixelRatio(k.ratio);
        for (const HeadRoom* room : {&ears, &hat, &ears, &hat}) {
            QImage laid = ground.copy();
            QImage drawn = ground.copy();
            for (QImage* image : {&laid, &drawn}) {
                canvas::RasterCanvas c(*image);
                c.scale(k.scale);
                if (image == &laid) {
                    partUnder(c, k.centre, *room, k.radius);
                } else {
                    blurred(c, k.centre, *room, k.radius);
                }
                c.end();
            }
            ASSERT_FALSE(canvas::testing::sameBytes(drawn, ground));
            EXPECT_LE(canvas::testing::maxDifference(laid, drawn), 2);
        }
    }
}

// Two ears standing on the rim, `apart` radians either side of the top, half opaque, with the head
// room of their outlines.
class Ears final : public AvatarArt {
public:
    explicit Ears(double apart) : apart_(apart) {}
    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double r) override {
        return std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{outline(r, -1), outline(r, 1)}, r);
    }
    void paintBack(canvas::Canvas& c, QPointF centre, double r, double) override {
        for (int side : {-1, 1}) {
            canvas::Path path;
            const auto points = outline(r, side);
            path.moveTo(centre + points[0]);
            path.lineTo(centre + points[1]);
            path.lineTo(centre + points[2]);
            path.close();
            c.drawPath(path, Paint::fill(side < 0 ? 0x80FF0000 : 0xC00000FF));
        }
    }

private:
    HeadRoom::Polygon outline(double r, int side) const {
        const double a = -M_PI / 2 + side * apart_;
        const auto at = [&](double angle, double distance) {
            return QPointF(std::cos(angle), std::sin(angle)) * distance * r;
        };
        return {at(a - 0.2, 0.8), at(a, 1.55), at(a + 0.2, 0.8)};
    }
    double apart_;
};

// The effect's back drawn as under `clip` moved to `centre`: lent to an art that takes it, else
// clipped on the canvas.
void backUnder(canvas::Canvas& c, AvatarArt& effect, const canvas::Path& clip, QPointF centre, double r,
               double t) {
    if (effect.takesBackClip()) {
        const AvatarArt::BackClipLoan loan(effect, {&clip, centre});
        effect.paintBack(c, centre, r, t);
        return;
    }
    c.save();
    c.translate(centre.x(), centre.y());
    c.clipPath(clip);
    c.translate(-centre.x(), -centre.y());
    effect.paintBack(c, centre, r, t);
    c.restore();
}

// The front pass of a border and headwear as composed with the canvas's two layers.
void layeredFront(canvas::Canvas& c, QPointF centre, AvatarArt& border, AvatarArt& effect, double r,
                  double t) {
    AvatarArt::RoomLoan loan(border, effect.headRoom(r));
    const double half = decorationHalf(r);
    const QRectF square(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
    c.saveLayer(square, Paint());
    border.paintFront(c, centre, r, t);
    Paint knockOut;
    knockOut.blendMode = canvas::BlendMode::DstOut;
    knockOut.imageFilter = canvas::ImageFilter::blur(0.5, 0.5);
    c.saveLayer(square, knockOut);
    backUnder(c, effect, outsideOf(r - 0.5), centre, r, t);
    c.restore();
    partUnder(c, centre, *border.room, r);
    c.restore();
    border.paintOrnaments(c, centre, r, t);
    backUnder(c, effect, outsideOf(r), centre, r, t);
    effect.paintFront(c, centre, r, t);
}

struct KnockOutCase {
    const char* name;
    double radius;
    double ratio;  // the image's pixel ratio
    double scale;  // the canvas's own scale
    QPointF centre;
    double apart;          // the test ears' half distance in radians; 0: the cat ears and the fairy lights
    bool clipped = false;  // a clip cuts through the decoration's square
};

TEST(DecorationPass, TheKnockOutUnderHeadwearIsTheLayersOwnPixels) {
    const KnockOutCase cases[] = {
        {"ears far apart", 24, 1, 1, QPointF(100, 100), 0.7},
        {"ears close enough to blur as one", 24, 1, 1, QPointF(100, 100), 0.21},
        {"off the pixel grid", 24, 1, 1, QPointF(100.37, 99.81), 0.7},
        {"large, at ratio 2", 54, 2, 1, QPointF(110.5, 105.25), 0.6},
        {"at ratio 1.5, scaled", 16, 1.5, 1.25, QPointF(77.3, 81.6), 0.5},
        {"cut by a clip", 24, 1, 1, QPointF(100, 100), 0.7, true},
        {"cat ears in fairy lights", 24, 1, 1, QPointF(100.2, 100.6), 0},
        {"cat ears in fairy lights, large at ratio 2", 54, 2, 1, QPointF(110, 110), 0},
    };
    for (const KnockOutCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::shared_ptr<AvatarArt> border;
        std::shared_ptr<AvatarArt> effect;
        if (k.apart > 0) {
            border = std::make_shared<Ring>();
            effect = std::make_shared<Ears>(k.apart);
        } else {
            border = borderArtFor(QStringLiteral("border.fairylights"));
            effect = avatarEffectArtFor(QStringLiteral("avatar.catears"));
            ASSERT_TRUE(border && effect);
        }
        const auto paint = [&](bool layered) {
            QImage image(int(440 * k.ratio), int(440 * k.ratio), QImage::Format_ARGB32_Premultiplied);
            image.fill(0);
            image.setDevicePixelRatio(k.ratio);
            canvas::RasterCanvas c(image);
            c.scale(k.scale);
            if (k.clipped) {
                c.clipRect(QRectF(0, 0, k.centre.x() + 0.3 * k.radius, 400));
            }
            for (const double t : {0.0, 1.3}) {
                if (layered) {
                    layeredFront(c, k.centre, *border, *effect, k.radius, t);
                } else {
                    paintDecorationPass(c, k.centre, border.get(), effect.get(), true, k.radius, t, t);
                }
            }
            c.end();
            return image;
        };
        const QImage reference = paint(true);
        const QImage drawn = paint(false);
        ASSERT_FALSE(canvas::testing::sameBytes(
            reference, canvas::testing::blank(reference.width(), reference.height())));
        EXPECT_TRUE(canvas::testing::sameBytes(reference, drawn))
            << "largest difference " << canvas::testing::maxDifference(reference, drawn);
    }
}

// Both passes of a border and an effect as composed before a back learnt which side it is drawn for:
// the whole back under each clip (lent to an art that takes it), every time.
void clippedPasses(canvas::Canvas& c, QPointF centre, AvatarArt& border, AvatarArt& effect, double r,
                   double t) {
    border.paintBack(c, centre, r, t);
    canvas::Path disc;
    disc.addCircle(centre, r);
    if (effect.takesBackClip()) {
        const AvatarArt::BackClipLoan loan(effect, {&disc, QPointF()});
        effect.paintBack(c, centre, r, t);
    } else {
        c.save();
        c.clipPath(disc);
        effect.paintBack(c, centre, r, t);
        c.restore();
    }
    border.paintFront(c, centre, r, t);
    border.paintOrnaments(c, centre, r, t);
    backUnder(c, effect, outsideOf(r), centre, r, t);
    effect.paintFront(c, centre, r, t);
}

struct SideCase {
    const char* name;
    double radius;
    double ratio;  // the image's pixel ratio
    double scale;  // the canvas's own scale
    QPointF centre;
    double turn = 0;  // the canvas's own rotation (such a canvas draws every part)
};

// The backs that leave out what a side's clip removes (the orbit's dots, each bat and ghost, the
// foxfire's sparks and puffs) and the backs that draw nothing (the crown's, which skips its clips)
// give the pixels of the whole back under both clips (lent to the orbit, which takes them), for
// creatures crossing the rim at any time.
TEST(DecorationPass, ABackDrawnForOneSideIsTheWholeBackUnderItsClip) {
    const SideCase cases[] = {
        {"small", 16, 1, 1, QPointF(80, 80)},
        {"off the pixel grid", 24, 1, 1, QPointF(100.37, 99.81)},
        {"large, at ratio 2", 54, 2, 1, QPointF(110.5, 105.25)},
        {"at ratio 1.5, scaled", 24, 1.5, 1.25, QPointF(77.3, 81.6)},
        {"turned", 24, 1, 1, QPointF(100, 100), 0.3},
    };
    const char* effects[] = {"avatar.orbit", "avatar.bats", "avatar.ghosts", "avatar.foxfire",
                             "avatar.crown"};
    for (const SideCase& k : cases) {
        for (const char* id : effects) {
            SCOPED_TRACE(std::string(k.name) + " " + id);
            const auto paint = [&](bool whole) {
                const auto border = borderArtFor(QStringLiteral("border.fairylights"));
                const auto effect = avatarEffectArtFor(QString::fromLatin1(id));
                QImage image(int(260 * k.ratio), int(260 * k.ratio), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(k.ratio);
                std::vector<QImage> frames;
                // Steps round the clock, a jump and a step back.
                for (const double t : {0.0, 0.45, 0.9, 1.35, 1.8, 2.25, 2.7, 3.15, 3.6, 4.05, 9.3, 8.8}) {
                    image.fill(0);
                    canvas::RasterCanvas c(image);
                    c.scale(k.scale);
                    c.rotate(k.turn);
                    if (whole) {
                        clippedPasses(c, k.centre, *border, *effect, k.radius, t);
                    } else {
                        paintDecorationPass(c, k.centre, border.get(), effect.get(), false, k.radius, t, t);
                        paintDecorationPass(c, k.centre, border.get(), effect.get(), true, k.radius, t, t);
                    }
                    c.end();
                    frames.push_back(image.copy());
                }
                return frames;
            };
            const std::vector<QImage> reference = paint(true);
            const std::vector<QImage> drawn = paint(false);
            // A back composed by hand under a lent clip is laid as one image, over a smaller part when
            // it leaves pieces out: a level apart at most.
            const bool laid = avatarEffectArtFor(QString::fromLatin1(id))->takesBackClip();
            for (size_t i = 0; i < reference.size(); ++i) {
                if (laid) {
                    EXPECT_LE(canvas::testing::maxDifference(reference[i], drawn[i]), 1) << "frame " << i;
                    continue;
                }
                EXPECT_TRUE(canvas::testing::sameBytes(reference[i], drawn[i]))
                    << "frame " << i << ", largest difference "
                    << canvas::testing::maxDifference(reference[i], drawn[i]);
            }
        }
    }
}

// ---- caches ----

TEST(SharedAvatarArts, KeysEvictionAndRecency) {
    SharedAvatarArts::clear();
    EXPECT_EQ(SharedAvatarArts::keyOf(std::nullopt, std::nullopt, 24), QStringLiteral("null|null|24.0"));
    EXPECT_EQ(SharedAvatarArts::keyOf(QStringLiteral("border.gold"), QStringLiteral("avatar.glitch"), 24.5),
              QStringLiteral("border.gold|avatar.glitch|24.5"));

    // A pair of nones is kept like any other; a hit gives the same painters.
    const AvatarArtPair none = SharedAvatarArts::of(std::nullopt, std::nullopt, 24);
    EXPECT_EQ(none.border, nullptr);
    EXPECT_EQ(none.effect, nullptr);
    EXPECT_EQ(SharedAvatarArts::keys(), QStringList{QStringLiteral("null|null|24.0")});
    const AvatarArtPair glitch = SharedAvatarArts::of(std::nullopt, QStringLiteral("avatar.glitch"), 24);
    ASSERT_NE(glitch.effect, nullptr);
    EXPECT_EQ(SharedAvatarArts::of(std::nullopt, QStringLiteral("avatar.glitch"), 24).effect, glitch.effect);
    EXPECT_NE(SharedAvatarArts::of(std::nullopt, QStringLiteral("avatar.glitch"), 30).effect, glitch.effect);

    SharedAvatarArts::clear();
    for (int i = 0; i < SharedAvatarArts::kCapacity; ++i) {
        SharedAvatarArts::of(std::nullopt, std::nullopt, i);
    }
    SharedAvatarArts::of(std::nullopt, std::nullopt, 0);     // the oldest, touched again
    SharedAvatarArts::of(std::nullopt, std::nullopt, 1000);  // the 65th key drops the least recent
    const QStringList keys = SharedAvatarArts::keys();
    EXPECT_EQ(keys.size(), SharedAvatarArts::kCapacity);
    EXPECT_FALSE(keys.contains(QStringLiteral("null|null|1.0")));
    EXPECT_EQ(keys.at(keys.size() - 2), QStringLiteral("null|null|0.0"));
    EXPECT_EQ(keys.last(), QStringLiteral("null|null|1000.0"));
    SharedAvatarArts::clear();
}

class StillDecorationsTest : public ::testing::Test {
protected:
    void SetUp() override { StillDecorations::clear(); }
    void TearDown() override { StillDecorations::clear(); }

    int passes = 0;
    StillDecorations::Pass pass = [this](canvas::Canvas& c, QPointF centre) {
        ++passes;
        Ring ring;
        ring.paintFront(c, centre, kR, 0);
    };
};

TEST_F(StillDecorationsTest, OneImagePerKeyPlaceAndScale) {
    CallLogCanvas log;
    StillDecorations::draw(log, QStringLiteral("a|front"), kCentre, pass, kR, 1);
    StillDecorations::draw(log, QStringLiteral("a|front"), kCentre, pass, kR, 1);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(StillDecorations::count(), 1);
    log.scale(2);
    StillDecorations::draw(log, QStringLiteral("a|front"), kCentre, pass, kR, 1);
    CallLogCanvas sharp;
    StillDecorations::draw(sharp, QStringLiteral("a|front"), kCentre, pass, kR, 2);  // the same device scale
    EXPECT_EQ(passes, 2);
    StillDecorations::draw(sharp, QStringLiteral("a|front"), kCentre + QPointF(0.5, 0), pass, kR, 2);
    StillDecorations::draw(sharp, QStringLiteral("a|back"), kCentre, pass, kR, 2);
    EXPECT_EQ(passes, 4);
    EXPECT_EQ(StillDecorations::keys().first(), QStringLiteral("a|front|24.0|100.0,100.0|1.000"));
    EXPECT_EQ(StillDecorations::keys().at(1), QStringLiteral("a|front|24.0|100.0,100.0|2.000"));
    const int e = int(std::ceil(2 * decorationHalf(kR) * 2));
    EXPECT_EQ(StillDecorations::bytes(), 3 * qint64(e) * e * 4 + qint64(e / 2) * (e / 2) * 4);

    // The image lands on the decoration square.
    const CanvasCall draw = sharp.named(QStringLiteral("drawImageRect")).back();
    const double half = decorationHalf(kR);
    EXPECT_EQ(draw.bounds, QRectF(kCentre.x() - half, kCentre.y() - half, e / 2.0, e / 2.0));
}

TEST_F(StillDecorationsTest, TheImageLooksLikeThePassAndASpriteDropsWhatWasDrawnWithoutIt) {
    QImage direct = canvas::testing::blank(200, 200);
    QImage cached = canvas::testing::blank(200, 200);
    {
        canvas::RasterCanvas c(direct);
        pass(c, kCentre);
    }
    {
        canvas::RasterCanvas c(cached);
        StillDecorations::draw(c, QStringLiteral("ring"), kCentre, pass, kR, 1);
    }
    EXPECT_LE(canvas::testing::maxDifference(direct, cached), 2);
    ASSERT_GT(StillDecorations::bytes(), 0);
    // A pass that asks for a sprite not made yet is drawn without it: stale once the sprite arrives.
    ShaderImages::instance().clear();
    const StillDecorations::Pass asking = [](canvas::Canvas&, QPointF) {
        ShaderImages::instance().get(QStringLiteral("still-test:dot"), 4, 4, [](canvas::Canvas&) {});
    };
    CallLogCanvas log;
    StillDecorations::draw(log, QStringLiteral("asking"), kCentre, asking, kR, 1);
    ASSERT_EQ(StillDecorations::count(), 2);
    Q_EMIT ShaderImages::instance().ready();
    ASSERT_EQ(StillDecorations::count(), 1) << "the ring, drawn whole, stays";
    EXPECT_TRUE(StillDecorations::keys().first().startsWith(QStringLiteral("ring|")));
    const qint64 side = qint64(std::ceil(2 * decorationHalf(kR)));
    EXPECT_EQ(StillDecorations::bytes(), side * side * 4);
    for (int i = 0; i < 1000 && ShaderImages::instance().pendingCount() > 0; ++i) {
        QCoreApplication::processEvents();
    }
    ShaderImages::instance().clear();
}

// A picture read and decoded at once lands while the pass that asked for it still draws: the still is
// drawn again with it rather than kept without it until something else arrives.
TEST_F(StillDecorationsTest, WhatArrivesWhileThePassDrawsIsInTheStillKept) {
    bool there = false;
    const StillDecorations::Pass arriving = [&](canvas::Canvas& c, QPointF centre) {
        ++passes;
        if (!there) {
            // Missing now, and there by the time the pass ends.
            ahead::markIncomplete();
            there = true;
            Q_EMIT ShaderImages::instance().ready();
            return;
        }
        c.drawCircle(centre, kR, canvas::Paint::fill(0xFF2060C0u));
    };
    QImage image = canvas::testing::blank(200, 200);
    {
        canvas::RasterCanvas c(image);
        StillDecorations::draw(c, QStringLiteral("arriving"), kCentre, arriving, kR, 1);
    }
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(qAlpha(image.pixel(kCentre.toPoint())), 255) << "the second pass is the one shown";
    // Kept whole: a later arrival leaves it as it is.
    Q_EMIT ShaderImages::instance().ready();
    EXPECT_EQ(StillDecorations::count(), 1);

    // Something missing that does not arrive during the pass: drawn once, kept until it does.
    passes = 0;
    const StillDecorations::Pass missing = [&](canvas::Canvas&, QPointF) {
        ++passes;
        ahead::markIncomplete();
    };
    {
        canvas::RasterCanvas c(image);
        StillDecorations::draw(c, QStringLiteral("missing"), kCentre, missing, kR, 1);
    }
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(StillDecorations::count(), 2);
    Q_EMIT ShaderImages::instance().ready();
    EXPECT_EQ(StillDecorations::count(), 1);
}

TEST_F(StillDecorationsTest, TheBudgetDropsTheOldestButAlwaysKeepsTheNewImage) {
    CallLogCanvas log;
    StillDecorations::draw(log, QStringLiteral("small"), kCentre, pass, kR, 1);
    // 2 × (1.75 × 1000 + 6) = 3512 pixels a side, 49 MB: more than the budget alone.
    StillDecorations::draw(log, QStringLiteral("huge"), kCentre, pass, 1000, 1);
    ASSERT_EQ(StillDecorations::count(), 1);
    EXPECT_TRUE(StillDecorations::keys().first().startsWith(QStringLiteral("huge|")));
    EXPECT_EQ(StillDecorations::bytes(), 3512LL * 3512 * 4);
    // No side at all: nothing drawn, nothing kept.
    StillDecorations::clear();
    CallLogCanvas none;
    StillDecorations::draw(none, QStringLiteral("gone"), kCentre, pass, -4, 1);
    none.scale(0);
    StillDecorations::draw(none, QStringLiteral("flat"), kCentre, pass, kR, 1);
    EXPECT_EQ(StillDecorations::count(), 0);
    EXPECT_EQ(none.count(QStringLiteral("drawImageRect")), 0);
}

TEST(OutsidePaths, OnePerRadiusAllDroppedPastThirtyTwo) {
    const canvas::Path& first = outsideOf(5000);
    EXPECT_EQ(&outsideOf(5000), &first);
    EXPECT_EQ(first.fillType(), canvas::FillType::EvenOdd);
    EXPECT_TRUE(first.contains(QPointF(5000.5, 0)));
    EXPECT_FALSE(first.contains(QPointF(0, 4999)));
    static double fresh = 6000;  // radii no earlier run asked for
    while (outsidePathCount() <= 32) {
        outsideOf(fresh++);
    }
    EXPECT_EQ(outsidePathCount(), 33);
    outsideOf(fresh++);
    EXPECT_EQ(outsidePathCount(), 1);
}

}  // namespace
}  // namespace zt::cosmetics
