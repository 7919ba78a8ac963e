// Media objects against the stand-in on a fake clock: the retry ladder (seven asks, waits of 1 to
// 32 s), a pending object the CDN already serves (active, not kept), statuses in any case, not
// found, failures, and finished objects answered from memory and from the saved preferences.

#include "core/services/media_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/held_gate.h"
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
using fake::Step;

class MediaServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        env_.loadFromString(u"MEDIA_API_URL="_s + stub_.url(fake::base::media).toString());
        make();
    }
    // Calling it again acts as a restart: the new service starts with empty memory and sees only
    // what the preferences hold.
    void make() { media_ = std::make_unique<MediaService>(*http_, *prefs_, &clock_, &env_); }
    fake::MediaState::Image& image(const QString& id) { return stub_.state<fake::MediaState>().images[id]; }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    dotenv::DotEnv env_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<MediaService> media_;
};

TEST_F(MediaServiceTest, AnObjectThatStaysPendingIsAskedForSevenTimes) {
    image(u"img"_s).pendingAsks = 100;
    // Without a CDN address no HEAD is sent, so its 2 s timer cannot mix with the waits measured
    // below.
    image(u"img"_s).withoutCdnUrl = true;
    // Started and not awaited, because the test has to move the clock while the coroutine is
    // suspended.
    auto result = testing::started(media_->getMediaObjectWithRetry(u"img"_s));
    QList<qint64> waits;
    while (waits.size() < MediaService::kAttempts) {
        // Between attempts only the back-off's timer is armed (a request's own limit is 60 s).
        const qint64 expected = qint64(1000) << waits.size();
        // Waits until the ask has been counted and the only armed timer is the expected wait: 1000
        // ms in round 0, 32,000 ms in round 5. Advancing earlier could move the clock before the
        // wait is armed, and the ladder would then stall.
        ASSERT_TRUE(testing::spinUntil([&] {
            return image(u"img"_s).asks == waits.size() + 1 && clock_.armedTimerCount() == 1 &&
                   clock_.msUntilNextTimer() == expected;
        })) << "attempt "
            << waits.size();
        waits.append(expected);
        clock_.advance(expected);
    }
    ASSERT_TRUE(testing::spinUntil([&] { return result->done; }));
    // Six asks inside the loop and one after the last wait.
    EXPECT_EQ(image(u"img"_s).asks, 7);
    ASSERT_TRUE(result->value && *result->value);
    EXPECT_EQ((*result->value)->status, MediaStatus::pending);
    EXPECT_FALSE(media_->getCachedMediaObject(u"img"_s));
}

TEST_F(MediaServiceTest, APendingObjectTheCdnServesIsActiveButNotKept) {
    // Enough pending answers that only the CDN check can make the object active.
    image(u"img"_s).pendingAsks = 100;
    stub_.state<fake::MediaState>().cdnReady.insert(u"img"_s);
    const std::optional<MediaObject> object = testing::await(media_->getMediaObjectWithRetry(u"img"_s));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->status, MediaStatus::active);
    EXPECT_EQ(image(u"img"_s).asks, 1);
    // The last request is the CDN check, and it must carry no account token.
    EXPECT_EQ(stub_.log().requests().back().method, u"HEAD"_s);
    EXPECT_EQ(stub_.log().requests().back().header("Authorization"), QByteArray());
    EXPECT_FALSE(media_->getCachedMediaObject(u"img"_s));
    // A second ask shows that the active status found through the CDN was not remembered.
    testing::await(media_->getMediaObject(u"img"_s));
    EXPECT_EQ(image(u"img"_s).asks, 2);
}

TEST_F(MediaServiceTest, FinishedObjectsComeFromMemoryAndSurviveARestart) {
    image(u"done"_s);
    const std::optional<MediaObject> first = testing::await(media_->getMediaObject(u"done"_s));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, MediaStatus::active);
    testing::await(media_->getMediaObject(u"done"_s));
    // Still one ask after two lookups, so the second was answered from memory.
    EXPECT_EQ(image(u"done"_s).asks, 1);

    make();
    // Equal in every field, so the object came through toJson and fromJson unchanged.
    EXPECT_EQ(media_->getCachedMediaObject(u"done"_s), first);
    media_->clearCache();
    EXPECT_FALSE(media_->getCachedMediaObject(u"done"_s));
    EXPECT_FALSE(prefs_->contains(MediaService::storageKey(u"done"_s)));
    // Another restart shows that clearCache removed the saved copy and not just the one in memory.
    make();
    EXPECT_FALSE(media_->getCachedMediaObject(u"done"_s));
}

TEST_F(MediaServiceTest, NotFoundIsNoneAndOtherStatusesFail) {
    EXPECT_FALSE(testing::await(media_->getMediaObjectWithRetry(u"unknown"_s)));
    stub_.script(u"GET"_s, fake::base::media + u"/images/<id>"_s, {Step::status(500)});
    try {
        testing::await(media_->getMediaObject(u"x"_s));
        // Reached only when the lookup did not throw.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Failed to get media object: 500"_s);
    }
}

TEST(MediaObjectTest, StatusInAnyCaseAndUnknownAsPending) {
    const auto read = [](const QString& status) {
        return MediaObject::fromJson(
            QJsonObject{{"image_id"_L1, u"i"_s}, {"cdn_url"_L1, u""_s}, {"status"_L1, status}});
    };
    EXPECT_EQ(read(u"ACTIVE"_s).status, MediaStatus::active);
    EXPECT_EQ(read(u"Deleted"_s).status, MediaStatus::deleted);
    EXPECT_EQ(read(u"processing"_s).status, MediaStatus::pending);
    // Read in upper case and written back as the lower-case name.
    EXPECT_EQ(read(u"FAILED"_s).toJson().value("status"_L1).toString(), u"failed"_s);
    EXPECT_ANY_THROW(
        MediaObject::fromJson(QJsonObject{{"image_id"_L1, 5}, {"cdn_url"_L1, u""_s}, {"status"_L1, u"x"_s}}));
}

TEST(MediaServiceSetupTest, RefusesToStartWithoutTheMediaAddress) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"prefs.json"_s));
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens);
    dotenv::DotEnv env;
    // The settings are loaded but lack MEDIA_API_URL, so the exception comes from the missing name
    // and not from an empty environment.
    env.loadFromString(u"CHAT_API_URL=http://127.0.0.1:1/chat"_s);
    EXPECT_THROW(MediaService(http, prefs, nullptr, &env), Exception);
}

}  // namespace
}  // namespace zt
