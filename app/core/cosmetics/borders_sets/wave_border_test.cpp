// The wave border and its frames: frameAt and at, the one load of wave.json, profile.bin and the
// pages from small fixture files (every malformed or unsafe case fails whole, logged), and the
// painter before and after the art: the calm upper half, the swell light before the first picture,
// the pictures from it on, the card or chat clip by radius and the curl never rising above the sea.

#include "core/cosmetics/borders_sets/wave_border.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/testing/map_asset_source.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "testing/support/test_support.h"

namespace zt::cosmetics {
namespace {

using MapSource = zt::testing::MapAssetSource;

QByteArray png(QSize size) {
    return zt::testing::pictureFile(size, 0xFFFFFFFF, "png");
}

// With two channels a sample, the profile holds 4 * 3 * 2 = 24 values.
constexpr int kFrames = 4, kSamples = 3;

// Frame f, sample j: the surface 0.1 (j + 1) + 0.01 f, the curl's channel the same (never negative).
QByteArray profile(int extraBytes = 0) {
    QByteArray bytes;
    for (int f = 0; f < kFrames; ++f) {
        for (int j = 0; j < kSamples; ++j) {
            for (int c = 0; c < 2; ++c) {
                // Little-endian 16-bit values, to be multiplied by the loop's scale of 0.0001.
                // Frame 1, sample 2 is 3100, written as 1C 0C and read as 0.31.
                const auto v = std::int16_t(1000 * (j + 1) + 100 * f);
                bytes.append(char(v & 0xFF));
                bytes.append(char((v >> 8) & 0xFF));
            }
        }
    }
    // One extra byte is half a value and is ignored by the loader; two make a 25th value and fail
    // the load.
    bytes.append(QByteArray(extraBytes, '\1'));
    return bytes;
}

// k is the number of the frame in the loop, and u0 to u1 the stretch of the arc where its curl is
// open. The picture is an 8 by 6 cut from the page's corner, which just fits the chat page.
QJsonObject frame(int k, double u0 = 0, double u1 = 0, int page = 0) {
    return QJsonObject{{QStringLiteral("k"), k},   {QStringLiteral("page"), page}, {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), 0},   {QStringLiteral("w"), 8},       {QStringLiteral("h"), 6},
                       {QStringLiteral("dx"), 10}, {QStringLiteral("dy"), 4},      {QStringLiteral("u0"), u0},
                       {QStringLiteral("u1"), u1}};
}

QJsonObject clip(const QString& name, const QString& file, double sea) {
    // Pictures exist for frames 2 and 3, which leaves 0 and 1 to the swell. The two classes differ
    // in sea, so the scale of a drawn picture tells which clip was chosen.
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("cx"), 20},
                       {QStringLiteral("cy"), 20},
                       {QStringLiteral("sea"), sea},
                       {QStringLiteral("pages"), QJsonArray{QJsonObject{{QStringLiteral("file"), file}}}},
                       {QStringLiteral("frames"), QJsonArray{frame(2, 0.2, 0.6), frame(3)}}};
}

// Four frames over a period of 2 make 0.5 s each, and the frame for a time follows from that. The
// rate of 10 shows in stillTime instead, so the tests can tell which of the two numbers was used.
QJsonObject waveJson() {
    return QJsonObject{
        {QStringLiteral("loop"), QJsonObject{{QStringLiteral("period"), 2},
                                             {QStringLiteral("fps"), 10},
                                             {QStringLiteral("frames"), kFrames},
                                             {QStringLiteral("a0"), -2.5},
                                             {QStringLiteral("a1"), -0.6},
                                             {QStringLiteral("samples"), kSamples},
                                             {QStringLiteral("scale"), 0.0001},
                                             {QStringLiteral("still"), 2}}},
        {QStringLiteral("classes"), QJsonArray{clip(QStringLiteral("card"), QStringLiteral("card.png"), 20),
                                               clip(QStringLiteral("chat"), QStringLiteral("chat.png"), 10)}},
    };
}

// Global because a Qt message handler is a plain function with no state of its own. It points at
// load's local list and is set back to null before that list goes.
QStringList* gLog = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (gLog) {
        *gLog << message;
    }
}

// Runs one whole load from the fixture files and returns what was logged, leaving the result in
// the static WaveFrames for the test to inspect. edit comes after the four files are in place, so
// it can replace or remove any of them.
QStringList load(const QJsonObject& json, const std::function<void(MapSource&)>& edit = {}) {
    MapSource source;
    source.files.insert(QStringLiteral("assets/cosmetics/wave/wave.json"), QJsonDocument(json).toJson());
    source.files.insert(QStringLiteral("assets/cosmetics/wave/profile.bin"), profile());
    source.files.insert(QStringLiteral("assets/cosmetics/wave/card.png"), png(QSize(16, 12)));
    source.files.insert(QStringLiteral("assets/cosmetics/wave/chat.png"), png(QSize(8, 6)));
    if (edit) {
        edit(source);
    }
    // The reset comes first so that an earlier load does not count as this one, and the source
    // must be set before load asks it for files.
    WaveFrames::reset();
    WaveFrames::useSource(&source);
    QStringList log;
    gLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    WaveFrames::load();
    // The pages decode on the pool: the load ends when its worker is done, after any number of turns.
    zt::testing::spinUntil([] { return WaveFrames::finished(); });
    qInstallMessageHandler(previous);
    gLog = nullptr;
    EXPECT_TRUE(WaveFrames::finished());
    WaveFrames::useSource(nullptr);
    return log;
}

class Wave : public ::testing::Test {
protected:
    // WaveFrames is shared by the whole process; without this, one test's art would still be there
    // in the next.
    void TearDown() override { WaveFrames::reset(); }
};

TEST_F(Wave, FramesAndHeightsOfTheLoop) {
    ASSERT_TRUE(load(waveJson()).isEmpty());
    const WaveLoop& loop = *WaveFrames::loop();
    struct Case {
        double t;
        int frame;
    };
    // Times wrap into the period of 2, negative ones too: -0.1 is 1.9, in frame 3, and 4.99 is
    // 0.99, in frame 1. The value just under 2 guards against an index of 4, one past the last
    // frame.
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{std::nextafter(2.0, 0.0), 3}, Case{0.5, 1},
                          Case{-0.1, 3}, Case{-2, 0}, Case{4.99, 1}}) {
        EXPECT_EQ(loop.frameAt(c.t), c.frame) << c.t;
    }
    // Frame 1 holds 0.11, 0.21 and 0.31. With three samples, u = 0.25 falls halfway between the
    // first two, hence 0.16; outside 0 to 1 the end samples hold.
    EXPECT_NEAR(loop.at(1, false, 0), 0.11, 1e-12);
    EXPECT_NEAR(loop.at(1, false, 0.25), 0.16, 1e-12);
    EXPECT_EQ(loop.at(1, false, 1), 3100 * 0.0001);  // exactly the last sample
    EXPECT_EQ(loop.at(1, false, 3), 3100 * 0.0001);
    EXPECT_NEAR(loop.at(1, true, -1), 0.11, 1e-12);
    EXPECT_DOUBLE_EQ(WaveBorder().stillTime(), 0.25);
}

TEST_F(Wave, LoadsTheLoopAndBothClipsTogether) {
    const QStringList log = load(waveJson());
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    ASSERT_TRUE(WaveFrames::loop());
    ASSERT_TRUE(WaveFrames::card());
    ASSERT_TRUE(WaveFrames::chat());
    EXPECT_EQ(WaveFrames::card()->first(), 2);
    EXPECT_EQ(WaveFrames::card()->pages[0].size(), QSize(16, 12));
    EXPECT_EQ(WaveFrames::chat()->sea, 10);
    // An odd trailing byte is ignored.
    EXPECT_TRUE(load(waveJson(), [](MapSource& s) {
                    s.files.insert(QStringLiteral("assets/cosmetics/wave/profile.bin"), profile(1));
                }).isEmpty());
    EXPECT_TRUE(WaveFrames::loop());
}

TEST_F(Wave, NoChatClassAndALaterFrameOfTheSameNumber) {
    QJsonObject json = waveJson();
    QJsonObject card = clip(QStringLiteral("card"), QStringLiteral("card.png"), 20);
    // Two entries for frame 2: the later one replaces the earlier, so a single frame stays, with
    // the open stretch 0.3 to 0.4.
    card.insert(QStringLiteral("frames"), QJsonArray{frame(2, 0.1, 0.2), frame(2, 0.3, 0.4)});
    json.insert(QStringLiteral("classes"), QJsonArray{card});
    EXPECT_TRUE(load(json).isEmpty());
    ASSERT_TRUE(WaveFrames::card());
    EXPECT_TRUE(WaveFrames::loop());
    EXPECT_FALSE(WaveFrames::chat());
    ASSERT_EQ(WaveFrames::card()->frames.size(), 1u);
    EXPECT_EQ(WaveFrames::card()->frames.at(2).open, std::make_pair(0.3, 0.4));
}

TEST_F(Wave, EveryMalformedOrUnsafeFileFailsTheWholeLoad) {
    // Builds an edit of one key of the loop; Undefined as the value removes the key. The object
    // read from json is a copy, so it has to be inserted again to take effect.
    auto loopKey = [](const QString& key, QJsonValue value) {
        return [key, value](QJsonObject& json) {
            QJsonObject loop = json.value(QStringLiteral("loop")).toObject();
            if (value.isUndefined()) {
                loop.remove(key);
            } else {
                loop.insert(key, value);
            }
            json.insert(QStringLiteral("loop"), loop);
        };
    };
    // Leaves the edited card as the only class. A list without chat is valid in itself, so a
    // failure comes from the edit.
    auto cardClip = [](const std::function<void(QJsonObject&)>& edit) {
        return [edit](QJsonObject& json) {
            QJsonObject card = clip(QStringLiteral("card"), QStringLiteral("card.png"), 20);
            edit(card);
            json.insert(QStringLiteral("classes"), QJsonArray{card});
        };
    };
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        std::function<void(MapSource&)> files;
        const char* logged;
    };
    const Case cases[] = {
        {"a value too many",
         {},
         [](MapSource& s) {
             s.files.insert(QStringLiteral("assets/cosmetics/wave/profile.bin"), profile(2));
         },
         "profile.bin: 25 values"},
        {"no profile",
         {},
         [](MapSource& s) { s.files.remove(QStringLiteral("assets/cosmetics/wave/profile.bin")); },
         ""},
        {"not json",
         {},
         [](MapSource& s) {
             s.files.insert(QStringLiteral("assets/cosmetics/wave/wave.json"), QByteArray("[1, 2"));
         },
         ""},
        {"frames not an integer", loopKey(QStringLiteral("frames"), 4.5), {}, ""},
        {"no scale", loopKey(QStringLiteral("scale"), QJsonValue::Undefined), {}, ""},
        {"period 0", loopKey(QStringLiteral("period"), 0), {}, ""},
        {"rate 0", loopKey(QStringLiteral("fps"), 0), {}, ""},
        {"one sample",
         [](QJsonObject& json) {
             QJsonObject loop = json.value(QStringLiteral("loop")).toObject();
             loop.insert(QStringLiteral("samples"), 1);
             // 12 frames of one sample and two channels are again 24 values, so the profile's size
             // fits and the sample count alone is wrong. A single sample leaves no interval:
             // swellLight divides by samples - 1.
             loop.insert(QStringLiteral("frames"), 12);
             json.insert(QStringLiteral("loop"), loop);
         },
         {},
         ""},
        {"no frames in a class",
         cardClip([](QJsonObject& c) { c.insert(QStringLiteral("frames"), QJsonArray{}); }),
         {},
         ""},
        {"a frame on a missing page",
         cardClip([](QJsonObject& c) { c.insert(QStringLiteral("frames"), QJsonArray{frame(2, 0, 0, 1)}); }),
         {},
         ""},
        {"a page up a folder",
         cardClip([](QJsonObject& c) {
             c.insert(QStringLiteral("pages"),
                      QJsonArray{QJsonObject{{QStringLiteral("file"), QStringLiteral("../card.png")}}});
         }),
         {},
         ""},
        {"a page in a folder",
         cardClip([](QJsonObject& c) {
             // The name holds a single backslash, which has to be refused as a folder separator as
             // well.
             c.insert(QStringLiteral("pages"),
                      QJsonArray{QJsonObject{{QStringLiteral("file"), QStringLiteral("a\\b.png")}}});
         }),
         {},
         ""},
        {"an undecodable page",
         {},
         [](MapSource& s) {
             // The card's page still decodes; the loop and the card must be dropped all the same.
             s.files.insert(QStringLiteral("assets/cosmetics/wave/chat.png"), QByteArray("nope"));
         },
         "page chat.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json = waveJson();
        if (c.edit) {
            c.edit(json);
        }
        const QStringList log = load(json, c.files);
        EXPECT_FALSE(WaveFrames::loop());
        EXPECT_FALSE(WaveFrames::card());
        EXPECT_FALSE(WaveFrames::chat());
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("Breaking Wave frames: "))) << log[0].toStdString();
        EXPECT_TRUE(log[0].contains(QString::fromLatin1(c.logged))) << log[0].toStdString();
        // Building a border calls load again, so the count of 1 below shows that a failed load is
        // not started a second time.
        EXPECT_EQ(WaveBorder().stillTime(), 0);
        EXPECT_EQ(WaveFrames::loadsStarted(), 1);  // never retried
    }
}

// The pages decode on the pool. A reset while the card class's page is out there (a test's or the
// gallery's source going away with it) leaves the source alone when the decode is back: the chat
// class's page is never asked of it, and nothing is stored.
TEST_F(Wave, AResetWhileAPageDecodesAsksNothingMoreOfTheSource) {
    MapSource source;
    source.files.insert(QStringLiteral("assets/cosmetics/wave/wave.json"),
                        QJsonDocument(waveJson()).toJson());
    source.files.insert(QStringLiteral("assets/cosmetics/wave/profile.bin"), profile());
    source.files.insert(QStringLiteral("assets/cosmetics/wave/card.png"), png(QSize(16, 12)));
    source.files.insert(QStringLiteral("assets/cosmetics/wave/chat.png"), png(QSize(8, 6)));
    WaveFrames::reset();
    WaveFrames::useSource(&source);
    {
        // Holds back the pool's work, so the decode of the card's page is still out when the
        // checks and the reset run.
        testing::HeldPool held;
        WaveFrames::load();
        // Pages are asked for one at a time: chat.png is not yet in the list, since the card's
        // decode has not returned.
        EXPECT_EQ(source.asked, (QStringList{QStringLiteral("assets/cosmetics/wave/wave.json"),
                                             QStringLiteral("assets/cosmetics/wave/profile.bin"),
                                             QStringLiteral("assets/cosmetics/wave/card.png")}));
        WaveFrames::useSource(nullptr);
        WaveFrames::reset();
    }
    // held is gone, so the decode can finish and report back here. The count stays at three and
    // finished stays false, because the answer belongs to the load that was reset.
    testing::drainSprites();
    EXPECT_EQ(source.asked.size(), 3);
    EXPECT_FALSE(WaveFrames::finished());
}

TEST_F(Wave, ManyBordersStartOneLoad) {
    MapSource source;
    WaveFrames::reset();
    WaveFrames::useSource(&source);
    WaveBorder a, b, c;
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(WaveFrames::loadsStarted(), 1);
    // The source is empty, so the load ends at its first file and asks for nothing else.
    EXPECT_EQ(source.asked, QStringList{QStringLiteral("assets/cosmetics/wave/wave.json")});
    WaveFrames::useSource(nullptr);
}

// The angle and radius of every point a path moves or draws a line to (the hole's curves left out).
std::vector<std::pair<double, double>> polarPoints(const canvas::Path& path) {
    // Angles come from atan2 in the range -pi to pi and, with y growing downwards, are negative in
    // the upper half.
    std::vector<std::pair<double, double>> out;
    const QPainterPath& p = path.qpath();
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (!e.isMoveTo() && !e.isLineTo()) {
            continue;
        }
        out.emplace_back(std::atan2(e.y, e.x), std::hypot(e.x, e.y));
    }
    return out;
}

TEST_F(Wave, BeforeTheArtTheUpperHalfIsCalm) {
    WaveFrames::reset();
    // No files at all, so the loop stays null and the painter falls back to the default arc from
    // -pi to 0.
    MapSource empty;
    WaveFrames::useSource(&empty);
    WaveBorder wave;
    EXPECT_EQ(wave.stillTime(), 0);
    for (double t : {0.0, 1.3, 5.0}) {
        canvas::CallLogCanvas log;
        wave.paintFront(log, QPointF(100, 100), 54, t);
        EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 0);
        EXPECT_EQ(log.count(QStringLiteral("drawVertices")), 0);
        const double s = wave.seaRadius();
        for (auto [angle, radius] : polarPoints(wave.seaPath())) {
            // On the arc calm is 0 and each point must lie on the sea's radius. The 0.4 rad kept
            // off both ends leaves out the edge of the ramp, where the sideways pull may carry a
            // rippled point over; radius > 54 leaves out the hole, at 53.4.
            if (angle < -0.4 && angle > -M_PI + 0.4 && std::abs(radius - s) > 1e-9 && radius > 54) {
                ADD_FAILURE() << "ripple at " << angle << " radius " << radius << " t " << t;
                break;
            }
        }
        for (auto [angle, radius] : polarPoints(wave.foamPath())) {
            // Foam begins about 0.175 rad beyond the arc, where the sine is 0.17; the lower bound
            // of 0.1 leaves room for the ripples' pull.
            EXPECT_GT(std::sin(angle), 0.1) << "foam in the calm half at " << angle;
        }
    }
    WaveFrames::useSource(nullptr);
}

TEST_F(Wave, SwellLightBeforeTheFirstPictureAndThePicturesFromIt) {
    ASSERT_TRUE(load(waveJson()).isEmpty());
    // The radii 29.9 and 30 stand on both sides of the cut between the chat and the card clip,
    // both at time 1.75, in frame 3.
    struct Case {
        double radius, t;
        int pictures, swells;
        double pictureWidth;
    };
    // Frames of 0.5 s: 0 and 1 are the swell, 2 and 3 have pictures (8 × 6 in the clip's pixels).
    for (const Case& c : {Case{54, 0.75, 0, 1, 0}, Case{54, 1.25, 1, 0, 8}, Case{29.9, 1.75, 1, 0, 8},
                          Case{30, 1.75, 1, 0, 8}}) {
        SCOPED_TRACE(QStringLiteral("r %1 t %2").arg(c.radius).arg(c.t).toStdString());
        WaveBorder wave;
        canvas::CallLogCanvas log;
        wave.paintFront(log, QPointF(100, 100), c.radius, c.t);
        const auto pictures = log.named(QStringLiteral("drawImageRect"));
        ASSERT_EQ(int(pictures.size()), c.pictures);
        // Frame 1 is one before the first picture: the fade is about 0.07 and the peak of 0.31
        // gives full growth, still above the 0.01 at which swellLight gives up.
        EXPECT_EQ(log.count(QStringLiteral("drawVertices")), c.swells);
        if (!pictures.empty()) {
            // Scaled by s / sea of the size's clip: card sea 20 from radius 30, chat sea 10 below.
            const double sea = c.radius >= 30 ? 20 : 10;
            EXPECT_NEAR(pictures[0].transform.m11(), wave.seaRadius() / sea, 1e-9);
            EXPECT_EQ(pictures[0].bounds, QRectF(10 - 20, 4 - 20, 8, 6));
        }
    }
}

// The fixture's curl heights are positive, so the clamp in seaBand is what keeps the edge down. In
// frame 2 at u = 0.4 the profile gives 0.2 of the sea's radius, which must come out as 0; at u =
// 0.8 it gives 0.28 and must show.
TEST_F(Wave, TheOpenCurlNeverRaisesTheSea) {
    ASSERT_TRUE(load(waveJson()).isEmpty());
    WaveBorder wave;
    canvas::CallLogCanvas log;
    wave.paintFront(log, QPointF(0, 0), 54, 1.25);  // frame 2, open from 0.2 to 0.6
    const WaveBorder::Arc arc = WaveBorder::arcOf(WaveFrames::loop());
    int open = 0, raised = 0;
    for (auto [angle, radius] : polarPoints(wave.seaPath())) {
        if (radius < 54) {
            continue;  // the inner circle
        }
        const double u = WaveBorder::along(arc, angle);
        if (u >= 0.21 && u <= 0.59) {
            ++open;
            EXPECT_LE(radius, wave.seaRadius() + 1e-6);
        } else if (u > 0.65 && u < 0.95) {
            raised += radius > wave.seaRadius() + 1;
        }
    }
    // Without these counts the test would also pass if no point fell into either stretch.
    EXPECT_GT(open, 0);
    EXPECT_GT(raised, 0);
}

// The sea laid by hand on a raster canvas against its fill recorded and played back, on one painter
// through its frames (its kept gradient remade as the place moves within a pixel or the ratio changes,
// and grown as a swell reaches out): on and off the pixel grid, at whole and fractional ratios, over a
// clear and a coloured ground, under a clip through the ring, scaled unevenly, and turned (drawn through
// the canvas then, as under the clip).
TEST_F(Wave, TheSeaLaidByHandIsItsFill) {
    ASSERT_TRUE(load(waveJson()).isEmpty());
    struct Case {
        const char* name;
        double radius;
        double ratio;
        QPointF centre;
        std::optional<QRectF> clip;
        QTransform transform;
    };
    const Case cases[] = {
        {"on the grid", 54, 1, {90, 90}, std::nullopt, {}},
        {"off the grid at 1.5", 54, 1.5, {90.3, 89.6}, std::nullopt, {}},
        {"small at 2", 24, 2, {90.7, 90.2}, std::nullopt, {}},
        {"small at 1.25", 24, 1.25, {90.1, 89.9}, std::nullopt, {}},
        {"clipped through the ring", 54, 1, {90, 90}, QRectF(40.5, 20, 70, 150), {}},
        {"scaled unevenly", 54, 1, {70, 80}, std::nullopt, QTransform::fromScale(1.25, 0.9)},
        {"turned",
         54,
         1,
         {90, 90},
         std::nullopt,
         QTransform().translate(90, 90).rotate(12).translate(-90, -90)},
    };
    for (const QRgb ground : {QRgb(0), QRgb(0xFF203040)}) {
        // fast lives through all cases of a ground, so its kept gradient is used and remade from
        // case to case; plain is new for each time and starts with nothing kept.
        WaveBorder fast;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QImage image(int(std::ceil(180 * c.ratio)), int(std::ceil(180 * c.ratio)),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(ground);
            // The swell (frames 0 and 1), then the pictures, twice round the loop.
            for (const double t : {0.1, 0.75, 1.25, 1.9, 2.6}) {
                WaveBorder plain;
                const auto front = [&](WaveBorder& wave) {
                    return [&](canvas::Canvas& canvas) {
                        canvas.save();
                        if (c.clip) {
                            // Clipped before the transform, so the rectangle is neither scaled nor
                            // turned with the wave.
                            canvas.clipRect(*c.clip);
                        }
                        canvas.transform(c.transform);
                        wave.paintFront(canvas, c.centre, c.radius, t);
                        canvas.restore();
                    };
                };
                const QImage a = canvas::testing::paintedOn(image, false, front(fast));
                const QImage b = canvas::testing::paintedOn(image, true, front(plain));
                EXPECT_LE(canvas::testing::maxDifference(a, b), 3) << t << " ground " << ground;
            }
        }
    }
}

TEST_F(Wave, RegistryRow) {
    auto art = borderArtFor(QStringLiteral("border.wave"));
    // The cast yields null if the name leads to no border or to one of another class.
    EXPECT_TRUE(std::dynamic_pointer_cast<WaveBorder>(art));
}

}  // namespace
}  // namespace zt::cosmetics
