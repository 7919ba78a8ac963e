// The picture art: size classes and substitutes of decoded stills, one read per path and failed paths
// left alone, the still for negative or NaN times; animations (decode widths, the limits that play
// only the first frame, end times and `indexAt`, the stream limit, the idle sweep, late results of a
// dropped animation); and the picture painters (nine-patch pieces of bubbles and card frames, hats
// by layer, the reach of a picture border, the plate's cache key and window).

#include "core/cosmetics/art_pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>

#include "core/content/asset_source.h"
#include "core/cosmetics/art_animations.h"
#include "core/cosmetics/art_painters.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/canvas/call_log_canvas.h"
#include "testing/support/test_support.h"

namespace zt::cosmetics {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// Encodes a plain opaque image as real PNG bytes, so the tests run the actual decoder; only the
// size matters to them.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The path comes from the name alone, so two items of one name share their reads, decodes and
// failures. The declared width and height are not checked against any bytes here; a test passes
// the same numbers to `png()`. The kind is a default that the painter tests replace.
ArtItem pictureItem(const QString& name, int width, int height, bool animated = false) {
    ArtItem item;
    item.id = "profile." + name;
    item.kind = CosmeticKind::profileEffect;
    item.picture = "assets/cosmetics/art/" + name + ".png";
    item.width = width;
    item.height = height;
    item.animated = animated;
    return item;
}

// Counts reads and fails every one.
class MissingAssets final : public AssetSource {
public:
    QCoro::Task<QString> loadString(QString, bool) override { co_return QString(); }
    QCoro::Task<QByteArray> loadBytes(QString path) override {
        ++reads;
        throw std::runtime_error(QString("no " + path).toStdString());
        // Never reached, but a `co_return` makes the function a coroutine: the exception is kept
        // in the task and comes out where the task is awaited, not at the call.
        co_return QByteArray();
    }
    int reads = 0;
};

// The pictures and animations live in static state shared by the whole process, so both ends of a
// test empty it. Any path without an entry in the debug files falls through to `missing_` and
// fails.
class ArtPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An earlier test's decode still out would land in this one's counts.
        zt::cosmetics::testing::drainSprites();
        ArtPictures::clear();
        ArtPictures::debugFiles().clear();
        ArtPictures::useSource(&missing_);
        ArtAnimations::clear();
    }
    void TearDown() override {
        ArtPictures::debugFiles().clear();
        // The source points at a member of this fixture, so it is taken back before the fixture is
        // destroyed.
        ArtPictures::useSource(nullptr);
        ArtPictures::clear();
        ArtAnimations::clear();
    }

    // Asks for the item at `px` until that size class is decoded; answers the image.
    QImage decodedAt(const ArtItem& item, double px) {
        // The wait is for the capped class, not for `px`: a 200 px picture asked at 300 is pending
        // under 200. The first ask starts the decode, the second fetches what it stored. The wait
        // only shows that the decode is over, so a failed one would come back as a null image.
        const int c = ArtPictures::classFor(item.width, px);
        ArtPictures::image(item, px);
        EXPECT_TRUE(spinUntil([&] { return !ArtPictures::pending(item.picture, c); }));
        return ArtPictures::image(item, px);
    }

    MissingAssets missing_;
};

TEST_F(ArtPicturesTest, SizeClassesAreCappedByThePicture) {
    // The class is the first one at least as wide as asked, then capped by the picture: 97 gives
    // 160, while 300 gives 384 and is cut to 200. Even the smallest class is capped, so 80 at 10
    // stays 80. Past 1920, or for NaN, the picture's own width is used.
    const struct {
        int picture;
        double px;
        int expected;
    } cases[] = {
        {200, 300, 200},  {1024, 2000, 1024}, {2000, 50, 96},     {2000, 96, 96},    {2000, 97, 160},
        {2000, 384, 384}, {2000, 1920, 1920}, {4000, 1921, 4000}, {4000, NAN, 4000}, {80, 10, 80},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArtPictures::classFor(c.picture, c.px), c.expected) << c.picture << " at " << c.px;
    }
}

TEST_F(ArtPicturesTest, DecodesAtTheClassWidthOrFullSize) {
    const ArtItem small = pictureItem("small", 200, 100);
    // The bytes go in before the first ask, since a path that failed once would stay failed for
    // the rest of the test.
    ArtPictures::debugFiles().insert(small.picture, png(200, 100));
    // The first ask starts the decode on the pool; a small picture's decode may already be done by the
    // time the ask looks again, and then it is answered at once.
    const QImage first = ArtPictures::image(small, 300);
    EXPECT_TRUE(first.isNull() || first.size() == QSize(200, 100)) << first.size().width();
    const QImage full = decodedAt(small, 300);
    EXPECT_EQ(full.size(), QSize(200, 100));
    // Still 1 after several asks: the later ones were answered from memory without a second
    // decode.
    EXPECT_EQ(ArtPictures::revision(small), 1);

    const ArtItem wide = pictureItem("wide", 1000, 500);
    ArtPictures::debugFiles().insert(wide.picture, png(1000, 500));
    // 90 falls in the 96 class, and the height follows the picture's shape: 96 × 500 / 1000 = 48.
    EXPECT_EQ(decodedAt(wide, 90).size(), QSize(96, 48));
    // Both stills count, at four bytes a pixel: 80,000 + 18,432 = 98,432.
    EXPECT_EQ(ArtPictures::decodedBytes(), 200 * 100 * 4 + 96 * 48 * 4);
}

TEST_F(ArtPicturesTest, MissingSizesAreServedByTheBestOtherSize) {
    const ArtItem item = pictureItem("sub", 1000, 500);
    ArtPictures::debugFiles().insert(item.picture, png(1000, 500));
    decodedAt(item, 96);
    {
        // The ask needs the 384 decode not to have landed yet, while the wait after the block
        // needs it to finish, so the guard lives only for this scope.
        const zt::cosmetics::testing::HeldPool held;
        EXPECT_EQ(ArtPictures::image(item, 384).width(), 96) << "only the 96 class is there";
    }
    ASSERT_TRUE(spinUntil([&] { return !ArtPictures::pending(item.picture, 384); }));

    const ArtItem other = pictureItem("sub2", 1000, 500);
    ArtPictures::debugFiles().insert(other.picture, png(1000, 500));
    // With 256 and 576 in memory, an ask for 384 has one candidate on each side, which tells
    // "narrowest at least as wide" apart from "nearest".
    decodedAt(other, 256);
    decodedAt(other, 576);
    {
        const zt::cosmetics::testing::HeldPool held;
        EXPECT_EQ(ArtPictures::image(other, 384).width(), 576) << "the narrowest at least as wide";
        EXPECT_EQ(ArtPictures::image(other, 1280).width(), 576) << "else the widest";
    }
    EXPECT_TRUE(spinUntil([&] {
        return !ArtPictures::pending(other.picture, 384) &&
               !ArtPictures::pending(other.picture, ArtPictures::classFor(other.width, 1280));
    }));
    // Four sizes (256, 576, 384 and 1000) came out of that single read.
    EXPECT_EQ(ArtPictures::reads(other.picture), 1) << "one read of the bytes per path";
}

TEST_F(ArtPicturesTest, TheNewestDecodeStaysOverTheBudget) {
    // At four bytes a pixel this is 27,040,000 bytes, more than the whole budget of 25,165,824. An
    // ask for 4000 is past the last class and so decodes the full 2600.
    const ArtItem huge = pictureItem("huge", 2600, 2600);
    ArtPictures::debugFiles().insert(huge.picture, png(2600, 2600));
    EXPECT_EQ(decodedAt(huge, 4000).width(), 2600);
    EXPECT_GT(ArtPictures::decodedBytes(), ArtPictures::kBudget);
    const ArtItem next = pictureItem("next", 200, 200);
    ArtPictures::debugFiles().insert(next.picture, png(200, 200));
    // Storing the second still finds the total over budget. The one just stored is exempt, so the
    // huge one goes and 160,000 bytes remain.
    decodedAt(next, 200);
    EXPECT_FALSE(ArtPictures::decoded(huge.picture, 2600)) << "the least recent one goes";
    EXPECT_TRUE(ArtPictures::decoded(next.picture, 200));
    EXPECT_EQ(ArtPictures::decodedBytes(), 200 * 200 * 4);
}

TEST_F(ArtPicturesTest, AnUnreadablePathIsNeverTriedAgain) {
    // Animated on purpose: the ask at t = 1 further down would otherwise open an animation, and a
    // failed path must stop that too.
    const ArtItem item = pictureItem("gone", 300, 300, /*animated=*/true);
    ArtPictures::image(item, 96);
    ASSERT_TRUE(spinUntil([&] { return ArtPictures::failed(item.picture); }));
    EXPECT_EQ(missing_.reads, 1);
    EXPECT_TRUE(ArtPictures::frame(item, 160, 1.0).isNull());
    EXPECT_TRUE(ArtPictures::image(item, 576).isNull());
    EXPECT_EQ(ArtAnimations::size(), 0) << "no animation is asked for a failed path";
    // Spins on a condition that never holds, giving a wrongly started second read time to show up
    // in the count. The false result is expected and ignored.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(missing_.reads, 1);
}

TEST_F(ArtPicturesTest, NegativeOrNaNTimesGiveTheStill) {
    const ArtItem item = pictureItem("still", 200, 200, /*animated=*/true);
    ArtPictures::debugFiles().insert(item.picture, png(200, 200));
    // NaN compares false with everything, so a plain `t < 0` check would let it through to the
    // animations; −0.001 covers the values just below zero.
    for (const double t : {-1.0, -0.001, double(NAN)}) {
        ArtPictures::frame(item, 200, t);
    }
    EXPECT_EQ(ArtAnimations::size(), 0);
    EXPECT_TRUE(spinUntil([&] { return ArtPictures::decoded(item.picture, 200); }));
    EXPECT_EQ(ArtPictures::frame(item, 200, NAN).width(), 200);
}

// ---- Animations ----

struct FakeFrames {
    // One entry per frame, so the length of the list is also the frame count.
    QList<int> durationsMs;
    QSize size{4, 4};
    std::shared_ptr<async::Completer<void>> gate;  // when set, every frame waits for it
};

// Holds its own copy of the frames, taken when the animation opens: changing `frames_` afterwards
// affects only animations opened later. The gate is shared by pointer, so completing it from the
// test still releases this copy.
class FakeCodec final : public ArtCodec {
public:
    explicit FakeCodec(FakeFrames frames) : frames_(std::move(frames)) {}
    int frameCount() const override { return int(frames_.durationsMs.size()); }
    QCoro::Task<ArtFrame> nextFrame() override {
        if (frames_.gate) {
            async::SharedResult<void> open = frames_.gate->result();
            co_await open;
        }
        QImage image(frames_.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Wraps round to frame 0 after the last one, so a codec can be read for as many loops as
        // wanted. The `max` keeps an empty list from dividing by zero, and `value()` then gives a
        // duration of 0.
        const int i = next_++ % std::max<int>(1, frames_.durationsMs.size());
        co_return ArtFrame{image, frames_.durationsMs.value(i)};
    }

private:
    FakeFrames frames_;
    int next_ = 0;
};

// Runs the animations on a fake clock and fake codecs. Without a gate none of the fake coroutines
// suspends, so an animation has finished opening when `open()` returns and the tests look at its
// playback at once, without spinning.
class ArtAnimationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArtAnimations::clear();
        ArtAnimations::useClock(&clock_);
        ArtAnimations::useCodecs(
            [this](QByteArray, std::optional<QSize>) -> QCoro::Task<std::unique_ptr<ArtCodec>> {
                // The bytes and the wanted size are ignored: frames always come in the size set in
                // `frames_`, whatever width the animation asked for.
                co_return std::make_unique<FakeCodec>(frames_);
            });
    }
    void TearDown() override {
        // The clock and the factory's captured `this` both point into the fixture, so the
        // animations go first and then both hooks are put back.
        ArtAnimations::clear();
        ArtAnimations::useCodecs({});
        ArtAnimations::useClock(nullptr);
    }

    // The content is filler that no fake codec reads; only its length counts, against the limit on
    // file size.
    static ArtBytesLoader bytes(qint64 size = 100) {
        return [size]() -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray(int(size), 'x'); };
    }
    // Uses `side` as picture width, picture height and wanted width. The sides used here are
    // multiples of 16, so the decode width equals `side` and `find(path, side)` hits the same
    // entry.
    ArtAnimation& open(const QString& path, int side = 64, qint64 size = 100) {
        return ArtAnimations::get(path, side, side, bytes(size), side);
    }

    async::FakeClock clock_;
    FakeFrames frames_{{40, 40, 40}, {4, 4}, nullptr};
};

TEST_F(ArtAnimationsTest, DecodeWidthsAreMultiplesOfSixteen) {
    // Rounded up to the next 16 and capped by the picture: 50 gives 64, and 310 gives 320, cut to
    // 300. The floor of 16 wins over the cap, so a 10 px picture still gets 16.
    EXPECT_EQ(ArtAnimations::decodeWidth(300, 50), 64);
    EXPECT_EQ(ArtAnimations::decodeWidth(300, 310), 300);
    EXPECT_EQ(ArtAnimations::decodeWidth(10, 50), 16);
    EXPECT_EQ(ArtAnimations::decodeWidth(300, 0), 16);
    ArtAnimation& a = ArtAnimations::get("a.gif", 300, 150, bytes(), 50);
    EXPECT_EQ(a.width(), 64);
    EXPECT_EQ(a.height(), 32);
    // 60 also rounds up to 64, so it has the same key as the ask for 50, and the height stays 64 ×
    // 150 / 300 = 32.
    EXPECT_EQ(&ArtAnimations::get("a.gif", 300, 150, bytes(), 60), &a) << "one animation serves nearby sizes";
}

TEST_F(ArtAnimationsTest, WhatPlaysOnlyItsFirstFrame) {
    // Each case breaks one limit and keeps within the others. `reason` is only printed when a
    // check fails; the log is checked by key, not by text.
    const struct {
        const char* path;
        QList<int> frames;
        qint64 bytes;
        const char* reason;
    } cases[] = {
        {"one.gif", {40}, 100, "one frame"},
        {"many.gif", QList<int>(121, 40), 100, "121 frames over 120"},
        {"big.gif", {40, 40}, 5'000'000, "5000000 bytes over 4194304"},
    };
    for (const auto& c : cases) {
        frames_.durationsMs = c.frames;
        ArtAnimation& a = open(c.path, 64, c.bytes);
        EXPECT_EQ(a.playback(), ArtPlayback::firstFrame) << c.path;
        EXPECT_TRUE(a.imageAt(0.5).isNull()) << c.path;
        EXPECT_TRUE(ArtAnimations::logged().contains(a.key())) << c.reason;
    }
    // Asks again for a key that has already logged, so the count stays at the three cases.
    frames_.durationsMs = {40};
    open("one.gif");
    EXPECT_EQ(ArtAnimations::logged().size(), 3) << "each key logs once";

    frames_.durationsMs = {40, 40};
    // The animation is still asked for at 64 px, so it is the size of the codec's frame, 4097
    // wide, that is refused; two frames and 100 bytes are within the other limits.
    frames_.size = QSize(4097, 2);
    EXPECT_EQ(open("wide.gif").playback(), ArtPlayback::firstFrame);
}

TEST_F(ArtAnimationsTest, ShortFramesPlayForATenthOfASecond) {
    // Durations of 0 and 10 ms are both raised to 100 ms while 40 ms is kept, so the end times add
    // up to 0.1, 0.2 and 0.24. The ask at 0.15 lies inside the second frame.
    frames_.durationsMs = {0, 10, 40};
    ArtAnimation& a = open("short.gif");
    ASSERT_EQ(a.playback(), ArtPlayback::held);
    ASSERT_EQ(a.endTimes().size(), 3);
    EXPECT_DOUBLE_EQ(a.endTimes()[0], 0.1);
    EXPECT_DOUBLE_EQ(a.endTimes()[1], 0.2);
    EXPECT_DOUBLE_EQ(a.endTimes()[2], 0.24);
    EXPECT_EQ(a.heldFrames(), 3);
    EXPECT_FALSE(a.imageAt(0.15).isNull());
}

TEST_F(ArtAnimationsTest, IndexAtFindsTheFrameShowing) {
    frames_.durationsMs = {100, 100, 100};
    ArtAnimation& a = open("index.gif");
    // A time equal to an end belongs to the next frame, so 0.1 is frame 1 and 0.3, a whole loop,
    // is frame 0 again. Other times wrap into the loop: 0.65 becomes 0.05, and −0.05 becomes 0.25,
    // which is frame 2.
    const struct {
        double t;
        int index;
    } cases[] = {{0.05, 0}, {0.1, 1}, {0.29, 2}, {0.3, 0}, {0.65, 0}, {-0.05, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(a.indexAt(c.t), c.index) << c.t;
    }
}

TEST_F(ArtAnimationsTest, AtMostThreeStreams) {
    // 2 × 2048 × 2048 × 4 bytes is over the 24 MiB one animation may hold.
    frames_.durationsMs = {40, 40};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(open(u"s%1.gif"_s.arg(i), 2048).playback(), ArtPlayback::streamed) << i;
    }
    // With three streams running the fourth falls back to its first frame; none of the running
    // ones is stopped for it.
    ArtAnimation& fourth = open("s3.gif", 2048);
    EXPECT_EQ(fourth.playback(), ArtPlayback::firstFrame);
    EXPECT_EQ(ArtAnimations::streamedCount(), 3);

    ArtAnimation& first = *ArtAnimations::find("s0.gif", 2048);
    EXPECT_EQ(first.index(), 0);
    first.imageAt(0.05);  // frame 1 is wanted: one step
    EXPECT_EQ(first.index(), 1);
}

TEST_F(ArtAnimationsTest, IdleAnimationsAreSweptAndTheSweepStops) {
    ArtAnimation& kept = open("kept.gif");
    open("idle.gif");
    EXPECT_TRUE(ArtAnimations::sweeping());
    clock_.advance(6000);
    // Asking for an image counts as use. After the next advance this animation has been idle for 6
    // s and stays, while the other has been idle for 12 s and goes.
    kept.imageAt(0);
    clock_.advance(6000);
    EXPECT_EQ(ArtAnimations::find("idle.gif", 64), nullptr);
    ASSERT_NE(ArtAnimations::find("kept.gif", 64), nullptr);
    // Now 16 s without use, so the last one goes too, and the sweep ends with nothing left to
    // watch. `kept` must not be touched from here on.
    clock_.advance(10'000);
    EXPECT_EQ(ArtAnimations::size(), 0);
    EXPECT_FALSE(ArtAnimations::sweeping());
}

TEST_F(ArtAnimationsTest, LateFramesOfADroppedAnimationAreDiscarded) {
    // Set before opening, because the codec copies `frames_` then. The first frame waits on the
    // gate, so the animation is still opening when it is swept.
    frames_.gate = std::make_shared<async::Completer<void>>();
    ArtAnimation& a = open("late.gif");
    // A share of the ownership, so the animation can be looked at after the registry has let it
    // go.
    const std::shared_ptr<ArtAnimation> held = a.shared_from_this();
    clock_.advance(12'000);
    EXPECT_EQ(ArtAnimations::size(), 0);
    EXPECT_TRUE(held->dropped());
    // Resumes the waiting frame only after the drop. Its result must change nothing: the state
    // stays at opening, with no frames and no end times.
    frames_.gate->complete();
    EXPECT_EQ(held->playback(), ArtPlayback::opening);
    EXPECT_EQ(held->heldFrames(), 0);
    EXPECT_TRUE(held->endTimes().isEmpty());
}

TEST_F(ArtAnimationsTest, RoomForAHeldAnimationSparesTheOnesInUse) {
    // 30 frames of 256 × 256 × 4 bytes: 7.5 MiB each, eight fill the 64 MiB.
    frames_.durationsMs = QList<int>(30, 40);
    for (int i = 0; i < 8; ++i) {
        open(u"h%1.gif"_s.arg(i), 256);
    }
    // The fake frames are really 4 × 4, so this total can only come from the size asked for. It is
    // 62,914,560 of 67,108,864 bytes, and a ninth animation would need 7,864,320 more.
    EXPECT_EQ(ArtAnimations::heldBytes(), 8 * 30 * 256 * 256 * 4);
    // Puts all eight more than a second past their last use; the ask for h0 then makes it the only
    // one in use, which leaves h1 as the oldest that may go.
    clock_.advance(1500);
    ArtAnimations::find("h0.gif", 256)->imageAt(0);
    open("h8.gif", 256);
    EXPECT_NE(ArtAnimations::find("h0.gif", 256), nullptr) << "used within the last second";
    EXPECT_EQ(ArtAnimations::find("h1.gif", 256), nullptr) << "the least recent other one goes";
    EXPECT_EQ(ArtAnimations::find("h8.gif", 256)->playback(), ArtPlayback::held);
}

// ---- Painters ----

class ArtPaintersTest : public ArtPicturesTest {
protected:
    // Each image piece is one `drawImageRect` call, and a fresh log per run keeps the counts
    // apart.
    int drawnPieces(const std::function<void(canvas::CallLogCanvas&)>& paint) {
        canvas::CallLogCanvas log;
        paint(log);
        return log.count("drawImageRect");
    }
};

TEST_F(ArtPaintersTest, BubblesSkipTheirEmptyEdges) {
    ArtItem item = pictureItem("bubble", 304, 85);
    item.kind = CosmeticKind::bubble;
    ArtPictures::debugFiles().insert(item.picture, png(304, 85));
    // Without a decoded picture nothing is drawn, and the piece counts below would all be 0.
    decodedAt(item, 304);
    ArtBubble bubble(item);
    const struct {
        QSizeF size;
        int pieces;
    } cases[] = {{{40, 30}, 6}, {{40, 50}, 6}, {{200, 80}, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(drawnPieces([&](canvas::CallLogCanvas& log) {
                      bubble.paintFrontStill(log, BubbleShape(c.size, Qt::white, 12));
                  }),
                  c.pieces)
            << c.size.width() << " × " << c.size.height();
    }
    EXPECT_EQ(drawnPieces([&](canvas::CallLogCanvas& log) {
                  bubble.paintFront(log, BubbleShape({200, 80}, Qt::white, 12), 1);
              }),
              0)
        << "a still picture is drawn only in the still layer";
    const std::vector<ArtPatch> p = ArtBubble::patchesFor({40, 30});
    // A bubble 30 high shrinks the pieces by 30 / 55, about 0.545: the first starts 6.55 px left
    // of the bubble and ends 15.82 px down, and the fourth reaches 6.55 px past the right side.
    const double a = 30.0 / 55;
    EXPECT_NEAR(p[0].target.left(), -12 * a, 1e-9);
    EXPECT_NEAR(p[0].target.bottom(), 29 * a, 1e-9);
    EXPECT_NEAR(p[3].target.right(), 40 + 12 * a, 1e-9);
}

TEST_F(ArtPaintersTest, CardFramesDrawEdgesOnlyWhenThereIsRoom) {
    EXPECT_EQ(ArtCardFrame::patchesFor({100, 400}, 1, 380).size(), 6u) << "no top or bottom edge";
    EXPECT_EQ(ArtCardFrame::patchesFor({100, 100}, 1, 380).size(), 4u) << "only the corners";
    EXPECT_EQ(ArtCardFrame::patchesFor({340, 500}, 1, 380).size(), 8u);

    ArtItem item = pictureItem("frame", 360, 380);
    item.kind = CosmeticKind::cardFrame;
    ArtPictures::debugFiles().insert(item.picture, png(360, 380));
    decodedAt(item, 360);
    ArtCardFrame frame(item);
    EXPECT_DOUBLE_EQ(frame.designHeight(), 380);
    canvas::CallLogCanvas log;
    frame.paintFront(log, CardShape({340, 500}, 24, Qt::white), 0);
    EXPECT_EQ(log.count("clipPath"), 0) << "no keep-clear rects, no clip path";
    // The rectangle's oval is centred on (180, 0) with a radius of 60, so (180, 10) lies inside
    // the cut and (5, 250) far from it.
    auto clear = std::make_shared<const std::vector<QRectF>>(std::vector<QRectF>{{120, -60, 120, 120}});
    const CardShape kept({340, 500}, 24, Qt::white, clear);
    frame.paintFront(log, kept, 0);
    ASSERT_TRUE(frame.clip().has_value());
    EXPECT_FALSE(frame.clip()->contains({180, 10})) << "the oval is cut away";
    EXPECT_TRUE(frame.clip()->contains({5, 250}));
    const canvas::Path* first = &*frame.clip();
    frame.paintFront(log, kept, 0);
    EXPECT_EQ(&*frame.clip(), first);
}

TEST_F(ArtPaintersTest, HatsDrawOnTheirLayerOnly) {
    ArtItem item = pictureItem("hat", 96, 96);
    item.kind = CosmeticKind::avatarEffect;
    item.hat = HatFit{0.35, -1.15, 0.8, /*front=*/false, {}};
    ArtPictures::debugFiles().insert(item.picture, png(96, 96));
    // Decoded first, so that the 0 for the front shows the layer being skipped and not a picture
    // still missing.
    decodedAt(item, 96);
    ArtHat hat(item);
    EXPECT_EQ(drawnPieces([&](canvas::CallLogCanvas& log) { hat.paintFront(log, {60, 60}, 30, 0); }), 0);
    EXPECT_EQ(drawnPieces([&](canvas::CallLogCanvas& log) { hat.paintBack(log, {60, 60}, 30, 0); }), 1);
}

TEST_F(ArtPaintersTest, APictureBorderReachesByItsFit) {
    ArtItem item = pictureItem("ring", 256, 256);
    item.id = "border.testring";
    item.kind = CosmeticKind::border;
    item.ring = RingFit{0.5, 0.5, 0.6, 1.0, 0.2};
    // The item list is shared by the process. It is put back at the end, and the checks between
    // are all non-fatal, so a failing one cannot skip that.
    const QList<ArtItem> before = ArtItems::all();
    ArtItems::use({item});
    EXPECT_NEAR(borderReachBelow(item.id, 54), 11.8, 1e-9);
    EXPECT_NE(dynamic_cast<ArtBorder*>(ArtItems::border(item.id).get()), nullptr);
    // The same id asked for as a bubble gives nothing, since the item's kind is a border.
    EXPECT_EQ(ArtItems::bubble(item.id), nullptr);
    ArtItems::use(before);
}

TEST_F(ArtPaintersTest, PlatesKeyTheirStillByTheRevision) {
    ArtItem item = pictureItem("plate", 340, 100);
    item.id = "nameplate.test";
    item.kind = CosmeticKind::nameplate;
    item.backdrop = BackdropFit{0, 1, QColor(0x1E, 0x2A, 0x44), true, 0.6};
    ArtPlate plate(item);
    EXPECT_EQ(plate.cacheKey(), "art:nameplate.test#0");
    EXPECT_TRUE(plate.isDark());
    EXPECT_DOUBLE_EQ(plate.calmStrength(), 0.6);
    // A 170 × 100 plate shows the picture's left 170 px; a 340 × 50 one its bottom half.
    EXPECT_EQ(plate.window({170, 100}), QRectF(0, 0, 170, 100));
    EXPECT_EQ(plate.window({340, 50}), QRectF(0, 50, 340, 50));
    ArtPictures::debugFiles().insert(item.picture, png(340, 100));
    decodedAt(item, 340);
    // The finished decode raised the revision from 0 to 1, so a still cached under the old key,
    // painted before the picture was there, is not used again.
    EXPECT_EQ(plate.cacheKey(), "art:nameplate.test#1");
    canvas::CallLogCanvas log;
    plate.paintMoving(log, PlateShape{{300, 64}, 12, 1}, 1);
    EXPECT_EQ(log.count("drawImageRect"), 0) << "a still plate has no moving layer";
    plate.paintStill(log, PlateShape{{300, 64}, 12, 1});
    EXPECT_EQ(log.count("drawRect"), 1);
    EXPECT_EQ(log.count("drawImageRect"), 1);
}

}  // namespace
}  // namespace zt::cosmetics
