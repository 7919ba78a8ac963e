// The profile warm-up against the stand-in: which pictures a profile view needs (the avatar at 100,
// the banner at 340 times its zoom or the avatar in its place, nothing more when the banner is
// hidden), one fetch for two warm-ups of one person, a failed fetch still warming the given picture,
// pictures already in memory left alone, and a long list cut to its first twelve, in order.

#include "features/profile/data/profile_warmup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/cosmetics/appearance_service.h"
#include "core/images/app_images.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Two providers built separately for one picture are different pointers, so the tests compare them
// by key. The description stands in when a provider has no immediate key. The same key is what the
// memory test stores a picture under.
QString keyOf(const image_cache::ProviderPtr& provider) {
    return provider->immediateKey().value_or(provider->describe());
}

// Parameters, not captures: a coroutine lambda's captures die with the lambda at the first wait.
QCoro::Task<void> warmThen(ProfileWarmup* warmup, QString id, std::optional<QString> picture, bool* done) {
    // The flag is set only once the wait returns normally. It is written after a suspension, so
    // the caller's bool must outlive the coroutine.
    co_await warmup->warm(std::move(id), 1, std::move(picture));
    *done = true;
}

QCoro::Task<void> warmPeopleThen(ProfileWarmup* warmup, QStringList ids, bool* done) {
    co_await warmup->warmPeople(std::move(ids), 1);
    *done = true;
}

QStringList keysOf(const QList<image_cache::ProviderPtr>& providers) {
    QStringList keys;
    for (const image_cache::ProviderPtr& p : providers) {
        keys.append(keyOf(p));
    }
    return keys;
}

// Members are destroyed in reverse order, so the warm-up goes before the appearance service it
// points to, and that one before the HTTP client and the preferences it refers to. A new member
// that uses another belongs below it.
class ProfileWarmupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        dotenv::env().loadFromString(QString::fromUtf8(fake::envFileText(stub_.httpPort(), stub_.wsPort())));
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        appearance_ = std::make_unique<AppearanceService>(
            [] {}, dotenv::env().get(u"PROFILE_API_URL"_s, QString()), *http_, *prefs_, &clock_);
        // The warm-up gets the fixture's `decode` in place of a real one, so a test sees which
        // pictures were asked for without loading them.
        warmup_ = std::make_unique<ProfileWarmup>(
            appearance_.get(),
            [this](image_cache::ProviderPtr provider) { return decode(std::move(provider)); });
        // The memory cache is one instance for the whole process: a picture left by an earlier
        // test would be skipped here and missing from `decoded_`.
        image_cache::ImageMemoryCache::instance().clear();
    }
    void TearDown() override {
        image_cache::ImageMemoryCache::instance().clear();
        dotenv::env().clear();
    }

    // Notes the key and reports success without putting anything into the memory cache. That is
    // why a repeated warm-up decodes the same pictures again, which the counts below rely on.
    QCoro::Task<bool> decode(image_cache::ProviderPtr provider) {
        decoded_.append(keyOf(provider));
        co_return true;
    }

    // Registers a profile with a picture and no banner, so warming this person takes two pictures:
    // the avatar at 100 and the avatar again at 340 in the banner's place.
    void addPerson(const QString& id, const QString& picture) {
        stub_.state<fake::ProfilesState>().byUserId[id] =
            QJsonObject{{"user_id"_L1, id}, {"username"_L1, id}, {"avatar_url"_L1, picture}};
    }

    int profileFetches(const QString& id) {
        return stub_.log().count(u"GET"_s, fake::base::profile + u"/profile/users/"_s + id);
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AppearanceService> appearance_;
    std::unique_ptr<ProfileWarmup> warmup_;
    QStringList decoded_;
};

TEST(ProfileWarmupProviders, ThePicturesAProfileViewShows) {
    const QString face = u"https://cdn.example/face.png"_s;
    const QString wide = u"https://cdn.example/banner.png"_s;
    // The address is set as well, to show that the hidden flag wins over a banner that exists.
    ProfileAppearance hidden;
    hidden.bannerHidden = true;
    hidden.bannerUrl = wide;
    ProfileAppearance banner;
    banner.bannerUrl = wide;
    // The third number is the zoom: 340 times 1.5 gives the 510 expected below. The scale of 2
    // stays a separate argument and does not enter that product.
    banner.bannerFraming = BannerFraming{0.5, 0.5, 1.5};
    ProfileAppearance plain;
    const struct {
        const char* name;
        std::optional<ProfileAppearance> appearance;
        // No picture and an empty text must act alike: neither yields an avatar, so the last case
        // expects an empty list.
        std::optional<QString> picture;
        QList<image_cache::ProviderPtr> expected;
    } cases[] = {
        {"no profile",
         std::nullopt,
         face,
         {AppImages::avatar(face, 100, 2), AppImages::avatar(face, 340, 2)}},
        {"no banner", plain, face, {AppImages::avatar(face, 100, 2), AppImages::avatar(face, 340, 2)}},
        {"hidden banner", hidden, face, {AppImages::avatar(face, 100, 2)}},
        {"banner at its zoom",
         banner,
         face,
         {AppImages::avatar(face, 100, 2), AppImages::banner(wide, 510, 2)}},
        {"banner without picture", banner, std::nullopt, {AppImages::banner(wide, 510, 2)}},
        {"nothing", plain, u""_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing lists of keys checks the order too, with the small avatar ahead of the wide
        // picture.
        EXPECT_EQ(keysOf(ProfileWarmup::providersFor(c.appearance, c.picture, 2)), keysOf(c.expected));
    }
}

TEST_F(ProfileWarmupTest, TwoWarmUpsOfOnePersonShareOneFetch) {
    const QString face = stub_.url(u"/files/seed/avatar_mira.png"_s).toString();
    addPerson(u"u1"_s, face);
    // Holding the answer keeps the first warm-up running while the second one starts; an immediate
    // answer could let the first finish, and nothing would be shared.
    stub_.script(u"GET"_s, fake::base::profile + u"/profile/users/u1"_s, {Step::hang()});
    bool first = false;
    bool second = false;
    // No picture is handed over, so what gets decoded can only come from the fetched profile.
    async::detach(warmThen(warmup_.get(), u"u1"_s, std::optional<QString>(), &first), u"warm"_s);
    async::detach(warmThen(warmup_.get(), u"u1"_s, std::optional<QString>(), &second), u"warm"_s);
    // Waits until the request has really arrived, since a release before that would have nothing
    // to let go.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    EXPECT_TRUE(warmup_->isRunning(u"u1"_s));
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return first && second; }));
    EXPECT_EQ(profileFetches(u"u1"_s), 1);
    EXPECT_EQ(decoded_.size(), 2);  // the avatar at 100 and at 340, once
    EXPECT_FALSE(warmup_->isRunning(u"u1"_s));

    // Done means done: the next warm-up starts afresh, from the cached profile.
    decoded_.clear();
    bool again = false;
    async::detach(warmThen(warmup_.get(), u"u1"_s, std::optional<QString>(), &again), u"warm"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return again; }));
    EXPECT_EQ(profileFetches(u"u1"_s), 1);
    EXPECT_EQ(decoded_.size(), 2);
    // That one ended at once (cached profile, no wait); it must not stay behind as "running".
    EXPECT_FALSE(warmup_->isRunning(u"u1"_s));
    // A finished warm-up still listed as running would be joined here and decode nothing.
    // `decoded_` was not cleared since the last one, so two pictures from each make four.
    again = false;
    async::detach(warmThen(warmup_.get(), u"u1"_s, std::optional<QString>(), &again), u"warm"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return again; }));
    EXPECT_EQ(decoded_.size(), 4);
}

TEST_F(ProfileWarmupTest, AFailedFetchStillWarmsTheGivenPictureAndWhatMemoryHoldsIsLeftAlone) {
    const QString face = u"https://cdn.example/known.png"_s;
    bool done = false;
    async::detach(warmThen(warmup_.get(), u"nobody"_s, face, &done), u"warm"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_EQ(decoded_, keysOf({AppImages::avatar(face, 100, 1), AppImages::avatar(face, 340, 1)}));

    decoded_.clear();
    // An empty image is enough, because only the presence of the key counts. The key has to match
    // in address, size and scale, so the avatar at 340 is still decoded.
    image_cache::ImageMemoryCache::instance().put(keyOf(AppImages::avatar(face, 100, 1)),
                                                  std::make_shared<image_cache::DecodedImage>());
    done = false;
    async::detach(warmThen(warmup_.get(), u"nobody"_s, face, &done), u"warm"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_EQ(decoded_, keysOf({AppImages::avatar(face, 340, 1)}));
}

// People p0 to p19 are registered, so the missing requests for p12 to p19 come from the cut and
// not from unknown ids.
TEST_F(ProfileWarmupTest, AListIsWarmedOneAtATimeAndCutToItsFirstTwelve) {
    QStringList ids;
    for (int i = 0; i < 20; ++i) {
        ids.append(u"p%1"_s.arg(i));
        addPerson(ids.back(), u"https://cdn.example/p%1.png"_s.arg(i));
    }
    bool done = false;
    async::detach(warmPeopleThen(warmup_.get(), ids, &done), u"warm"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    QStringList fetched;
    for (const fake::Request& r : stub_.log().requests()) {
        if (r.path.startsWith(fake::base::profile + u"/profile/users/"_s)) {
            // The last part of the path is the person's id, so the list holds ids in the order the
            // log recorded their requests.
            fetched.append(r.path.section(u'/', -1));
        }
    }
    EXPECT_EQ(fetched, ids.mid(0, 12));
    // Twelve people with two avatar sizes each.
    EXPECT_EQ(decoded_.size(), 24);
    EXPECT_EQ(decoded_.first(), keyOf(AppImages::avatar(u"https://cdn.example/p0.png"_s, 100, 1)));
}

}  // namespace
}  // namespace zt
