// The avatars: the initial's colours (blank names, equal code-unit sums), addresses that are never
// fetched (relative, file:, qrc:), one eviction and one rebuild for a picture that fails twice, and
// the media avatar's memory hit, pending loading avatar and deleted objects. Renders every variant
// under offscreen to AVATARS_DIR when that is set, for a look by eye.

#include "features/character/presentation/widgets/character_avatar.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "core/content/content_assets.h"
#include "core/images/app_image_cache.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/services/http_service.h"
#include "core/services/protected_cache_manager.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/media_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Encoded in memory as a real PNG, so that the image code has bytes it can decode without a file
// on disk.
QByteArray png(QColor colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replaces the network under both picture caches and logs the addresses asked for, so tests can
// count downloads. The caches are shared by the whole program, which is why they are emptied
// before a test and lose their fetcher after it.
class AvatarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory goes first, then the stored files: a picture left by an earlier test would be
        // served without a fetch and upset the counts.
        AppImageCache::clearMemory();
        for (image_cache::CacheManager* cache :
             {&AppImageCache::manager(), &ProtectedCacheManager::instance()}) {
            testing::await(cache->emptyCache());
            cache->setFetcher([this](QUrl url) -> QCoro::Task<image_cache::FetchAnswer> {
                // Logged before the branch, so that failed downloads count as well.
                fetched_.append(url.toString());
                // The address picks the outcome: a path containing "broken" answers 404, and any
                // other gets a red picture.
                if (url.path().contains("broken"_L1)) {
                    co_return image_cache::FetchAnswer{404, {}, {}, {}};
                }
                co_return image_cache::FetchAnswer{200, png(Qt::red), {}, {}};
            });
        }
    }
    void TearDown() override {
        for (image_cache::CacheManager* cache :
             {&AppImageCache::manager(), &ProtectedCacheManager::instance()}) {
            // The fetcher holds `this`, and the caches live on after the fixture.
            cache->setFetcher({});
        }
    }

    QStringList fetched_;
};

TEST_F(AvatarTest, InitialColoursFollowTheName) {
    EXPECT_TRUE(_Initial::isBlank(u""_s));
    EXPECT_TRUE(_Initial::isBlank(u"?"_s));
    // Both sum to 195, so the order of the letters makes no difference.
    EXPECT_EQ(_Initial::colorOf(u"ab"_s), _Initial::colorOf(u"ba"_s));
    EXPECT_EQ(_Initial::colorOf(u"a"_s), QColor(0xFFE91E63));  // 97 % 10 = 7: pink
    // The emoji is one character but two UTF-16 units: 55357 + 56832 = 112189, which gives entry
    // 9.
    EXPECT_EQ(_Initial::colorOf(u"\U0001F600"_s), _Initial::colorOf(QString(QChar(0xD83D)) + QChar(0xDE00)));
}

TEST_F(AvatarTest, AddressesThatAreNotWebAddressesDrawTheInitialAndAreNeverFetched) {
    CharacterAvatar avatar;
    for (const QString& url : {u"avatars/a.png"_s, u"file:///etc/passwd"_s, u"qrc:/a.png"_s, u""_s}) {
        avatar.setAvatar({.name = u"Wren"_s, .imageUrl = url, .radius = 20});
        EXPECT_EQ(avatar.image(), nullptr) << url.toStdString();
    }
    // A fetch could start in a later turn of the event loop, so the log is checked only after 30
    // ms.
    testing::spinUntil([] { return false; }, 30);
    EXPECT_TRUE(fetched_.isEmpty());
    EXPECT_EQ(avatar.size(), QSize(40, 40));
}

TEST_F(AvatarTest, APictureThatFailsTwiceIsEvictedOnceAndRebuiltOnce) {
    // Other tests of this program evict too: count this test's own.
    const int evictedBefore = AppImages::evictCount();
    CharacterAvatar avatar;
    avatar.setAvatar({.name = u"Wren"_s, .imageUrl = u"https://cdn.example/broken.png"_s, .radius = 20});
    // The count alone would be too early, as it reaches 1 before the second download has ended.
    // Waiting for the new view to fail as well makes sure both attempts are over.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return avatar.retryCount() == 1 && avatar.image() && avatar.image()->failed(); }));
    // Time for a third attempt to appear, should there be one; the two fetches below are the first
    // load and its single retry.
    testing::spinUntil([] { return false; }, 50);
    EXPECT_EQ(fetched_.size(), 2);
    EXPECT_EQ(AppImages::evictCount() - evictedBefore, 1);
    EXPECT_FALSE(avatar.retryPending());

    // A different address gets a retry of its own, so the count starts again at 0.
    avatar.setAvatar({.name = u"Wren"_s, .imageUrl = u"https://cdn.example/face.png"_s, .radius = 20});
    EXPECT_EQ(avatar.retryCount(), 0);
    ASSERT_TRUE(testing::spinUntil([&] { return avatar.image()->hasPicture(); }));
}

// Adds a MediaService that talks to a local stub and waits on a fake clock. The service is
// declared last and so destroyed first, before the HTTP service, preferences, clock and settings
// it was given.
class MediaAvatarTest : public AvatarTest {
protected:
    void SetUp() override {
        // Hides the base fixture's set-up, so the caches and the fetcher have to be prepared by
        // calling it here.
        AvatarTest::SetUp();
        // The stub has to be running before its address is written into the settings below.
        ASSERT_TRUE(stub_.start());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"p.json"_s));
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        env_.loadFromString(u"MEDIA_API_URL="_s + stub_.url(fake::base::media).toString());
        media_ = std::make_unique<MediaService>(*http_, *prefs_, &clock_, &env_);
    }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    dotenv::DotEnv env_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<MediaService> media_;
};

TEST_F(MediaAvatarTest, AKnownObjectDrawsAtOnceAndADeletedOneStillDrawsItsPicture) {
    media_->remember(MediaObject{u"img1"_s, u"https://cdn.example/img1.png"_s, MediaStatus::deleted, {}});
    MediaAvatar avatar(media_.get());
    avatar.setAvatar({.name = u"Wren"_s, .avatarImageId = u"img1"_s, .size = AvatarSize::large});
    // Checked without running the event loop: an object in memory is settled inside setAvatar()
    // itself.
    EXPECT_FALSE(avatar.isLoading());
    EXPECT_EQ(avatar.face()->avatar().imageUrl, u"https://cdn.example/img1.png"_s);
    EXPECT_EQ(avatar.face()->avatar().cacheKey, u"img1"_s);
    // No radius was given, so it is half the diameter of the large size, 72 / 2.
    EXPECT_EQ(avatar.face()->avatar().radius, 36);
    EXPECT_EQ(stub_.log().requests().size(), 0u);
}

TEST_F(MediaAvatarTest, APendingObjectShowsTheLoadingAvatarAndAnUnknownOneTheInitial) {
    // More pending answers than the service asks for, so the retries run out while the object is
    // still pending.
    stub_.state<fake::MediaState>().images[u"img2"_s].pendingAsks = 100;
    stub_.state<fake::MediaState>().images[u"img2"_s].withoutCdnUrl = true;
    MediaAvatar avatar(media_.get());
    avatar.setAvatar({.name = u"Wren"_s, .avatarImageId = u"img2"_s, .radius = 30});
    EXPECT_TRUE(avatar.isLoading());
    EXPECT_FALSE(avatar.face()->avatar().imageUrl);
    // The retry ladder waits on the fake clock; its every answer stays pending.
    while (avatar.isLoading()) {
        // Between asks only the back-off is armed; a request in flight arms its 60 s limit.
        ASSERT_TRUE(testing::spinUntil([&] {
            return !avatar.isLoading() ||
                   (clock_.armedTimerCount() == 1 && clock_.msUntilNextTimer() < 60000);
        }));
        // The wait above also ends when loading does, and then there may be no timer left to read.
        if (avatar.isLoading()) {
            clock_.advance(*clock_.msUntilNextTimer());
        }
    }
    ASSERT_TRUE(testing::spinUntil([&] { return !avatar.isLoading(); }));
    // The two states differ here: the service has stopped asking, so nothing is loading, but the
    // object it returned is still pending and keeps the shade up.
    EXPECT_TRUE(avatar.showsLoadingAvatar());
    EXPECT_FALSE(avatar.face()->avatar().imageUrl);

    avatar.setAvatar({.name = u"Wren"_s, .avatarImageId = u"unknown"_s, .radius = 30});
    // The clock is not moved here, so this passes only if an unknown id is answered without
    // waiting for a back-off.
    ASSERT_TRUE(testing::spinUntil([&] { return !avatar.isLoading(); }));
    EXPECT_FALSE(avatar.showsLoadingAvatar());
    EXPECT_FALSE(avatar.face()->avatar().imageUrl);
}

// Every size, round and square, with picture, initial, loading and failed, light and dark.
TEST_F(MediaAvatarTest, RendersEveryVariantForALook) {
    const QString out = qEnvironmentVariable("AVATARS_DIR");
    if (out.isEmpty()) {
        GTEST_SKIP() << "set AVATARS_DIR to render the avatars";
    }
    QDir().mkpath(out);
    // "ok" and "bad" are put in memory and need no request for the object; "bad" then fails when
    // its picture is fetched. That leaves "wait" as the one id the stub is asked about.
    media_->remember(MediaObject{u"ok"_s, u"https://cdn.example/ok.png"_s, MediaStatus::active, {}});
    media_->remember(MediaObject{u"bad"_s, u"https://cdn.example/broken.png"_s, MediaStatus::active, {}});
    stub_.state<fake::MediaState>().images[u"wait"_s].pendingAsks = 1000;
    stub_.state<fake::MediaState>().images[u"wait"_s].withoutCdnUrl = true;
    const ThemeCatalog themes =
        testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    for (const bool dark : {false, true}) {
        // Set before the avatars are made, because their constructor already reads the theme's
        // colours.
        ThemeScope::setAppTheme(ThemeEngine::build(dark ? themes.dark() : themes.light()));
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        // Three corner settings times four ids make twelve rows of 120 px, which with the top
        // margin of 8 come to 1448.
        sheet.resize(400, 1460);
        QList<MediaAvatar*> avatars;
        int y = 8;
        for (const std::optional<double> corner :
             {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(10.0)}) {
            for (const char* id : {"ok", "", "wait", "bad"}) {
                int x = 8;
                for (const AvatarSize size :
                     {AvatarSize::small, AvatarSize::medium, AvatarSize::large, AvatarSize::extraLarge}) {
                    auto* a = new MediaAvatar(media_.get(), &sheet);
                    // The row with the empty id also takes the blank name, so the muted
                    // placeholder is on the sheet. An empty id counts as none, just like an absent
                    // one.
                    a->setAvatar({.name = id[0] ? u"Wren"_s : u"?"_s,
                                  .avatarImageId = QString::fromLatin1(id),
                                  .size = size,
                                  .cornerRadius = corner});
                    a->move(x, y);
                    avatars.append(a);
                    x += int(diameterOf(size)) + 8;
                }
                y += 120;
            }
        }
        sheet.show();
        // The pending pictures run through their retry ladder on the fake clock.
        const auto loading = [&] {
            return std::any_of(avatars.begin(), avatars.end(), [](MediaAvatar* a) { return a->isLoading(); });
        };
        // The limit on rounds ends the loop even if an avatar never stops loading, so the sheet is
        // still saved.
        for (int round = 0; loading() && round < 400; ++round) {
            testing::spinUntil([] { return false; }, 20);  // the asks in flight come back meanwhile
            // Without an armed timer this reads as 60 s and the clock stays where it is. A real 60
            // s wait is the limit of a request in flight, and jumping over it would make that
            // request time out.
            const qint64 next = clock_.msUntilNextTimer().value_or(60000);
            if (next < 60000) {
                clock_.advance(next);
            }
        }
        // Gives the pictures time to arrive and the broken ones time for their retry before the
        // sheet is grabbed.
        testing::spinUntil([] { return false; }, 300);
        sheet.grab().save(out + (dark ? u"/avatars_dark.png"_s : u"/avatars_light.png"_s));
    }
}

}  // namespace
}  // namespace zt
