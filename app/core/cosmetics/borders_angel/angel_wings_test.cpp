// The angel wings: the breath curve, the one load of wings.json and its pages from small fixture
// files (every malformed or unsafe case fails whole, logged), the size a radius takes, the
// placement of both wings and the shade width; and that nothing is drawn while the pictures are
// absent.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/testing/map_asset_source.h"
#include "core/cosmetics/animal_ears/ear_pages.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders_angel/angel_wings_border.h"
#include "core/cosmetics/borders_sets/wave_frames.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "testing/support/test_support.h"

namespace zt::cosmetics {
namespace {

using MapSource = zt::testing::MapAssetSource;

QByteArray png(QSize size, QRgb colour) {
    return zt::testing::pictureFile(size, colour, "png");
}

QJsonArray numbers(std::initializer_list<double> values) {
    QJsonArray a;
    for (double v : values) {
        a.append(v);
    }
    return a;
}

// A wing in a cell of 40k by 30k. The wrist lies 16k straight left of the root, so the page's own
// arm angle is exactly 180 degrees, and the tip is 32k left and 12k up, about 34.2k away. The
// shoulder's target is 12k lower than its source, so swapping the two rectangles would show.
QJsonObject sizeOf(const QString& page, double k) {
    return QJsonObject{
        {QStringLiteral("page"), page},
        {QStringLiteral("cell"), numbers({40 * k, 30 * k})},
        {QStringLiteral("root"), numbers({36 * k, 16 * k})},
        {QStringLiteral("wrist"), numbers({20 * k, 16 * k})},
        {QStringLiteral("tip"), numbers({4 * k, 4 * k})},
        {QStringLiteral("wing"), numbers({0, 0, 32 * k, 30 * k, 0, 0})},
        {QStringLiteral("shoulder"), numbers({32 * k, 0, 8 * k, 8 * k, 32 * k, 12 * k})},
    };
}

// The card is twice the chat in every measure, so a test can tell from a size alone which page was
// used. The breath climbs from 0 to 10 and back in 2 seconds, which puts the easy midpoint value 5
// at 0.5 and 1.5.
QJsonObject wingsJson() {
    return QJsonObject{
        {QStringLiteral("breath"),
         QJsonObject{
             {QStringLiteral("period"), 2},
             {QStringLiteral("moments"), QJsonArray{numbers({0, 0}), numbers({1, 10}), numbers({2, 0})}}}},
        {QStringLiteral("sizes"),
         QJsonObject{{QStringLiteral("card"), sizeOf(QStringLiteral("card.png"), 2)},
                     {QStringLiteral("chat"), sizeOf(QStringLiteral("chat.png"), 1)}}},
    };
}

// A Qt message handler is a plain function without captured state, so the list it fills is reached
// through this global. While it is null, messages are dropped.
QStringList* gLog = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (gLog) {
        *gLog << message;
    }
}

// Loads `json` with the fixture pages; returns the debug lines.
struct Loaded {
    // Every message Qt passed to the handler during the load, not only those of the wings'
    // category.
    QStringList log;
    // The paths requested from the source, in order.
    QStringList asked;
};

// Runs one complete load from a source that lives on this function's stack and leaves its result
// in the process-wide state for the caller to inspect. The edit runs after the good files are in
// place, so it can remove or replace them.
Loaded load(const QJsonObject& json, const std::function<void(MapSource&)>& edit = {}) {
    MapSource source;
    source.files.insert(AngelWingFrames::kPath, QJsonDocument(json).toJson());
    source.files.insert(QStringLiteral("assets/cosmetics/angelwings/card.png"),
                        png(QSize(80, 60), 0xFFFFFFFF));
    source.files.insert(QStringLiteral("assets/cosmetics/angelwings/chat.png"),
                        png(QSize(40, 30), 0xFFEEEEEE));
    if (edit) {
        edit(source);
    }
    // Without the reset, a load made earlier in the process would turn the load() below into a
    // no-op.
    AngelWingFrames::reset();
    AngelWingFrames::useSource(&source);
    Loaded out;
    gLog = &out.log;
    // Installed before load() because part of the load runs inside that call, and a failure there
    // would be logged before it returns.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    AngelWingFrames::load();
    // The pages decode on the pool: the load ends when its worker is done, after any number of turns.
    zt::testing::spinUntil([] { return AngelWingFrames::finished(); });
    qInstallMessageHandler(previous);
    // Cleared before returning, as it points into a local object.
    gLog = nullptr;
    EXPECT_TRUE(AngelWingFrames::finished());
    // The source is about to be destroyed, and the static state would otherwise keep its address.
    AngelWingFrames::useSource(nullptr);
    out.asked = source.asked;
    return out;
}

class AngelWings : public ::testing::Test {
protected:
    // The loaded sizes are static and outlive the test object, so each test has to empty them for
    // the next.
    void TearDown() override { AngelWingFrames::reset(); }
};

TEST_F(AngelWings, BreathEasesBetweenItsMoments) {
    Breath breath;
    breath.period = 2;
    breath.moments = {{0, 0}, {1, 10}, {2, 0}};
    struct Case {
        double t, value;
    };
    // The last three all land on 5: 1.5 is halfway down, while -1.5 and 4.5 both wrap to 0.5,
    // halfway up. The case t = 2 wraps to 0, so it reads the start of the curve and not its last
    // moment.
    for (const Case& c :
         {Case{0, 0}, Case{0.5, 5}, Case{1, 10}, Case{2, 0}, Case{1.5, 5}, Case{-1.5, 5}, Case{4.5, 5}}) {
        EXPECT_NEAR(breath.at(c.t), c.value, 1e-9) << c.t;
    }
    // Moments that end before the period leave 0 after the last one.
    breath.period = 3;
    // Here d = 2.5 lies beyond the last moment at 2, so the search finds nothing and the plain 0
    // is returned, which is why an exact comparison fits.
    EXPECT_EQ(breath.at(2.5), 0);
}

// The pages decode on the pool. A reset while the card's page is out there (a test's or the gallery's
// source going away with it) leaves the source alone when the decode is back: the chat page is never
// asked of it, and nothing is stored.
TEST_F(AngelWings, AResetWhileAPageDecodesAsksNothingMoreOfTheSource) {
    MapSource source;
    source.files.insert(AngelWingFrames::kPath, QJsonDocument(wingsJson()).toJson());
    source.files.insert(QStringLiteral("assets/cosmetics/angelwings/card.png"),
                        png(QSize(80, 60), 0xFFFFFFFF));
    source.files.insert(QStringLiteral("assets/cosmetics/angelwings/chat.png"),
                        png(QSize(40, 30), 0xFFFFFFFF));
    AngelWingFrames::reset();
    AngelWingFrames::useSource(&source);
    {
        // While the pool is held the card's decode cannot complete, so the load stays suspended at
        // that point until this scope ends.
        testing::HeldPool held;
        AngelWingFrames::load();
        // Checked straight after load() without turning the event loop: with this source the
        // coroutine reads the JSON and the card's bytes and reaches the decode within the call
        // itself.
        EXPECT_EQ(source.asked, (QStringList{AngelWingFrames::kPath,
                                             QStringLiteral("assets/cosmetics/angelwings/card.png")}));
        AngelWingFrames::useSource(nullptr);
        // Moves the state on to a new generation while the coroutine is still waiting with the old
        // one.
        AngelWingFrames::reset();
    }
    // Lets the held decode finish and the coroutine resume. It must then leave at its first
    // generation check, before it uses its reference to the source again.
    testing::drainSprites();
    EXPECT_EQ(source.asked.size(), 2);
    // No load has been started since the reset, and the overtaken one must not report itself as
    // the end of a load.
    EXPECT_FALSE(AngelWingFrames::finished());
    EXPECT_FALSE(AngelWingFrames::card());
    EXPECT_FALSE(AngelWingFrames::chat());
}

TEST_F(AngelWings, LoadsBothSizesOnceWithTheSharedBreath) {
    const Loaded loaded = load(wingsJson());
    EXPECT_TRUE(loaded.log.isEmpty()) << loaded.log.join(u'\n').toStdString();
    ASSERT_TRUE(AngelWingFrames::card());
    ASSERT_TRUE(AngelWingFrames::chat());
    EXPECT_EQ(AngelWingFrames::card()->page.size(), QSize(80, 60));
    EXPECT_EQ(AngelWingFrames::chat()->page.size(), QSize(40, 30));
    // The fixture's root (36, 16) times the card's factor 2.
    EXPECT_EQ(AngelWingFrames::card()->root, QPointF(72, 32));
    // Written as 64, 0, 16, 16, 64, 24 in the file: the first four numbers are the source, and the
    // last two place a target of the same size.
    EXPECT_EQ(AngelWingFrames::card()->shoulder.source, QRectF(64, 0, 16, 16));
    EXPECT_EQ(AngelWingFrames::card()->shoulder.target, QRectF(64, 24, 16, 16));
    // Halfway between the moments (0, 0) and (1, 10), read through the border to show that the
    // parsed curve reaches it.
    EXPECT_NEAR(AngelWingsBorder::lift(0.5), 5, 1e-9);
    // Each file is asked for once, and the chat page only after the card page.
    EXPECT_EQ(loaded.asked,
              (QStringList{AngelWingFrames::kPath, QStringLiteral("assets/cosmetics/angelwings/card.png"),
                           QStringLiteral("assets/cosmetics/angelwings/chat.png")}));
}

// Each case spoils one thing in otherwise good input and expects the same outcome: no size at all,
// one log line and no second attempt. Several cases spoil only the chat size, which shows that a
// good card is not kept on its own.
TEST_F(AngelWings, EveryMalformedOrUnsafeFileFailsTheWholeLoad) {
    // Returns an edit that drops one key from the card size. Qt's JSON objects are values, so each
    // level is copied out, changed and put back from the inside outward; changing the copy alone
    // would leave the document as it was.
    auto without = [](const QString& key) {
        return [key](QJsonObject& json) {
            QJsonObject sizes = json.value(QStringLiteral("sizes")).toObject();
            QJsonObject card = sizes.value(QStringLiteral("card")).toObject();
            card.remove(key);
            sizes.insert(QStringLiteral("card"), card);
            json.insert(QStringLiteral("sizes"), sizes);
        };
    };
    // The size is a parameter because the two pages are loaded at different stages: a bad card
    // name fails before any picture is read, a bad chat name only after the card has been decoded.
    auto page = [](const QString& size, const QString& name) {
        return [size, name](QJsonObject& json) {
            QJsonObject sizes = json.value(QStringLiteral("sizes")).toObject();
            QJsonObject one = sizes.value(size).toObject();
            one.insert(QStringLiteral("page"), name);
            sizes.insert(size, one);
            json.insert(QStringLiteral("sizes"), sizes);
        };
    };
    // Replaces the whole breath object, which both sizes share.
    auto breath = [](double period, QJsonArray moments) {
        return [period, moments](QJsonObject& json) {
            json.insert(QStringLiteral("breath"), QJsonObject{{QStringLiteral("period"), period},
                                                              {QStringLiteral("moments"), moments}});
        };
    };
    // A case spoils either the JSON or the source's files; an empty function means that side stays
    // good.
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        std::function<void(MapSource&)> files;
    };
    // The moments in the out-of-order case are at times 0, 1 and 1: the repeated time alone has to
    // be refused, as easing between equal times would divide by zero.
    const Case cases[] = {
        {"no cell", without(QStringLiteral("cell")), {}},
        {"no shoulder", without(QStringLiteral("shoulder")), {}},
        {"no chat",
         [](QJsonObject& json) {
             QJsonObject sizes = json.value(QStringLiteral("sizes")).toObject();
             sizes.remove(QStringLiteral("chat"));
             json.insert(QStringLiteral("sizes"), sizes);
         },
         {}},
        {"chat page missing",
         {},
         [](MapSource& s) { s.files.remove(QStringLiteral("assets/cosmetics/angelwings/chat.png")); }},
        {"chat page undecodable",
         {},
         [](MapSource& s) {
             // The bytes are found, so this fails in the decoder and not in the read. By then the
             // card is already decoded, and it still must not appear.
             s.files.insert(QStringLiteral("assets/cosmetics/angelwings/chat.png"),
                            QByteArray("not a picture"));
         }},
        {"not json", {}, [](MapSource& s) { s.files.insert(AngelWingFrames::kPath, QByteArray("{ nope")); }},
        {"no wings.json", {}, [](MapSource& s) { s.files.remove(AngelWingFrames::kPath); }},
        {"page in a folder", page(QStringLiteral("card"), QStringLiteral("sub/card.png")), {}},
        {"page up a folder", page(QStringLiteral("chat"), QStringLiteral("..")), {}},
        {"page with a backslash", page(QStringLiteral("card"), QStringLiteral("a\\card.png")), {}},
        {"empty page", page(QStringLiteral("card"), QString()), {}},
        {"period 0", breath(0, QJsonArray{numbers({0, 0}), numbers({1, 1})}), {}},
        {"moments out of order",
         breath(2, QJsonArray{numbers({0, 0}), numbers({1, 1}), numbers({1, 2})}),
         {}},
        {"moment not a pair", breath(2, QJsonArray{numbers({0, 0}), numbers({1})}), {}},
        {"tip on the root",
         [](QJsonObject& json) {
             QJsonObject sizes = json.value(QStringLiteral("sizes")).toObject();
             QJsonObject card = sizes.value(QStringLiteral("card")).toObject();
             // Copies the root's coordinates, so the span is exactly (0, 0) and has no length to
             // scale by.
             card.insert(QStringLiteral("tip"), card.value(QStringLiteral("root")));
             sizes.insert(QStringLiteral("card"), card);
             json.insert(QStringLiteral("sizes"), sizes);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no edit carries over into the next.
        QJsonObject json = wingsJson();
        if (c.edit) {
            c.edit(json);
        }
        const Loaded loaded = load(json, c.files);
        EXPECT_FALSE(AngelWingFrames::card());
        EXPECT_FALSE(AngelWingFrames::chat());
        // An assertion rather than an expectation, because the next line indexes the first entry.
        ASSERT_EQ(loaded.log.size(), 1);
        EXPECT_TRUE(loaded.log[0].startsWith(QStringLiteral("Angel Wings: "))) << loaded.log[0].toStdString();
        // With no card there is no curve, and the right wing falls back to its resting arm.
        EXPECT_EQ(AngelWingsBorder::lift(0.5), 0);
        // Never retried.
        AngelWingFrames::load();
        // The counter starts again with the reset inside the helper, so 1 means that the extra
        // call above started nothing.
        EXPECT_EQ(AngelWingFrames::loadsStarted(), 1);
    }
}

TEST_F(AngelWings, ManyBordersStartOneLoad) {
    // Holds no files, so the load ends at wings.json; asking for that path once is all it can do.
    MapSource source;
    AngelWingFrames::reset();
    AngelWingFrames::useSource(&source);
    // Every constructor calls load(), and only the first of them may start one.
    AngelWingsBorder a, b, c;
    // A few turns of the event loop give a second load, if one had been queued, the chance to show
    // itself.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(AngelWingFrames::loadsStarted(), 1);
    EXPECT_EQ(source.asked, QStringList{AngelWingFrames::kPath});
    // The source is local to the test, while the static state keeps only its address.
    AngelWingFrames::useSource(nullptr);
}

TEST_F(AngelWings, NothingIsDrawnWhileThePicturesAreAbsent) {
    AngelWingFrames::reset();
    // A source without files makes the load fail, so the pictures are absent whether or not it has
    // already ended when the border paints.
    MapSource empty;
    AngelWingFrames::useSource(&empty);
    AngelWingsBorder border;
    // One radius on each side of 34, so both the missing chat and the missing card are met.
    for (double r : {24.0, 54.0}) {
        canvas::CallLogCanvas log;
        border.paintBack(log, QPointF(100, 100), r, 1);
        border.paintFront(log, QPointF(100, 100), r, 1);
        border.paintOrnaments(log, QPointF(100, 100), r, 1);
        // Not even a save or a clip may be recorded: both passes return before they touch the
        // canvas.
        EXPECT_TRUE(log.calls().empty());
    }
    AngelWingFrames::useSource(nullptr);
}

TEST_F(AngelWings, CardPicturesFromThirtyFourAndTheBreathAlwaysFromTheCard) {
    load(wingsJson());
    // Pointers are compared, so this tells which stored size is returned and not merely an equal
    // one. The limit itself belongs to the card.
    EXPECT_EQ(AngelWingsBorder::wingsFor(33.9), AngelWingFrames::chat());
    EXPECT_EQ(AngelWingsBorder::wingsFor(34), AngelWingFrames::card());
    // The feathers' layer is 32 wide in the chat fixture and 64 in the card's, so the drawn width
    // names the page in use.
    for (auto [radius, feathers] : {std::pair{33.9, 32.0}, std::pair{34.0, 64.0}}) {
        SCOPED_TRACE(radius);
        AngelWingsBorder border;
        canvas::CallLogCanvas log;
        border.paintBack(log, QPointF(100, 100), radius, 0.5);
        border.paintFront(log, QPointF(100, 100), radius, 0.5);
        // Back: a shoulder in its layer and the feathers, per wing; front: the feathers again, clipped.
        EXPECT_EQ(log.count(QStringLiteral("saveLayer")), 2);
        // Behind, a shoulder and feathers for each of two wings make 4; the feathers again in
        // front make 2 more. All six reach the log, so on this canvas the left wing is drawn
        // directly and not from a kept picture.
        EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 6);
        // Both wings in front share one clip when they are drawn directly.
        EXPECT_EQ(log.count(QStringLiteral("clipPath")), 1);
        const auto shades = log.named(QStringLiteral("drawCircle"));
        // One shade circle for each shoulder.
        ASSERT_EQ(shades.size(), 2u);
        EXPECT_EQ(shades[0].blendMode, canvas::BlendMode::SrcATop);
        // The feathers of the size's page: the second picture of the back pass.
        EXPECT_EQ(log.named(QStringLiteral("drawImageRect"))[1].bounds.width(), feathers);
    }
}

// Follows the root, the tip and the wrist through the page-to-canvas mapping, which together fix a
// wing's position, scale and turn. The tip and the wrist are measured from the mapped root, so an
// error in one property does not hide in another.
TEST_F(AngelWings, WingsArePlacedOnTheirRootsAlongTheirArms) {
    load(wingsJson());
    const Wings& card = *AngelWingFrames::card();
    AngelWingsBorder border;
    const double r = 60;
    // Sets up the border for this radius without painting; the placement reads the radius from
    // there.
    border.ensure(r);
    const QPointF centre(200, 200);
    // These times give lifts of 0, 5 and 10 degrees, so the right wing is checked at rest, halfway
    // and fully raised.
    for (double t : {0.0, 0.5, 1.0}) {
        for (const Wing* wing : {&Wing::leftWing(), &Wing::rightWing()}) {
            SCOPED_TRACE(QStringLiteral("%1 t %2").arg(wing->left ? "left" : "right").arg(t).toStdString());
            const QPointF root = border.onCanvas(card.root, centre, card, *wing, t);
            // The root is the point the wing turns about, so the expected place does not depend on
            // t.
            EXPECT_NEAR(root.x(), centre.x() + 0.96 * r * std::cos(wing->rootAngle), 1e-9);
            EXPECT_NEAR(root.y(), centre.y() + 0.96 * r * std::sin(wing->rootAngle), 1e-9);
            const QPointF tip = border.onCanvas(card.tip, centre, card, *wing, t);
            // The scale is chosen from this distance: with r = 60 it is 1.6 * 60 = 96 for the left
            // wing and 1.5 * 60 = 90 for the right.
            EXPECT_NEAR(std::hypot(tip.x() - root.x(), tip.y() - root.y()), wing->reach * r, 1e-9);
            const QPointF wrist = border.onCanvas(card.wrist, centre, card, *wing, t);
            const double arm = std::atan2(wrist.y() - root.y(), wrist.x() - root.x());
            // atan2 answers only within half a turn either way, so the remainder brings the
            // difference back near 0 when the two angles are a full turn apart.
            EXPECT_NEAR(std::remainder(arm - AngelWingsBorder::armAngle(*wing, t), 2 * M_PI), 0, 1e-9);
        }
    }
    // Only the right wing breathes: up by the lift.
    EXPECT_DOUBLE_EQ(AngelWingsBorder::armAngle(Wing::leftWing(), 1), 147 * M_PI / 180);
    // At t = 1 the curve is at its top value of 10 degrees, and a raised arm has the smaller
    // angle.
    EXPECT_NEAR(AngelWingsBorder::armAngle(Wing::rightWing(), 1), (48 - 10) * M_PI / 180, 1e-12);
}

// The turned wings are laid in bands of device rows on a raster canvas; played back from a recording
// they are each one draw. Pages filled to their edges, so every turned edge crosses the bands' clips.
TEST_F(AngelWings, WingsLaidInBandsAreTheirOneDraws) {
    load(wingsJson());
    struct Case {
        double radius, ratio;
        QPointF offset;
        double t;
    };
    // Radius 24 takes the chat page and 40 the card. The fractional ratios and offsets put the
    // centre between device pixels, where the edges of bands would be most likely to show.
    const Case cases[] = {{24, 1, {0, 0}, 0.4},
                          {24, 1.25, {0.3, 0.6}, 1.1},
                          {24, 2, {0.5, 0.25}, 1.7},
                          {40, 1, {0.2, 0.9}, 0.8}};
    for (const Case& c : cases) {
        // Room for the whole wing: a tip lies at most 0.96 r + 1.6 r = 2.56 r from the centre, and
        // the sides are 3 r away.
        const double half = 3 * c.radius;
        QImage ground = canvas::testing::blank(int(std::ceil(2 * half * c.ratio)),
                                               int(std::ceil(2 * half * c.ratio)), 0xFF101418u);
        // The image is sized in device pixels, but the painting below uses logical units: r = 24
        // at ratio 1.25 gives 180 pixels for a side of 144.
        ground.setDevicePixelRatio(c.ratio);
        const auto frame = [&](bool recorded) {
            // A new border for each run, so the pictures kept for the left wing in one run cannot
            // serve the other.
            AngelWingsBorder border;
            return canvas::testing::paintedOn(ground, recorded, [&](canvas::Canvas& canvas) {
                const QPointF centre = QPointF(half, half) + c.offset;
                border.paintBack(canvas, centre, c.radius, c.t);
                border.paintFront(canvas, centre, c.radius, c.t);
            });
        };
        const QImage banded = frame(false);
        // Without this check, two frames with nothing painted on them would agree and the
        // comparison below would pass.
        EXPECT_FALSE(canvas::testing::sameBytes(banded, ground));
        // A small tolerance instead of equal bytes, as the two routes may round differently along
        // the turned edges.
        EXPECT_LE(canvas::testing::maxDifference(banded, frame(true)), 4)
            << "r " << c.radius << " ratio " << c.ratio << " t " << c.t;
    }
}

TEST_F(AngelWings, ShadeWidthFollowsTheRadius) {
    struct Case {
        double radius, width;
    };
    // Worked from 0.04 r: 10 gives 0.4, raised to 1; 25 gives exactly 1; 40 gives 1.6; 62.5 gives
    // exactly 2.5; 120 gives 4.8, cut to 2.5.
    for (const Case& c : {Case{10, 1}, Case{25, 1}, Case{40, 1.6}, Case{62.5, 2.5}, Case{120, 2.5}}) {
        AngelWingsBorder border;
        border.ensure(c.radius);
        EXPECT_NEAR(border.shadeWidth(), c.width, 1e-12) << c.radius;
    }
}

TEST_F(AngelWings, RegistryRow) {
    auto art = borderArtFor(QStringLiteral("border.angelwings"));
    // The cast yields null for any other border type, so this checks which class the id leads to.
    EXPECT_TRUE(std::dynamic_pointer_cast<AngelWingsBorder>(art));
    EXPECT_EQ(art->stillTime(), 0);
}

// The shipped pictures of the wings, the wave and the ears, their loads started together as a dressed
// chat's first paint starts them: every page decodes on the pool beside the others and is stored.
TEST(ShippedPictureLoads, TheWingsTheWaveAndTheEarsDecodeTogether) {
    // Not part of the fixture above, so it empties all three stores itself, here and at the end.
    // No source is set, which makes the wings read the application's own content.
    AngelWingFrames::reset();
    WaveFrames::reset();
    EarPages::reset();
    AngelWingFrames::load();
    WaveFrames::load();
    EarPages::load();
    // The three flags alone are not enough: the shared image store must also have nothing pending
    // before the results are read.
    ASSERT_TRUE(zt::testing::spinUntil([] {
        return AngelWingFrames::finished() && WaveFrames::finished() && EarPages::finished() &&
               ShaderImages::instance().pendingCount() == 0;
    }));
    // Asserted first, since the checks below dereference both pointers.
    ASSERT_TRUE(AngelWingFrames::card() && AngelWingFrames::chat());
    EXPECT_FALSE(AngelWingFrames::card()->page.isNull());
    EXPECT_FALSE(AngelWingFrames::chat()->page.isNull());
    ASSERT_TRUE(WaveFrames::card() && WaveFrames::chat());
    EXPECT_FALSE(WaveFrames::card()->pages.empty());
    for (int page = 0; page < 2; ++page) {
        // Both variants of each page have to be decoded, so the flag is tried each way.
        EXPECT_FALSE(EarPages::decoded(page, true).isNull()) << page;
        EXPECT_FALSE(EarPages::decoded(page, false).isNull()) << page;
        // Rasterised beside the decode: handed out at once.
        EXPECT_TRUE(EarPages::pageFor(page, 50)) << page;
        EXPECT_TRUE(EarPages::pageFor(page, 500)) << page;
    }
    // Leaves no loaded pictures behind for tests that run later in the same process.
    AngelWingFrames::reset();
    WaveFrames::reset();
    EarPages::reset();
}

}  // namespace
}  // namespace zt::cosmetics
