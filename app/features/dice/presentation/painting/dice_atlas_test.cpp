// Label reliefs, face atlases and the material program: labels of every die, the relief bytes, the
// tiles and levels, one bake per key, what a failure leaves, eviction, and the bake on both paths
// (with the program, and without it when its asset does not load).

#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "core/content/asset_source.h"
#include "features/dice/presentation/painting/dice_face_atlas.h"
#include "features/dice/presentation/painting/dice_glyph_atlas.h"
#include "features/dice/presentation/painting/dice_material_program.h"
#include "features/dice/presentation/painting/dice_shader.h"
#include "features/dice/presentation/painting/dice_texture.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/canvas/raster_canvas.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Gives a baker hook a future that has already finished with an exception, so the failure needs no
// worker thread. The promise is local, but the returned future shares its state and outlives it.
template <typename T>
QFuture<T> failedFuture() {
    QPromise<T> promise;
    promise.start();
    // The exception has to be stored before `finish()`: a finished future ignores later reports,
    // and waiters would then find neither a result nor an error.
    promise.setException(std::make_exception_ptr(std::runtime_error("worker failed")));
    promise.finish();
    return promise.future();
}

// All four are process-wide singletons, so an atlas, a relief or a loaded program left by one test
// would be found by the next.
void resetAll() {
    DiceFaceAtlasCache::instance().resetForTests();
    DiceGlyphCache::instance().resetForTests();
    DiceTextureCache::instance().resetForTests();
    DiceShaderProgram::instance().resetForTests();
}

// Resets on both sides: before, because the plain `TEST` cases here run without this fixture and
// may touch the same singletons; after, so that nothing is left for whatever runs next.
class DiceAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
};

// Table-driven: each row names a die, an optional rolled value and a few pairs of face index (from
// 0) and expected label. Only the d100 rows and the unknown count need more than index + 1.
TEST(DiceGlyphLabels, FacesReadTheirValues) {
    struct Case {
        int sides;
        std::optional<int> value;
        std::vector<std::pair<int, QString>> faceLabels;
    };
    // An unrolled d100 has 20 faces in steps of five, so face 16 reads 5 × 17 = 85. A rolled value
    // takes over one face, and the rows fit (value - 1) mod 20: 37 lands on face 16, 100 on face
    // 19 and 5 on face 4, while the other faces keep their multiples of five. That is why "5" may
    // appear twice.
    const Case cases[] = {
        {6, std::nullopt, {{0, u"1"_s}, {5, u"6"_s}}},
        {20, std::nullopt, {{0, u"1"_s}, {19, u"20"_s}}},
        {100, std::nullopt, {{0, u"5"_s}, {1, u"10"_s}, {16, u"85"_s}, {19, u"100"_s}}},
        {100, 37, {{16, u"37"_s}, {15, u"80"_s}, {17, u"90"_s}}},
        {100, 100, {{19, u"100"_s}, {0, u"5"_s}}},
        {100, 5, {{4, u"5"_s}, {0, u"5"_s}}},
        // An unknown count takes the cube: (i + 1) × (7 ÷ 6) mod 7.
        {7, std::nullopt, {{0, u"1"_s}, {5, u"6"_s}}},
        {7, 7, {{0, u"7"_s}, {1, u"2"_s}}},
    };
    for (const Case& c : cases) {
        // The trace prints 0 for a row without a rolled value.
        SCOPED_TRACE(::testing::Message() << "d" << c.sides << " value " << c.value.value_or(0));
        const GlyphAtlasKey key{c.sides, DiceGlyph::numerals, c.value, 128};
        for (const auto& [face, label] : c.faceLabels) {
            EXPECT_EQ(DiceGlyphCache::labelForFace(DiceMesh::forSides(c.sides), key, face), label) << face;
        }
    }
    // Reads all 20 faces of an unrolled d100, then checks two: the first is 5 and index 9 is 5 ×
    // 10 = 50.
    std::vector<QString> d100;
    for (int i = 0; i < 20; ++i) {
        d100.push_back(
            DiceGlyphCache::labelForFace(DiceMesh::forSides(100), {100, DiceGlyph::numerals, {}, 128}, i));
    }
    EXPECT_EQ(d100.front(), u"5"_s);
    EXPECT_EQ(d100[9], u"50"_s);
}

TEST(DiceGlyphRelief, SlopeAndInkWithoutWrapping) {
    // Transparent: flat everywhere, no ink.
    GlyphReliefRequest clear{QByteArray(8 * 4 * 4, '\0'), 8, 4, 128};
    const QByteArray flat = DiceGlyphCache::bakeGlyphRelief(clear);
    ASSERT_EQ(flat.size(), 8 * 4 * 4);
    // Channel layout of a relief: red and green hold the horizontal and vertical slope with 128 as
    // level, blue holds the ink, and alpha is opaque throughout.
    for (int i = 0; i < 8 * 4; ++i) {
        EXPECT_EQ(uchar(flat[i * 4]), 128);
        EXPECT_EQ(uchar(flat[i * 4 + 1]), 128);
        EXPECT_EQ(uchar(flat[i * 4 + 2]), 0);
        EXPECT_EQ(uchar(flat[i * 4 + 3]), 255);
    }
    // Ink in the leftmost column: full coverage there, a slope beside it, none on the far side.
    const int w = 12, h = 3;
    // Column 11 is far enough from the ink in column 0 that a slope there could come only from
    // sampling that wraps round the row.
    QByteArray inked(w * h * 4, '\0');
    for (int y = 0; y < h; ++y) {
        // Byte 3 of a pixel is its alpha, which is where the bake takes the coverage from; the
        // colour bytes stay zero.
        inked[(y * w) * 4 + 3] = char(255);
    }
    const QByteArray relief = DiceGlyphCache::bakeGlyphRelief({inked, w, h, 128});
    auto px = [&](int x, int y, int c) { return int(uchar(relief[(y * w + x) * 4 + c])); };
    EXPECT_EQ(px(0, 1, 2), 255);
    EXPECT_EQ(px(1, 1, 2), 0) << "ink is the coverage itself, not the blur";
    EXPECT_LT(px(1, 1, 0), 128) << "the height rises away from the ink";
    EXPECT_EQ(px(w - 1, 1, 0), 128) << "no slope wraps round to the far edge";
    EXPECT_EQ(px(1, 1, 1), 128) << "rows alike: no vertical slope, edges repeated";

    // A radius of 1 averages three neighbours, so the lone 3 spreads as 3 ÷ 3 = 1 over indexes 1
    // to 3. These small whole numbers are exact in float, hence the plain equality.
    const std::vector<float> blurred = DiceGlyphCache::boxBlur({0, 0, 3, 0, 0}, 5, 1, 1);
    EXPECT_EQ(blurred, (std::vector<float>{0, 1, 1, 1, 0}));
}

// A relief bake is a task of Qt's global pool; its blur's bands must not wait for another thread of
// that pool, which a machine with one core does not have. Baked there, it equals a bake on this thread.
TEST_F(DiceAtlasTest, AReliefBakeFinishesOnAPoolOfOneThread) {
    constexpr int w = 96, h = 200;
    GlyphReliefRequest request;
    request.width = w;
    request.height = h;
    request.rgba = QByteArray(qsizetype(w) * h * 4, '\0');
    for (int y = 40; y < 160; ++y) {
        for (int x = 20; x < 70; ++x) {
            request.rgba[(qsizetype(y) * w + x) * 4 + 3] = char(255);
        }
    }
    // The reference is baked on the test's own thread, before the pool is narrowed, so it cannot
    // be affected by the limit.
    const QByteArray here = DiceGlyphCache::bakeGlyphRelief(request);
    ASSERT_FALSE(here.isEmpty());

    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // The limit applies to the global pool of the whole process. With one thread, the bake itself
    // occupies the only worker, so any band queued there and waited for would never start.
    pool->setMaxThreadCount(1);
    QFuture<QByteArray> baked =
        QtConcurrent::run([request] { return DiceGlyphCache::bakeGlyphRelief(request); });
    // Polls with a limit instead of calling `result()`, which would block for good if the bake
    // were stuck and hang the test run rather than fail it.
    const bool finished = zt::testing::spinUntil([&] { return baked.isFinished(); }, 10000);
    // Restored before the assertion, because a failing `ASSERT_TRUE` returns at once and would
    // leave later tests with a pool of one thread.
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(finished) << "the bake waited for a thread its own pool did not have";
    EXPECT_EQ(baked.result(), here);
}

// Takes one key through a failed bake and then a bake requested twice, using a hook that counts
// calls and can be switched to fail.
TEST_F(DiceAtlasTest, GlyphAtlasGridSharedBuildAndFailure) {
    int bakes = 0;
    bool fail = true;
    // The hook refers to `bakes` and `fail` in this test's frame. It counts before handing work to
    // the pool, so the counter is not touched from a worker thread.
    DiceGlyphCache::reliefBaker = [&](GlyphReliefRequest request) {
        ++bakes;
        if (fail) {
            return failedFuture<QByteArray>();
        }
        // The worker takes its own copy of the request, since the hook's parameter is gone once
        // the hook returns.
        return QtConcurrent::run([request] { return DiceGlyphCache::bakeGlyphRelief(request); });
    };
    DiceGlyphCache& glyphs = DiceGlyphCache::instance();
    const GlyphAtlasKey key{20, DiceGlyph::numerals, std::nullopt, 128};
    EXPECT_TRUE(testing::failsWith<std::exception>(glyphs.atlasFor(key)));
    EXPECT_EQ(glyphs.readyCount(), 0) << "a failure leaves nothing";

    fail = false;
    std::shared_ptr<const DiceGlyphAtlas> a, b;
    // Stores a task's result through `out`, so both targets must outlive the tasks. The lambda
    // captures nothing and takes the task by value, which keeps everything the suspended coroutine
    // needs in its own frame.
    auto wait = [](QCoro::Task<std::shared_ptr<const DiceGlyphAtlas>> task,
                   std::shared_ptr<const DiceGlyphAtlas>& out) -> QCoro::Task<void> {
        out = co_await std::move(task);
    };
    // QCoro tasks start when called, so both requests are made before the loop below waits for
    // either. Awaiting one after the other would test a finished atlas instead of a shared bake.
    QCoro::Task<void> first = wait(glyphs.atlasFor(key), a);
    QCoro::Task<void> second = wait(glyphs.atlasFor(key), b);
    ASSERT_TRUE(testing::spinUntil([&] { return a && b; }));
    EXPECT_EQ(bakes, 2) << "one failed bake, then one shared by both callers";
    // Compares pointers: both callers hold the same atlas object, not two equal ones.
    EXPECT_EQ(a, b);
    // Twenty faces in five columns need four rows, and with 128-pixel cells the image is 5 × 128 =
    // 640 by 4 × 128 = 512.
    EXPECT_EQ(a->columns, 5);
    EXPECT_EQ(a->rows, 4);
    EXPECT_EQ(a->image.size(), QSize(640, 512));
    // Face 0's cell carries ink at its middle, a cell-less corner none.
    EXPECT_GT(qBlue(a->image.pixel(64, 64)), 128);
    EXPECT_EQ(qBlue(a->image.pixel(2, 2)), 0);

    const GlyphAtlasKey d100{100, DiceGlyph::numerals, 37, 128};
    const GlyphAtlasKey d100Other{100, DiceGlyph::numerals, 38, 128};
    EXPECT_NE(d100.id(), d100Other.id()) << "rolled values are atlases apart";
}

// An atlas of `bytes` bytes in one level, made up for the eviction rules.
std::shared_ptr<const DiceFaceAtlas> atlasOf(int width, int height) {
    auto atlas = std::make_shared<DiceFaceAtlas>();
    // The single level weighs width × height × 4 bytes. Its pixels are left unset, because the
    // cache tests look only at pointers, counts and sizes.
    atlas->levels.emplace_back(width, height, QImage::Format_ARGB32_Premultiplied);
    atlas->facePixels = 0.90625 * 128;
    return atlas;
}

// Leaves the rolled value empty; a test that needs one sets `faceValue` on the returned key.
DiceFaceAtlasKey keyOf(const QString& theme, int sides, int tile) {
    return DiceFaceAtlasKey{theme, sides, std::nullopt, tile};
}

TEST_F(DiceAtlasTest, TilesAndLevels) {
    EXPECT_EQ(DiceFaceAtlasCache::tileForFacePixels(100), 192) << "120 > 116, 120 ≤ 174";
    EXPECT_EQ(DiceFaceAtlasCache::tileForFacePixels(0), 128);
    // A face fills 0.90625 of its tile, so the 384 tile offers 348 pixels. The 120 asked for a
    // face of 100 is a fifth more; at that rate 300 asks for 360, and the largest tile is the
    // answer.
    EXPECT_EQ(DiceFaceAtlasCache::tileForFacePixels(300), 384) << "none fits";
    EXPECT_GE(DiceFaceAtlasCache::screenPixelRatio(), 1.0);

    const std::vector<QByteArray> halvings =
        DiceFaceAtlasCache::bakeAtlasMips({QByteArray(640 * 512 * 4, char(7)), 640, 512, 5});
    // The base is not among the results. 640 pixels in 5 columns make tiles of 128, and halving
    // ends at 16, so the last level is 80 × 64.
    ASSERT_EQ(halvings.size(), 3u) << "tiles 64, 32, 16";
    EXPECT_EQ(halvings[0].size(), 320 * 256 * 4);
    EXPECT_EQ(halvings[2].size(), 80 * 64 * 4);
    // The rounded mean of a 2 × 2 block, (sum + 2) >> 2, on a level 34 px wide in one column.
    QByteArray wide(34 * 2 * 4, '\0');
    // Red bytes of one 2 × 2 block: 1 and 2 in the first row, 2 and 2 in the second, which starts
    // 34 × 4 bytes later. Their sum of 7 tells rounding from truncation, as 7 >> 2 would give 1.
    wide[0] = 1;
    wide[4] = 2;
    wide[34 * 4] = 2;
    wide[34 * 4 + 4] = 2;
    // One column makes the tile 34 pixels wide, so its first halving, 17, is still above the
    // smallest tile of 16 and a level is produced.
    const std::vector<QByteArray> once = DiceFaceAtlasCache::bakeAtlasMips({wide, 34, 2, 1});
    ASSERT_GE(once.size(), 1u);
    EXPECT_EQ(int(uchar(once[0][0])), 2) << "(7 + 2) >> 2";
}

TEST_F(DiceAtlasTest, LargerReadyAtlasServesSmallerRequests) {
    DiceFaceAtlasCache& cache = DiceFaceAtlasCache::instance();
    int halvings = 0;
    // Counts halvings, a step of a real bake, so a count of zero shows that the request below was
    // met from what was already held.
    DiceFaceAtlasCache::mipBaker = [&](AtlasMipRequest request) {
        ++halvings;
        return QtConcurrent::run([request] { return DiceFaceAtlasCache::bakeAtlasMips(request); });
    };
    const auto big = atlasOf(1280, 512);
    cache.keepForTests(keyOf(u"t"_s, 6, 256), big);
    // The empty theme is enough here: a ready atlas with the same theme name and die answers
    // before anything would have to be painted.
    EXPECT_EQ(testing::await(cache.atlasFor(keyOf(u"t"_s, 6, 192), DiceThemeSpec{})), big);
    EXPECT_EQ(halvings, 0) << "nothing baked";
    EXPECT_EQ(cache.peek(keyOf(u"t"_s, 6, 384)), nullptr) << "a smaller atlas never serves a larger tile";
    EXPECT_EQ(cache.peek(keyOf(u"t"_s, 8, 128)), nullptr) << "nor another die";
    // For a d100 the rolled value must match as well, because it changes a label; a tile of the
    // right size is not enough.
    DiceFaceAtlasKey d100 = keyOf(u"t"_s, 100, 128);
    d100.faceValue = 37;
    cache.keepForTests(d100, atlasOf(640, 512));
    d100.faceValue = 38;
    EXPECT_EQ(cache.peek(d100), nullptr) << "a d100 of another value is another atlas";
}

TEST_F(DiceAtlasTest, EvictionByCountAndBytesKeepsTheNewest) {
    DiceFaceAtlasCache& cache = DiceFaceAtlasCache::instance();
    // 25 atlases of 64 × 64 × 4 = 16,384 bytes come to about 0.4 MB, so the limit of 24 entries is
    // what evicts here, not the byte limit.
    for (int i = 0; i < 25; ++i) {
        cache.keepForTests(keyOf(u"small"_s + QString::number(i), 6, 128), atlasOf(64, 64));
        if (i == 1) {
            // Called for its effect on the order, not its result. It has to wait for small1 to
            // exist, so that small1 becomes the oldest entry when the 25th arrives.
            cache.peek(keyOf(u"small0"_s, 6, 128));  // touched: now newer than small1
        }
    }
    EXPECT_EQ(cache.readyCount(), 24);
    EXPECT_TRUE(cache.peek(keyOf(u"small0"_s, 6, 128)));
    EXPECT_FALSE(cache.peek(keyOf(u"small1"_s, 6, 128))) << "the least recently used went";

    cache.resetForTests();
    // 2896 × 2896 × 4 is 33,547,264 bytes. Two fit within `kMaxBytes` and a third does not, so the
    // byte limit evicts while the count is far below 24.
    const int side = 2896;  // about 32 MiB each
    for (int i = 0; i < 3; ++i) {
        cache.keepForTests(keyOf(u"large"_s + QString::number(i), 20, 384), atlasOf(side, side));
    }
    EXPECT_EQ(cache.readyCount(), 2);
    EXPECT_LE(cache.bytesHeld(), DiceFaceAtlasCache::kMaxBytes);
    EXPECT_FALSE(cache.peek(keyOf(u"large0"_s, 20, 384)));

    cache.resetForTests();
    // One atlas of 5000 × 4000 × 4 = 80,000,000 bytes: evicting it to meet the limit would leave
    // the caller's newest atlas uncached.
    cache.keepForTests(keyOf(u"huge"_s, 20, 384), atlasOf(5000, 4000));
    EXPECT_EQ(cache.readyCount(), 1) << "the newest stays even alone above the limit";
}

// Fails the halving step of a bake, then repeats the same key with a working one, to show that the
// error is passed on but not remembered.
TEST_F(DiceAtlasTest, FailingHalvingLeavesNothingAndTheNextRequestBakes) {
    DiceFaceAtlasCache& cache = DiceFaceAtlasCache::instance();
    DiceShaderProgram::instance().setLoadFailsForTests(true);  // the quick plain path
    DiceFaceAtlasCache::mipBaker = [](AtlasMipRequest) { return failedFuture<std::vector<QByteArray>>(); };
    const DiceThemeSpec theme = resolveDiceTheme(u"classic-ivory"_s);
    const DiceFaceAtlasKey key{DiceFaceAtlasKey::themeKeyOf(theme), 6, std::nullopt, 128};
    EXPECT_TRUE(testing::failsWith<std::exception>(cache.atlasFor(key, theme)));
    EXPECT_FALSE(cache.peek(key));
    // The in-flight entry must go too; otherwise the next request for this key would join the bake
    // that has already failed.
    EXPECT_FALSE(cache.isBaking(key));

    DiceFaceAtlasCache::mipBaker = [](AtlasMipRequest request) {
        return QtConcurrent::run([request] { return DiceFaceAtlasCache::bakeAtlasMips(request); });
    };
    const auto atlas = testing::await(cache.atlasFor(key, theme));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(cache.peek(key), atlas);
}

// The bake on both paths: the layout, the levels, the outlines in their cells, and a face painted
// where its outline says.
void expectBakedD6(const DiceFaceAtlas& atlas) {
    // The `ASSERT` lines leave only this helper, not the test that calls it; they guard the
    // indexing below from reading past a short list.
    ASSERT_EQ(atlas.levels.size(), 4u) << "tiles 128, 64, 32, 16";
    EXPECT_EQ(atlas.levels[0].size(), QSize(640, 256));
    EXPECT_EQ(atlas.levels[3].size(), QSize(80, 32));
    EXPECT_DOUBLE_EQ(atlas.facePixels, 0.90625 * 128);
    ASSERT_EQ(atlas.outlines.size(), 6u);
    for (int f = 0; f < 6; ++f) {
        // Cells fill row by row, five to a row: face 5 is at column 5 % 5 = 0 and row 5 / 5 = 1,
        // so its cell starts at (0, 128).
        const QRectF cell((f % 5) * 128, (f / 5) * 128, 128, 128);
        ASSERT_EQ(atlas.outlines[size_t(f)].size(), 4u);
        QPointF middle;
        for (const QPointF& p : atlas.outlines[size_t(f)]) {
            // A face of 116 pixels centred in a 128-pixel cell leaves 6 on each side; asking for 5
            // allows a pixel of tolerance while still catching an outline that strays towards a
            // neighbour.
            EXPECT_TRUE(cell.adjusted(5, 5, -5, -5).contains(p)) << "face " << f;
            // Adding a quarter of each of the four corners gives their mean, the middle of the
            // face, where the paint must be opaque.
            middle += p / 4;
        }
        EXPECT_EQ(qAlpha(atlas.levels[0].pixel(middle.toPoint())), 255) << "face " << f;
    }
    EXPECT_EQ(qAlpha(atlas.levels[0].pixel(640 - 3, 255)), 0) << "the unused sixth cell of row 2 stays clear";
}

TEST_F(DiceAtlasTest, BakesWithTheProgramAndWithoutIt) {
    const DiceThemeSpec theme = resolveDiceTheme(u"classic-ivory"_s);
    const DiceFaceAtlasKey key{DiceFaceAtlasKey::themeKeyOf(theme), 6, std::nullopt, 128};
    DiceFaceAtlasCache& cache = DiceFaceAtlasCache::instance();

    const auto shaded = testing::await(cache.atlasFor(key, theme));
    ASSERT_TRUE(shaded);
    EXPECT_TRUE(DiceShaderProgram::instance().loaded()) << "the build ships the program's asset";
    expectBakedD6(*shaded);
    EXPECT_EQ(DiceGlyphCache::instance().readyCount(), 1) << "labels came from a relief atlas";

    // Without this the second request, which has the same key, would be answered with the shaded
    // atlas. `shaded` itself survives the reset because the test shares its ownership.
    resetAll();
    DiceShaderProgram::instance().setLoadFailsForTests(true);
    // Set up before the first bake that fails to load the program, so that it sees the warning,
    // and kept over the d8 bake to show that no second one follows.
    async::testing::LogCapture log;
    const auto plain = testing::await(DiceFaceAtlasCache::instance().atlasFor(key, theme));
    ASSERT_TRUE(plain);
    expectBakedD6(*plain);
    EXPECT_EQ(DiceGlyphCache::instance().readyCount(), 0) << "the painter's own labels";
    EXPECT_NE(shaded->levels[0], plain->levels[0]) << "two different paths";

    // Another die cannot be served from the d6 atlas, so this forces a second bake that needs the
    // program again.
    DiceFaceAtlasKey d8 = key;
    d8.sides = 8;
    ASSERT_TRUE(testing::await(DiceFaceAtlasCache::instance().atlasFor(d8, theme)));
    EXPECT_EQ(DiceShaderProgram::instance().loadAttempts(), 1) << "a failed load is never retried";
    EXPECT_EQ(log.count(QtWarningMsg, u"Dice material shader unavailable, using CPU shading: "_s), 1);
}

TEST(DiceShaderProgramAsset, DeclaresTheInputsInOrder) {
    const std::optional<QByteArray> shipped =
        BuiltInAssets::read(QString::fromLatin1(DiceShaderProgram::kAssetPath));
    ASSERT_TRUE(shipped);
    QString error;
    EXPECT_TRUE(DiceShaderProgram::resolve(*shipped, &error)) << error.toStdString();

    QByteArray missingOne = *shipped;
    // If the asset no longer held this exact text, the replacement would do nothing, `resolve`
    // would accept the source and the expectation would fail, so the edit cannot go stale
    // unnoticed.
    missingOne.replace("uniform float darkInk;", "");
    EXPECT_FALSE(DiceShaderProgram::resolve(missingOne, &error));
    // One sampler is added at the front and another removed, which keeps their number the same and
    // leaves a sampler ahead of the floats.
    QByteArray samplerFirst = "uniform sampler2D early;\n" + *shipped;
    samplerFirst.replace("uniform sampler2D artworkColor;", "");
    EXPECT_FALSE(DiceShaderProgram::resolve(samplerFirst, &error)) << "floats come first";
    QByteArray other = *shipped;
    other.replace("program: dice_material", "program: something_else");
    EXPECT_FALSE(DiceShaderProgram::resolve(other, &error));
}

// Records the uniforms of every face the painter draws with it.
class RecordingProgram final : public canvas::FragmentShader {
public:
    // Every clone gets the same list, so the records of all faces end up where the test can read
    // them.
    explicit RecordingProgram(std::shared_ptr<std::vector<std::vector<float>>> seen)
        : seen_(std::move(seen)) {}
    canvas::Premul shade(double, double) const override { return {1, 1, 1, 1}; }
    // Recording happens on cloning: the painter sets a face's floats and then clones the shader to
    // draw it, so the list gains one entry per drawn face. The clone starts without those floats,
    // which does no harm as `shade` ignores them.
    std::unique_ptr<canvas::FragmentShader> clone() const override {
        std::vector<float> floats;
        for (int i = 0; i < DiceMaterialProgram::kFloatCount; ++i) {
            floats.push_back(floatAt(i));
        }
        seen_->push_back(floats);
        return std::make_unique<RecordingProgram>(seen_);
    }

private:
    std::shared_ptr<std::vector<std::vector<float>>> seen_;
};

TEST(DiceMaterialProgramInputs, PainterSetsEverySlotOfAFace) {
    const DiceMesh& mesh = DiceMesh::forSides(6);
    auto seen = std::make_shared<std::vector<std::vector<float>>>();
    DieRender die;
    die.mesh = &mesh;
    // Turns face 0 squarely to the viewer. A cube seen that way shows just this face, so a single
    // record is expected and its normal must be +z.
    die.orientation = Quat::between(mesh.faces()[0].normal);
    die.value = 1;
    die.centre = QPointF(64, 64);
    die.size = 40;
    auto glyphs = std::make_shared<DiceGlyphAtlas>();
    // The blank image has the layout of a real d6 relief atlas, 5 × 2 cells of 128 pixels, from
    // which the glyph cell's size is derived.
    glyphs->image = QImage(640, 256, QImage::Format_RGBA8888);
    glyphs->image.fill(0);
    glyphs->columns = 5;
    glyphs->rows = 2;
    die.glyphAtlas = glyphs;
    QImage material(64, 64, QImage::Format_RGBA8888);
    material.fill(QColor(128, 128, 255, 128));
    DiceThemeSpec theme = resolveDiceTheme(u"classic-ivory"_s);
    DicePainter painter;
    painter.dice = DicePainter::list({die});
    painter.theme = theme;
    painter.shader = std::make_shared<RecordingProgram>(seen);
    painter.baseImage = material;
    // Selects bake mode, which the light and `kBakeMode` checks below depend on.
    painter.flat = true;
    QImage target(128, 128, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    canvas::RasterCanvas canvas(target);
    painter.paint(canvas, QSizeF(128, 128));
    canvas.end();

    ASSERT_EQ(seen->size(), 1u) << "only the face turned to the viewer";
    const std::vector<float>& s = seen->front();
    const FaceFrame& frame = mesh.frames()[0];
    // The expected axes come from rotating the mesh's own frame, so the check holds whatever roll
    // the orientation gives the face.
    const Vec3 r = die.orientation.rotate(frame.right), u = die.orientation.rotate(frame.up);
    using P = DiceMaterialProgram;
    EXPECT_NEAR(s[P::kNormal + 2], 1, 1e-5);
    EXPECT_NEAR(s[P::kRight], r.x, 1e-5);
    EXPECT_NEAR(s[P::kRight + 1], r.y, 1e-5);
    EXPECT_NEAR(s[P::kUp + 1], u.y, 1e-5);
    EXPECT_NEAR(s[P::kUp], u.x, 1e-5);
    EXPECT_EQ(s[P::kLight + 2], 1.0f) << "bake mode lights along the view";
    EXPECT_EQ(s[P::kHasGlyphAtlas], 1.0f);
    EXPECT_EQ(s[P::kHasArtwork], 0.0f);
    EXPECT_EQ(s[P::kBakeMode], 1.0f);
    // Taken from the theme rather than fixed, so a change of its ink colour does not break the
    // test.
    EXPECT_EQ(s[P::kDarkInk], theme.inkIsDark() ? 1.0f : 0.0f);
    EXPECT_EQ(s[P::kOne], 1.0f);
    EXPECT_NEAR(s[P::kViewDistance], 3.4, 1e-6);
    EXPECT_EQ(s[P::kGlyphCell + 2], 0.2f) << "one of five columns";
    EXPECT_EQ(s[P::kGlyphCell + 3], 0.5f) << "one of two rows";
    EXPECT_NEAR(s[P::kInnerRadius], frame.innerRadius, 1e-6);
}

TEST(DiceMaterialProgramShading, InkArtworkAndDriftFollowTheirInputs) {
    using P = DiceMaterialProgram;
    // Sets up one face by hand and returns the colour of a single pixel. The four arguments are
    // the only things that vary, so a difference between two results comes from the input that was
    // changed.
    auto program = [](float inkBlue, bool artwork, int finish, float time) {
        DiceMaterialProgram p;
        // The shaded pixel (50, 50) thus has u = v = 50 × 0.01 = 0.5, the middle of the face and
        // well away from its edges.
        p.setFloat(P::kUPerX, 0.01f);  // u = x / 100, v = y / 100
        p.setFloat(P::kVPerY, 0.01f);
        p.setFloat(P::kNormal + 2, 1);
        p.setFloat(P::kRight, 1);
        p.setFloat(P::kUp + 1, 1);
        p.setFloat(P::kLight + 2, 1);
        for (int i = 0; i < 4; ++i) {
            // Index 3 is alpha and stays opaque. The body is light grey in both of its colours and
            // the pip black, so ink and body are easy to tell apart.
            p.setFloat(P::kBody + i, i == 3 ? 1 : 0.8f);
            p.setFloat(P::kBodyAlt + i, i == 3 ? 1 : 0.8f);
            p.setFloat(P::kPip + i, i == 3 ? 1 : 0.0f);
        }
        p.setFloat(P::kFinish, float(finish));
        p.setFloat(P::kTime, time);
        p.setFloat(P::kArtOffset, 0.5f);
        p.setFloat(P::kArtOffset + 1, 0.5f);
        p.setFloat(P::kModelPerUv, 2);
        p.setFloat(P::kGlyphCell + 2, 1);
        p.setFloat(P::kGlyphCell + 3, 1);
        p.setFloat(P::kInnerRadius, 0.8f);
        p.setFloat(P::kHasGlyphAtlas, 1);
        p.setFloat(P::kHasArtwork, artwork ? 1 : 0);
        p.setFloat(P::kBakeMode, 1);
        QImage flat(8, 8, QImage::Format_RGBA8888);
        // Each image is one solid colour, so the result does not depend on where or how it is
        // sampled. Here 128, 128, 255 stands for a level surface.
        flat.fill(QColor(128, 128, 255, 255));
        QImage glyph(8, 8, QImage::Format_RGBA8888);
        // Follows the relief layout: red and green at 128 mean no slope, and blue carries the ink,
        // 0 for none and 255 for full.
        glyph.fill(QColor(128, 128, int(inkBlue), 255));
        QImage art(8, 8, QImage::Format_ARGB32_Premultiplied);
        art.fill(0xFFFF0000);
        p.setImageSampler(P::kMaterialSampler, flat);
        p.setImageSampler(P::kGlyphSampler, glyph);
        p.setImageSampler(P::kArtworkSampler, art);
        return p.shade(50, 50);
    };
    const canvas::Premul body = program(0, false, 0, 0);
    const canvas::Premul inked = program(255, false, 0, 0);
    EXPECT_GT(body.r, 0.7f);
    EXPECT_LT(inked.r, 0.05f) << "full ink shows the pip colour";
    const canvas::Premul painted = program(0, true, 0, 0);
    EXPECT_GT(painted.r, 0.9f);
    EXPECT_LT(painted.g, 0.05f) << "the artwork's colour under its flag";
    EXPECT_EQ(program(0, false, 4, 0).r, program(0, false, 4, 0).r) << "deterministic";
    // Finish 4 is compared with itself at times 0 and 7, and the matte finish 0 below goes through
    // the same times, so the drift is shown to belong to the finish and not to time alone.
    EXPECT_NE(program(0, false, 4, 0).g, program(0, false, 4, 7).g) << "an iridescent hue drifts with time";
    EXPECT_EQ(program(0, false, 0, 0).g, program(0, false, 0, 7).g) << "a matte one does not";
}

}  // namespace
}  // namespace zt
