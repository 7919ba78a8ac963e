// The texture cache: which themes share images, artwork from a provided texture, the download store
// and shipped art, the levels, one build per key, failures that leave nothing, and which addresses are
// fetched at all.

#include "features/dice/presentation/painting/dice_texture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include "core/content/asset_source.h"
#include "core/errors/app_exception.h"
#include "features/dice/presentation/painting/dice_cache_support.h"
#include "features/dice/presentation/painting/dice_face_atlas.h"
#include "features/dice/presentation/painting/dice_material_synth.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/async/shared_result.h"
#include "libs/image_cache/cache_manager.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using image_cache::CacheConfig;
using image_cache::CacheManager;
using image_cache::FetchAnswer;

// Encodes in memory, so that the fetcher and MemoryAssets hand the cache real PNG bytes which it
// has to decode. PNG is lossless, so the colours a test paints are the ones the bake reads.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The colour is 0xAARRGGBB; the tests here pass FF as alpha, so that their pictures are opaque.
QImage filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

std::vector<int> widthsOf(const std::vector<QImage>& images) {
    std::vector<int> out;
    for (const QImage& i : images) {
        out.push_back(i.width());
    }
    return out;
}

// Assets served from memory, as the build or published content would.
class MemoryAssets final : public AssetSource {
public:
    QHash<QString, QByteArray> files;
    // Counts attempts, not successes: it goes up before the lookup, so a request for an unknown
    // path shows here as well.
    int loads = 0;
    QCoro::Task<QString> loadString(QString path, bool) override {
        const QByteArray bytes = co_await loadBytes(path);
        co_return QString::fromUtf8(bytes);
    }
    QCoro::Task<QByteArray> loadBytes(QString path) override {
        ++loads;
        if (!files.contains(path)) {
            throw Exception(u"Unable to load asset: "_s + path);
        }
        co_return files.value(path);
    }
};

class DiceTextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache is one instance for the whole process, so entries from an earlier test have to
        // go before this fixture's store, clock and assets are put in.
        cache().resetForTests();
        disk_ = std::make_unique<CacheManager>(
            CacheConfig{QString::fromLatin1(DiceTextureCacheManager::kKey),
                        DiceTextureCacheManager::kStalePeriodSeconds, DiceTextureCacheManager::kMaxObjects},
            dir_.path());
        disk_->setFetcher([this](QUrl url) -> QCoro::Task<FetchAnswer> {
            // Noted before any waiting, so that a test can see that a download has begun while it
            // is still held back.
            fetched_.append(url.toString());
            if (hold_) {
                async::SharedResult<void> wait = hold_->result();
                co_await wait;
            }
            // Status and bytes are read when the answer is made, after the hold, so a test can
            // change them right up to the request or its release.
            co_return FetchAnswer{status_, answer_, {}, {}};
        });
        cache().setDownloads(disk_.get());
        cache().setClock(&clock_);
        cache().setAssetsForTests(&assets_, QStringList{});  // nothing shipped
        synth_ = materialSynth;
        // Counts each synthesis and then runs the default one, so that tests see real textures.
        // The hook is a global, so the previous one is kept in synth_ and put back in TearDown.
        materialSynth = [this](MaterialRequest request) {
            ++syntheses_;
            return defaultMaterialSynth(request);
        };
    }
    void TearDown() override {
        materialSynth = synth_;
        // The cache outlives the fixture and was given pointers to disk_, clock_ and assets_, so
        // it is reset while those members still exist.
        cache().resetForTests();
    }
    static DiceTextureCache& cache() { return DiceTextureCache::instance(); }

    // A built-in theme turned into one with artwork. The id matters too: the log tests look for
    // custom:art-1 in the warning.
    static DiceThemeSpec themeWithArt(const QString& url) {
        DiceThemeSpec theme = resolveDiceTheme(u"classic-ivory"_s);
        theme.id = u"custom:art-1"_s;
        theme.textureUrl = url;
        return theme;
    }

    QTemporaryDir dir_;
    std::unique_ptr<CacheManager> disk_;
    async::FakeClock clock_;
    MemoryAssets assets_;
    QStringList fetched_;
    int status_ = 200;
    QByteArray answer_ = pngOf(filled(128, 128, 0xFF336699));
    // While this is set, each fetch waits in the fetcher until the test calls complete(). When
    // empty, fetches are answered at once.
    std::optional<async::Completer<void>> hold_;
    MaterialSynth synth_;
    int syntheses_ = 0;
};

TEST_F(DiceTextureCacheTest, ThemesDifferingInPipFinishOrGlyphShareOneKey) {
    const DiceThemeSpec base = resolveDiceTheme(u"classic-ivory"_s);
    DiceThemeSpec other = base;
    other.pip = 0xFFFF0000;
    other.finish = DiceFinish::metallic;
    other.glyph = DiceGlyph::runic;
    EXPECT_EQ(DiceTextureCache::keyFor(base), DiceTextureCache::keyFor(other));
    EXPECT_TRUE(DiceTextureCache::keyFor(base).endsWith(u"|drawn"_s));
    // The texture key may ignore the pip, finish and glyph, but the atlas key may not: the faces
    // carry them, and sharing an atlas would show one theme's pips on the other.
    EXPECT_NE(DiceFaceAtlasKey::themeKeyOf(base), DiceFaceAtlasKey::themeKeyOf(other))
        << "the baked faces differ";

    // The edge colour is part of the drawn texture, so changing it alone must give another key.
    DiceThemeSpec edged = base;
    edged.edge = 0xFF000000;
    EXPECT_NE(DiceTextureCache::keyFor(base), DiceTextureCache::keyFor(edged));

    const QImage a = testing::await(cache().imageFor(base));
    const QImage b = testing::await(cache().imageFor(other));
    // QImage copies that share their pixels have the same cacheKey, while a second drawing with
    // equal pixels would have its own. Equality here therefore proves one build and not just a
    // like result.
    EXPECT_EQ(a.cacheKey(), b.cacheKey()) << "one flat texture for both";
    EXPECT_EQ(a.size(), QSize(512, 512));
}

TEST_F(DiceTextureCacheTest, ProvidedTextureNeedsNoDownloadAndGoesWithForget) {
    const QString url = u"https://cdn.example/art.png?X-Signature=secret-token"_s;
    const DiceThemeSpec theme = themeWithArt(url);
    const QImage provided = filled(256, 256, 0xFFAA0000);
    cache().provideTexture(url, provided);

    EXPECT_EQ(testing::await(cache().imageFor(theme)).cacheKey(), provided.cacheKey());
    const auto artwork = testing::await(cache().artworkFor(theme));
    ASSERT_TRUE(artwork);
    // Each level halves the one before, from the 256 of the provided image down to 64.
    EXPECT_EQ(widthsOf(artwork->colorMips), (std::vector<int>{256, 128, 64}));
    EXPECT_TRUE(fetched_.isEmpty());

    cache().forgetTexture(url);
    // With the provided image forgotten, the address is the one source left, and it now answers
    // 404. A failed download gives a null artwork instead of an exception.
    status_ = 404;
    async::testing::LogCapture log;
    EXPECT_FALSE(testing::await(cache().artworkFor(theme))) << "downloaded again, and found nothing";
    EXPECT_EQ(fetched_.size(), 1);
    EXPECT_EQ(log.count(QtWarningMsg, u"Failed to load dice texture for custom:art-1: "_s), 1);
    // Checks every captured message, not just the expected warning, since the signed address could
    // slip in through any of them.
    for (const auto& m : log.messages()) {
        EXPECT_FALSE(m.text.contains(u"secret-token"_s))
            << "no signed query in the log: " << m.text.toStdString();
    }
    EXPECT_FALSE(testing::await(cache().artworkFor(theme)));
    EXPECT_EQ(fetched_.size(), 1) << "known to have no artwork until its address is forgotten";
}

TEST_F(DiceTextureCacheTest, ArtworkLevelsHalveIntoSquaresDownTo64) {
    // A picture wider than tall: its colour keeps its shape at level 0 and turns square from level 1;
    // its relief is baked from the top-left square (reading width × width rows would run past the end).
    QImage wide = filled(1024, 600, 0xFFFFFFFF);
    // Paints the left 300 columns black. The 600 × 600 square from which the relief is baked is
    // then half dark, x 0 to 299, and half white, x 300 to 599.
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 300; ++x) {
            wide.setPixel(x, y, 0xFF000000);
        }
    }
    answer_ = pngOf(wide);
    const auto artwork = testing::await(cache().artworkFor(themeWithArt(u"https://cdn.example/wide.png"_s)));
    ASSERT_TRUE(artwork);
    EXPECT_EQ(widthsOf(artwork->colorMips), (std::vector<int>{1024, 512, 256, 128, 64}));
    EXPECT_EQ(artwork->colorMips[0].size(), QSize(1024, 600));
    EXPECT_EQ(artwork->colorMips[1].size(), QSize(512, 512));
    // Halving goes on while the width is above 64 and rounds down: 75 is still above it, so one
    // more level of 37 follows, whereas the colour levels land on 64 and stop.
    EXPECT_EQ(widthsOf(artwork->reliefMips), (std::vector<int>{600, 300, 150, 75, 37}));
    const QImage relief = artwork->reliefMips[0].convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(relief.size(), QSize(600, 600));
    // The height is in the alpha channel. For artwork it is the inverse of the brightness, so
    // black at x 100 gives nearly 255 and white at x 500 nearly 0.
    EXPECT_GT(qAlpha(relief.pixel(100, 300)), 250) << "dark stands high";
    EXPECT_LT(qAlpha(relief.pixel(500, 300)), 5);

    const auto mips = testing::await(cache().materialMipsFor(resolveDiceTheme(u"classic-ivory"_s)));
    EXPECT_EQ(widthsOf(*mips), (std::vector<int>{512, 256, 128, 64}));
}

TEST_F(DiceTextureCacheTest, GreyscaleBakeOfAWidePictureTakesItsTopLeftSquare) {
    QImage wide = filled(40, 20, 0xFF000000);
    // White in columns 0 to 9 of 40. The square kept is 20 × 20, so x 4 falls in the white half
    // and x 15 in the black one. Here bright stands high, the opposite of the relief baked from
    // artwork.
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 20; ++y) {
            wide.setPixel(x, y, 0xFFFFFFFF);
        }
    }
    const QImage map = testing::await(bakeFromGrayscale(wide)).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(map.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(map.pixel(4, 10)), 255) << "the red channel is the height";
    EXPECT_EQ(qAlpha(map.pixel(15, 10)), 0);
}

TEST_F(DiceTextureCacheTest, ShippedPatternNeverSynthesises) {
    const QString path = u"assets/dice/marble.png"_s;
    assets_.files.insert(path, pngOf(filled(64, 64, 0xFF808080)));
    cache().setAssetsForTests(&assets_, QStringList{path});
    DiceThemeSpec marble = resolveDiceTheme(u"classic-ivory"_s);
    marble.pattern = DicePattern::marble;
    marble.seed = 1;
    const QImage first = testing::await(cache().materialFor(marble));
    // A new seed means a new key, so this request cannot be met by the first entry's key. It must
    // still end in the same decoded image, with one load for both.
    marble.seed = 99;
    const QImage second = testing::await(cache().materialFor(marble));
    EXPECT_EQ(syntheses_, 0);
    EXPECT_EQ(first.cacheKey(), second.cacheKey()) << "the seed only enters the key";
    EXPECT_EQ(first.size(), QSize(512, 512)) << "decoded at 512 × 512";
    EXPECT_EQ(assets_.loads, 1);

    marble.pattern = DicePattern::solid;
    testing::await(cache().materialFor(marble));
    EXPECT_EQ(syntheses_, 1) << "a pattern the build does not list is synthesised";
    // A failed lookup would have raised the count as well, so an unchanged 1 shows that the source
    // was not even asked.
    EXPECT_EQ(assets_.loads, 1) << "and never looked for";
}

TEST_F(DiceTextureCacheTest, ConcurrentFirstRequestsShareOneBuild) {
    // Holding the download keeps the first build unfinished while the second request arrives;
    // otherwise the second could simply find a finished entry.
    hold_.emplace();
    const DiceThemeSpec theme = themeWithArt(u"https://cdn.example/slow.png"_s);
    std::optional<QImage> a, b;
    // The lambda captures nothing and takes the task by value, so the coroutine depends on no
    // closure after its first suspension. The results go out by reference, so a and b must outlive
    // both tasks.
    auto wait = [](QCoro::Task<QImage> task, std::optional<QImage>& out) -> QCoro::Task<void> {
        out = co_await std::move(task);
    };
    QCoro::Task<void> first = wait(cache().imageFor(theme), a);
    QCoro::Task<void> second = wait(cache().imageFor(theme), b);
    ASSERT_TRUE(testing::spinUntil([&] { return fetched_.size() >= 1; }));
    hold_->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return a && b; }));
    EXPECT_EQ(fetched_.size(), 1);
    EXPECT_EQ(a->cacheKey(), b->cacheKey());
    // A third request after the build has ended gets the same image, so the entry outlives the
    // shared build.
    EXPECT_EQ(testing::await(cache().imageFor(theme)).cacheKey(), a->cacheKey()) << "kept";
}

TEST_F(DiceTextureCacheTest, FailedBuildLeavesNoEntry) {
    // An empty byte array stands for a synthesis that failed. Unlike a failed download, this
    // reaches the caller as an exception, as there is no texture to fall back on.
    materialSynth = [this](MaterialRequest) {
        ++syntheses_;
        return QtConcurrent::run([] { return QByteArray(); });
    };
    const DiceThemeSpec theme = resolveDiceTheme(u"classic-ivory"_s);
    EXPECT_TRUE(testing::failsWith<std::exception>(cache().imageFor(theme)));
    materialSynth = defaultMaterialSynth;
    EXPECT_FALSE(testing::await(cache().imageFor(theme)).isNull()) << "the next request builds again";
}

TEST_F(DiceTextureCacheTest, OnlySafeAddressesAreFetched) {
    struct Case {
        QString url;
        bool fetched;
    };
    // Covers https to a remote host, plain http to the local machine by address and by name, plain
    // http elsewhere, and two schemes that are not http at all.
    const Case cases[] = {
        {u"https://cdn.example/a.png"_s, true},
        {u"http://127.0.0.1:8080/a.png"_s, true},  // the local stand-in
        {u"http://localhost/a.png"_s, true},
        {u"http://cdn.example/a.png"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"data:image/png;base64,AAAA"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // All cases use the same theme id, so each starts from an emptied cache, and the store,
        // clock and assets are handed over again after the reset. The addresses differ, so disk_
        // can stay as it is.
        cache().resetForTests();
        cache().setDownloads(disk_.get());
        cache().setClock(&clock_);
        cache().setAssetsForTests(&assets_, QStringList{});
        fetched_.clear();
        const auto artwork = testing::await(cache().artworkFor(themeWithArt(c.url)));
        EXPECT_EQ(!fetched_.isEmpty(), c.fetched);
        EXPECT_EQ(bool(artwork), c.fetched);
    }
}

TEST_F(DiceTextureCacheTest, DownloadStallingPast8SecondsGivesNoArtwork) {
    hold_.emplace();
    // Two levels of emptiness: the optional tells whether the request has ended, and a null
    // pointer inside it means that it ended without artwork.
    std::optional<std::shared_ptr<const DiceArtwork>> artwork;
    auto wait = [](QCoro::Task<std::shared_ptr<const DiceArtwork>> task,
                   std::optional<std::shared_ptr<const DiceArtwork>>& out) -> QCoro::Task<void> {
        out = co_await std::move(task);
    };
    async::testing::LogCapture log;
    QCoro::Task<void> running =
        wait(cache().artworkFor(themeWithArt(u"https://cdn.example/stall.png"_s)), artwork);
    ASSERT_TRUE(testing::spinUntil([&] { return !fetched_.isEmpty(); }));
    clock_.advance(7999);
    // The condition is never true, so this just runs the event loop for its full time. That gives
    // a timeout firing too early, at 7999 ms, the chance to show before the next check.
    testing::spinUntil([] { return false; }, 20);
    EXPECT_FALSE(artwork);
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return artwork.has_value(); }));
    EXPECT_FALSE(*artwork);
    EXPECT_EQ(log.count(QtWarningMsg, u"Failed to load dice texture for custom:art-1"_s), 1);
    // Lets the held fetch run to its end, which would otherwise stay suspended in the fetcher.
    hold_->complete();
}

QCoro::Task<int> buildFailingAtOnce() {
    throw std::runtime_error("no build");
    // Not reached, but the co_return makes this function a coroutine. Without it the exception
    // would leave the call itself instead of being stored in the returned task.
    co_return 0;
}

QCoro::Task<int> buildOf(int value) {
    co_return value;
}

TEST(KeyedFlights, ABuildThatFailsBeforeItWaitsIsNotKeptAndTheNextJoinBuildsAgain) {
    dice_cache::KeyedFlights<int> flights;
    QList<int> stored;
    // Called with the built value on success. Since stored holds just the 5 at the end, neither
    // failed build got this far.
    const auto store = [&](const int& v) { stored.append(v); };
    const std::function<QCoro::Task<int>()> starts[] = {
        [] { return buildFailingAtOnce(); },                                 // fails inside the build
        []() -> QCoro::Task<int> { throw std::runtime_error("no start"); },  // fails making it
    };
    for (const auto& start : starts) {
        // The same key is used throughout, so a failed build left registered would be joined by
        // the next round. The second start has no co_ keyword and is thus a plain function: it
        // throws before there is any task to wait for.
        EXPECT_THROW(testing::await(flights.join(u"k"_s, start, store)), std::runtime_error);
        EXPECT_FALSE(flights.isRunning(u"k"_s));
    }
    EXPECT_EQ(testing::await(flights.join(
                  u"k"_s, [] { return buildOf(5); }, store)),
              5);
    EXPECT_EQ(stored, QList<int>{5});
    EXPECT_FALSE(flights.isRunning(u"k"_s));
}

}  // namespace
}  // namespace zt
