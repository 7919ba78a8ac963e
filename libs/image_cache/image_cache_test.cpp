// The disk cache (fresh entries from disk, stale ones fetched again, one fetch per key, the count
// limit, web addresses only), the decode (fit box, too large, not a picture, GIF frames), the memory
// cache's limits and the resolution of providers (synchronous hit, one load per key).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/image_cache/cache_manager.h"
#include "libs/image_cache/image_pipeline.h"
#include "testing/support/file_modes.h"
#include "testing/support/test_support.h"

namespace zt::image_cache {
namespace {

using testing::await;

// Encodes a one-colour picture in memory. PNG keeps the pixel size exactly, so tests can work out
// the decoded size from the size given here.
QByteArray pngBytes(QSize size, QColor colour = Qt::red) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 1 × 1 GIF of `frames` frames, written byte by byte.
QByteArray gifBytes(int frames) {
    // The length is passed because the data holds zero bytes; without it the array would end at
    // the first one. The same goes for the two blocks in the loop.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        gif += QByteArray("!\xf9\x04\x04\x0a\x00\x00\x00", 8);  // 100 ms per frame
        gif += QByteArray(",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    }
    return gif + ';';
}

// Runs a CacheManager on a temporary folder, a fake clock and a fetcher that never touches the
// network. The fetcher records each URL and answers with bytes made from it, so a test can tell
// both how often a fetch ran and which address it served. status_ and hold_ are read when a fetch
// runs, so a test may set them after SetUp().
class CacheManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache_ = std::make_unique<CacheManager>(CacheConfig{QStringLiteral("pictures"), 60, 3}, dir_.path());
        cache_->setClock(&clock_);
        cache_->setFetcher([this](QUrl url) -> QCoro::Task<FetchAnswer> {
            fetched_.append(url.toString());
            if (hold_) {
                async::SharedResult<void> wait = hold_->result();
                co_await wait;
            }
            co_return FetchAnswer{status_, QByteArray("bytes of ") + url.toString().toUtf8(), {}, {}};
        });
    }

    QTemporaryDir dir_;
    async::FakeClock clock_;
    // Declared after dir_ and clock_ so that it is destroyed before them: the cache works in that
    // folder and holds a pointer to that clock.
    std::unique_ptr<CacheManager> cache_;
    QStringList fetched_;
    // The status the next fetch answers with; nullopt gives an answer that carries none.
    std::optional<int> status_ = 200;
    // While empty, fetches answer at once. Once set, they stay pending until complete() is called
    // on it.
    std::optional<async::Completer<void>> hold_;
};

TEST_F(CacheManagerTest, FreshEntriesComeFromDiskAndStaleOnesAreFetchedAgain) {
    const QString url = QStringLiteral("https://cdn.example/a.png");
    EXPECT_EQ(await(cache_->getBytes(url)), QByteArray("bytes of https://cdn.example/a.png"));
    EXPECT_EQ(await(cache_->getBytes(url)), QByteArray("bytes of https://cdn.example/a.png"));
    EXPECT_EQ(fetched_.size(), 1);
    EXPECT_TRUE(QFile::exists(cache_->filePathFor(url)));

    // One second past the 60 given to the cache in SetUp(), so the stored entry no longer counts
    // as fresh.
    clock_.advance(61'000);
    await(cache_->getBytes(url));
    EXPECT_EQ(fetched_.size(), 2);
}

TEST_F(CacheManagerTest, StoredPicturesTheirIndexAndFolderAreTheOwnersAlone) {
    testing::OpenUmask umask;
    const QString url = QStringLiteral("https://cdn.example/a.png");
    await(cache_->getBytes(url));
    // 0700 and 0600 leave group and others without any access; the folder also needs the execute
    // bit for its owner to enter it.
    EXPECT_EQ(testing::fileMode(cache_->folder()), 0700);
    EXPECT_EQ(testing::fileMode(cache_->filePathFor(url)), 0600);
    EXPECT_EQ(testing::fileMode(cache_->folder() + QStringLiteral("/index.db")), 0600);
}

TEST_F(CacheManagerTest, OneFetchServesEveryCallerOfAKeyWhileItRuns) {
    // Must be set before the first call: the fetch then stays pending, and the second call meets
    // it while it runs.
    hold_.emplace();
    auto first = cache_->getBytes(QStringLiteral("https://cdn.example/a.png"), QStringLiteral("img-1"));
    // A different URL under the same key. The key alone decides about joining, so this caller gets
    // the bytes of a.png and other.png is never fetched.
    auto second = cache_->getBytes(QStringLiteral("https://cdn.example/other.png"), QStringLiteral("img-1"));
    hold_->complete();
    EXPECT_EQ(await(std::move(first)), await(std::move(second)));
    EXPECT_EQ(fetched_, QStringList{QStringLiteral("https://cdn.example/a.png")});
}

TEST_F(CacheManagerTest, OnlyWebAddressesAreFetched) {
    // Covers other schemes, a bare path, a web scheme without a host and an empty string. Each
    // must fail before the fetcher is reached, which the empty fetched_ list proves at the end.
    for (const char* address : {"file:///etc/passwd", "data:image/png;base64,AAAA", "ftp://host/a.png",
                                "qrc:/a.png", "/etc/passwd", "https://", ""}) {
        EXPECT_TRUE(testing::failsWith<CacheError>(cache_->getBytes(QString::fromLatin1(address))))
            << address;
    }
    EXPECT_TRUE(fetched_.isEmpty());
}

TEST_F(CacheManagerTest, AFailedFetchStoresNothing) {
    status_ = 404;
    EXPECT_TRUE(
        testing::failsWith<CacheError>(cache_->getBytes(QStringLiteral("https://cdn.example/gone.png"))));
    // A fetch without a status has to fail in the same way as the 404, and neither may leave a
    // file or an index record behind.
    status_ = std::nullopt;
    EXPECT_TRUE(
        testing::failsWith<CacheError>(cache_->getBytes(QStringLiteral("https://cdn.example/gone.png"))));
    EXPECT_FALSE(QFile::exists(cache_->filePathFor(QStringLiteral("https://cdn.example/gone.png"))));
    EXPECT_EQ(cache_->entryCount(), 0);
}

// The clock moves between uses so that their times differ. Picture 0 is used at 0 and again at 30,
// picture 1 at 10, picture 2 at 20 and picture 3 at 40; with a limit of 3, picture 1 is the oldest
// and goes.
TEST_F(CacheManagerTest, TheCountLimitDropsTheLeastRecentlyUsed) {
    const auto url = [](int i) { return QStringLiteral("https://cdn.example/%1.png").arg(i); };
    for (int i = 0; i < 3; ++i) {
        await(cache_->getBytes(url(i)));
        clock_.advance(10);
    }
    await(cache_->getBytes(url(0)));  // used again: now the newest
    clock_.advance(10);
    await(cache_->getBytes(url(3)));
    EXPECT_EQ(cache_->entryCount(), 3);
    EXPECT_FALSE(QFile::exists(cache_->filePathFor(url(1))));
    EXPECT_TRUE(QFile::exists(cache_->filePathFor(url(0))));
}

TEST_F(CacheManagerTest, RemovingAnEntryTakesFileAndRecordAndANeverStoredKeyIsFine) {
    const QString url = QStringLiteral("https://cdn.example/a.png");
    await(cache_->getBytes(url));
    await(cache_->removeFile(url));
    await(cache_->removeFile(QStringLiteral("never stored")));
    EXPECT_FALSE(QFile::exists(cache_->filePathFor(url)));
    EXPECT_EQ(cache_->entryCount(), 0);
    // The second fetch shows that the removed entry is not served from anywhere else.
    await(cache_->getBytes(url));
    EXPECT_EQ(fetched_.size(), 2);
}

// Each row is natural size, box, expected size. With only a height of 100, 1000 × 500 scales by
// 0.2 to 200 × 100; an empty box and a box larger than the picture both leave the size alone.
TEST(DecodeTest, TheBoxFitsWithTheAspectKeptAndNeverEnlarges) {
    struct Case {
        QSize natural;
        DecodeBox box;
        QSize expected;
    } cases[] = {
        {{1000, 500}, {96, 96}, {96, 48}},    {{500, 1000}, {96, 96}, {48, 96}},
        {{1000, 500}, {400, {}}, {400, 200}}, {{1000, 500}, {{}, 100}, {200, 100}},
        {{50, 50}, {96, 96}, {50, 50}},       {{1000, 500}, {}, {1000, 500}},
        {{3000, 10}, {64, 64}, {64, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fittedSize(c.natural, c.box), c.expected) << c.natural.width() << "x" << c.natural.height();
    }
}

TEST(DecodeTest, DecodesOnAWorkerAtTheBoxSize) {
    // 300 × 150 scales by 96 / 300 = 0.32, and the height follows as 48.
    std::shared_ptr<const DecodedImage> image = await(decodeImage(pngBytes({300, 150}), DecodeBox{96, 96}));
    EXPECT_EQ(image->size(), QSize(96, 48));
    EXPECT_FALSE(image->animated());
}

TEST(DecodeTest, TooLargeOrNotAPictureFailsAsADecodeError) {
    EXPECT_TRUE(testing::failsWith<DecodeError>(decodeImage(QByteArray("not a picture"), {})));
    EXPECT_TRUE(testing::failsWith<DecodeError>(decodeImage(QByteArray(), {})));
    // A picture whose header claims 60000 × 60000 pixels (14 GB decoded).
    QByteArray huge = pngBytes({1, 1});
    // In a PNG, width and height start at byte 16, after the 8-byte signature and the 4-byte
    // length and 4-byte type of the first chunk.
    huge.replace(16, 8, QByteArray("\x00\x00\xea\x60\x00\x00\xea\x60", 8));
    // 17 bytes are the 4 of the chunk type plus 13 of data. With a wrong checksum the picture
    // would be refused as damaged, and its size would not be what is tested.
    const QByteArray header = huge.mid(12, 17);  // "IHDR" and its data: the checksum must match
    quint32 crc = 0xffffffffu;
    for (char byte : header) {
        // The cast matters where char is signed: a byte such as 0xea would otherwise extend to
        // 0xffffffea and disturb the upper bits.
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k) {
            // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    crc ^= 0xffffffffu;
    const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    // The checksum follows the chunk data at 12 + 17 = 29 and is stored highest byte first.
    huge.replace(29, 4, QByteArray(sum, 4));
    EXPECT_TRUE(testing::failsWith<DecodeError>(decodeImage(huge, {})));
}

TEST(DecodeTest, AnimatedGifKeepsEveryFrameWithItsDelay) {
    std::shared_ptr<const DecodedImage> two = decodeNow(gifBytes(2), {});
    ASSERT_TRUE(two->animated());
    EXPECT_EQ(two->frames.size(), 2);
    EXPECT_EQ(two->loopMs(), 200);
    // Compares addresses because the frames are written with the same pixels: frameAt() returns a
    // reference into frames, so the address tells which one was picked. 150 lies in the second 100
    // ms, and 250 wraps to 50 in the first.
    EXPECT_EQ(&two->frameAt(150), &two->frames[1]);
    EXPECT_EQ(&two->frameAt(250), &two->frames[0]);
    EXPECT_FALSE(decodeNow(gifBytes(1), {})->animated());
}

TEST(MemoryCacheTest, KeepsWithinCountAndBytesDroppingTheLeastRecentlyUsed) {
    ImageMemoryCache cache;
    // No delays are filled in, since the cache asks a picture only for bytes().
    const auto picture = [](int side) {
        auto image = std::make_shared<DecodedImage>();
        image->frames.append(QImage(side, side, QImage::Format_ARGB32));
        return std::shared_ptr<const DecodedImage>(image);
    };
    cache.setLimits(10 * 10 * 4 * 3, 2);  // three 10 × 10 pictures by bytes, two by count
    cache.put(QStringLiteral("a"), picture(10));
    cache.put(QStringLiteral("b"), picture(10));
    // Using a makes b the least recently used, so b is the one dropped when c brings the count to
    // 3.
    cache.find(QStringLiteral("a"));
    cache.put(QStringLiteral("c"), picture(10));
    EXPECT_TRUE(cache.contains(QStringLiteral("a")));
    EXPECT_FALSE(cache.contains(QStringLiteral("b")));
    // 100 × 100 × 4 = 40000 bytes against a limit of 1200. It is turned away without pushing out a
    // and c, hence the count of 2 below.
    cache.put(QStringLiteral("big"), picture(100));  // above the whole byte limit: not kept
    EXPECT_FALSE(cache.contains(QStringLiteral("big")));
    EXPECT_EQ(cache.count(), 2);
    EXPECT_TRUE(cache.evict(QStringLiteral("a")));
    EXPECT_FALSE(cache.evict(QStringLiteral("a")));
    cache.clear();
    EXPECT_EQ(cache.currentBytes(), 0);
}

TEST(ResolveTest, AMemoryHitIsSynchronousAndOneKeyLoadsOnce) {
    QTemporaryDir dir;
    CacheManager disk(CacheConfig{QStringLiteral("pictures"), 60, 10}, dir.path());
    int fetches = 0;
    // Keeps the fetch pending, so that the second resolveImage() finds the first load still
    // running.
    async::Completer<void> gate;
    disk.setFetcher([&fetches, &gate](QUrl) -> QCoro::Task<FetchAnswer> {
        ++fetches;
        async::SharedResult<void> open = gate.result();
        co_await open;
        co_return FetchAnswer{200, pngBytes({200, 100}), {}, {}};
    });
    ImageMemoryCache memory;
    const QString url = QStringLiteral("https://cdn.example/p.png");
    auto network = std::make_shared<NetworkImageProvider>(url, std::nullopt, &disk);
    ProviderPtr small = std::make_shared<ResizedImageProvider>(network, 64, 64);

    std::shared_ptr<ImageStream> first = resolveImage(small, memory);
    std::shared_ptr<ImageStream> joined = resolveImage(small, memory);
    EXPECT_EQ(first, joined);
    EXPECT_FALSE(first->settledNow());
    // Opened before the wait, which could not end otherwise.
    gate.complete();
    ASSERT_TRUE(await(first->wait()));
    // 200 × 100 in a 64 × 64 box scales by 0.32.
    EXPECT_EQ(first->image()->size(), QSize(64, 32));
    EXPECT_FALSE(first->synchronous());

    // A new stream, not the earlier one: that load has left the table of running loads, and the
    // picture now comes from memory.
    std::shared_ptr<ImageStream> hit = resolveImage(small, memory);
    EXPECT_TRUE(hit->ready());
    EXPECT_TRUE(hit->synchronous());
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(memory.contains(ResizedImageProvider::keyFor(url, 64, 64)));

    // The cache refuses this address by throwing; the load turns that into a failed stream with a
    // message, so the caller sees no exception.
    auto broken =
        std::make_shared<NetworkImageProvider>(QStringLiteral("file:///etc/passwd"), std::nullopt, &disk);
    std::shared_ptr<ImageStream> failed = resolveImage(broken, memory);
    EXPECT_FALSE(await(failed->wait()));
    EXPECT_FALSE(failed->error().isEmpty());
}

}  // namespace
}  // namespace zt::image_cache
