// Size buckets and the builders' decode boxes, the protected routing of pictures between the two disk
// caches (by key, by URL, after clearing) with its stored lists, and eviction of every bucketed
// variant (and of a picture that was never loaded).

#include "core/images/app_images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "core/images/app_image_cache.h"
#include "core/images/images_test_support.h"
#include "core/images/protected_media.h"
#include "core/services/protected_cache_manager.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using image_cache::ResizedImageProvider;

// A size equal to a bucket keeps it and anything above takes the next one: 64 stays 64, 65 becomes
// 96. Past 2048, even by a fraction, the expected value is an empty optional.
TEST(AppImagesBucketTest, RoundsUpToTheElevenBuckets) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double size;
        std::optional<int> bucket;
    } cases[] = {{0, 64},    {-1, 64},     {nan, 64},     {1, 64},    {64, 64},      {65, 96},
                 {700, 768}, {2048, 2048}, {2048.01, {}}, {2049, {}}, {1536.5, 2048}};
    for (const Case& c : cases) {
        // The size is printed with a failure because all rows share this one assertion.
        EXPECT_EQ(AppImages::bucketFor(c.size), c.bucket) << c.size;
    }
}

TEST(AppImagesBucketTest, BuildersDecodeAtTheirBuckets) {
    // thumbnail and banner are called below without a ratio and would otherwise depend on the
    // screen the test runs on.
    ScopedPixelRatio ratio(1.0);
    const QString url = QStringLiteral("https://cdn.example/p.png");
    const auto box = [](const image_cache::ProviderPtr& p) {
        // A provider that is not resized gives -1 on both sides, a box no expectation names, so a
        // missing resize fails the comparison instead of reading through null.
        auto* r = dynamic_cast<const ResizedImageProvider*>(p.get());
        return r ? std::make_pair(r->width(), r->height())
                 : std::make_pair(std::optional<int>(-1), std::optional<int>(-1));
    };
    using Box = std::pair<std::optional<int>, std::optional<int>>;
    EXPECT_EQ(box(AppImages::avatar(url, 40, 1.5)), Box(96, 96));  // 40 × 1.5 × 1.25 = 75
    EXPECT_EQ(box(AppImages::thumbnail(url)), Box(64, 64));        // 48 × 1.25 = 60
    // 1000 × 2.0 × 0.5 = 1000, rounded up to 1024.
    EXPECT_EQ(box(AppImages::background(url, 1000, 2.0)), Box(1024, std::nullopt));
    // 700 × 1.0 = 700, rounded up to 768; the open height lets the picture keep its shape.
    EXPECT_EQ(box(AppImages::banner(url, 700)), Box(768, std::nullopt));
    EXPECT_EQ(box(AppImages::emoji(url, true)), Box(512, 512));
    EXPECT_EQ(box(AppImages::emoji(url)), Box(256, 256));
    // 400 is no bucket and would round up to 512: attachment widths are taken exactly.
    EXPECT_EQ(box(AppImages::attachment(url, 400)), Box(400, std::nullopt));
    // No bucket above 2048: the plain network provider, decoded at its own size.
    const image_cache::ProviderPtr big = AppImages::avatar(url, 2000, 1.0);
    // 2000 × 1.0 × 1.25 = 2500 lies past the last bucket. No cache key was given, so the plain
    // provider's key is the URL itself.
    EXPECT_EQ(dynamic_cast<const ResizedImageProvider*>(big.get()), nullptr);
    EXPECT_EQ(AppImages::keyOf(big), url);
}

class ProtectedMediaTest : public ::testing::Test {
protected:
    // ProtectedMedia is used through static calls and its state outlives a test, so it is reset
    // both before and after each one.
    void SetUp() override {
        ProtectedMedia::resetForTests();
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
    }
    void TearDown() override { ProtectedMedia::resetForTests(); }

    QStringList stored(const char* key) const {
        // An absent list reads as empty here, so a test that must tell the two apart asks
        // prefs_->contains. Sorting keeps the comparison free of the stored order.
        QStringList list = prefs_->getStringList(QString::fromLatin1(key)).value_or(QStringList{});
        list.sort();
        return list;
    }

    // Declared before prefs_, so the folder is removed only after the preferences object is gone.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
};

TEST_F(ProtectedMediaTest, AKeyOrAUrlRoutesToTheProtectedCacheUntilCleared) {
    prefs_->setStringList(QString::fromLatin1(ProtectedMedia::kUrlsKey),
                          {QStringLiteral("https://cdn.example/me.png")});
    // The URL comes in through the stored list and the key through addKey, which covers both ways
    // of protecting a picture.
    ProtectedMedia::load(*prefs_);
    ProtectedMedia::addKey(QStringLiteral("img-7"));

    // The two managers are told apart by address, so the references must name the very objects
    // that the routing returns.
    image_cache::CacheManager& protectedCache = ProtectedCacheManager::instance();
    image_cache::CacheManager& plain = AppImageCache::manager();
    // The key wins whatever the URL; the URL wins whatever the key.
    EXPECT_EQ(&AppImages::managerFor(QStringLiteral("img-7"), QStringLiteral("https://other")),
              &protectedCache);
    EXPECT_EQ(&AppImages::managerFor(QStringLiteral("img-8"), QStringLiteral("https://cdn.example/me.png")),
              &protectedCache);
    EXPECT_EQ(&AppImages::managerFor(std::nullopt, QStringLiteral("https://other")), &plain);
    // raw has to give its provider the same cache that managerFor picks.
    EXPECT_EQ(AppImages::raw(QStringLiteral("https://x"), QStringLiteral("img-7"))->manager(),
              &protectedCache);
    EXPECT_EQ(stored(ProtectedMedia::kKeysKey), QStringList{QStringLiteral("img-7")});

    ProtectedMedia::clear();
    EXPECT_EQ(&AppImages::managerFor(QStringLiteral("img-7"), QStringLiteral("https://cdn.example/me.png")),
              &plain);
    EXPECT_TRUE(stored(ProtectedMedia::kKeysKey).isEmpty());
    EXPECT_TRUE(stored(ProtectedMedia::kUrlsKey).isEmpty());
    // Clearing leaves an empty list under the name instead of removing the entry, which stored
    // alone could not show.
    EXPECT_TRUE(prefs_->contains(QString::fromLatin1(ProtectedMedia::kUrlsKey)));
}

TEST_F(ProtectedMediaTest, EmptyOrKnownValuesWriteNothingAndChangesBeforeLoadStayInMemory) {
    // No preferences are known yet, so this URL lives in memory. load must keep it beside what it
    // reads, and does not write it back.
    ProtectedMedia::addUrl(QStringLiteral("https://early"));
    ProtectedMedia::load(*prefs_);
    EXPECT_TRUE(ProtectedMedia::isProtected(std::nullopt, QStringLiteral("https://early")));
    EXPECT_FALSE(prefs_->contains(QString::fromLatin1(ProtectedMedia::kUrlsKey)));

    // An empty, a missing and an already known value must each leave the store untouched.
    ProtectedMedia::addUrl(QString());
    ProtectedMedia::addUrl(std::nullopt);
    ProtectedMedia::addUrl(QStringLiteral("https://early"));
    EXPECT_FALSE(prefs_->contains(QString::fromLatin1(ProtectedMedia::kUrlsKey)));
    // The first real change writes the whole set, so the URL added before load is stored now too.
    ProtectedMedia::addUrl(QStringLiteral("https://new"));
    EXPECT_EQ(stored(ProtectedMedia::kUrlsKey),
              (QStringList{QStringLiteral("https://early"), QStringLiteral("https://new")}));
}

TEST(AppImagesEvictTest, DropsEveryBucketedVariantAndTheFileButNotAttachmentWidths) {
    ScopedPixelRatio ratio(1.0);
    auto& memory = image_cache::ImageMemoryCache::instance();
    memory.clear();
    const QString url = QStringLiteral("https://cdn.example/evict.png");
    const QString key = QStringLiteral("img-1");
    // The plain key plus a square and a width-only key for each of the eleven buckets: 1 + 11 × 2
    // = 23 entries.
    QStringList keys{key};
    for (int bucket : AppImages::buckets()) {
        keys << ResizedImageProvider::keyFor(key, bucket, bucket)
             << ResizedImageProvider::keyFor(key, bucket, std::nullopt);
    }
    // 400 falls between the buckets 384 and 512, so this key equals none of those above.
    const QString attachmentKey = ResizedImageProvider::keyFor(key, 400, std::nullopt);
    for (const QString& k : keys + QStringList{attachmentKey}) {
        memory.put(k, tinyPicture());
    }
    image_cache::CacheManager& disk = AppImages::managerFor(key, url);
    // The file is named from the cache key and not from the URL, so evict must be given the same
    // key to find it.
    const QString file = disk.filePathFor(key);
    ASSERT_TRUE(QDir().mkpath(disk.folder()));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("picture");
    written.close();

    testing::await(AppImages::evict(url, key));
    for (const QString& k : keys) {
        EXPECT_FALSE(memory.contains(k)) << k.toStdString();
    }
    EXPECT_TRUE(memory.contains(attachmentKey));
    EXPECT_FALSE(QFile::exists(file));
    // A picture that was never loaded evicts without complaint.
    testing::await(AppImages::evict(QStringLiteral("https://cdn.example/never.png")));
    // The memory cache is one instance for the process; the attachment picture left in it would
    // reach later tests.
    memory.clear();
}

}  // namespace
}  // namespace zt
