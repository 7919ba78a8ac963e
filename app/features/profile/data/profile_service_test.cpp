// The own-profile client against the stand-in: the username answers and the profile copy (written
// only after a 200, field by field for social accounts), the picture run on the fake clock (retries
// while the service answers 400, a 402 or a refusal at once, the bare upload without the bearer, the
// default type), the password's failure texts, the language and the attribution token's folding, and
// the bug report's body.

#include "features/profile/data/profile_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/app_update/app_version.h"
#include "core/errors/app_exception.h"
#include "core/errors/picture_exceptions.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/profile/data/bug_report_service.h"
#include "features/profile/data/profile_update_exception.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// A profile copy in memory, with a record of what was written.
class MemoryProfileCache : public OwnProfileCache {
public:
    bool social = false;
    std::optional<QJsonObject> stored;
    // Counts calls of `write` only. Social updates go to `socialUpdates` instead, so a test can
    // tell which of the two paths the service took.
    int writes = 0;
    QStringList socialUpdates;

    bool isSocialSignIn() const override { return social; }
    QCoro::Task<void> updateSocialName(QString name) override {
        socialUpdates.append(u"name="_s + name);
        co_return;
    }
    QCoro::Task<void> updateSocialPicture(QString picture) override {
        socialUpdates.append(u"picture="_s + picture);
        co_return;
    }
    QCoro::Task<std::optional<QJsonObject>> read() override {
        const std::optional<QJsonObject> copy = stored;
        co_return copy;
    }
    QCoro::Task<void> write(QString email, bool hasPasswordSet, std::optional<QString> name,
                            std::optional<QString> picture, QString userId,
                            std::optional<QString> username) override {
        // The object is built afresh, not merged into `stored`: an optional that arrives unset
        // leaves its key out, so a field the service failed to pass on shows up as missing when
        // the whole copy is compared.
        ++writes;
        QJsonObject json{{"email"_L1, email}, {"hasPasswordSet"_L1, hasPasswordSet}, {"userId"_L1, userId}};
        if (name)
            json.insert("name"_L1, *name);
        if (picture)
            json.insert("picture"_L1, *picture);
        if (username)
            json.insert("username"_L1, *username);
        stored = json;
        co_return;
    }
};

class ProfileServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        // Must come before the service is built: its constructor reads PROFILE_API_URL once and
        // keeps the value.
        dotenv::env().loadFromString(QString::fromUtf8(fake::envFileText(stub_.httpPort(), stub_.wsPort())));
        // The client's own transfer limits run on the real clock: the fake one moves only the waits.
        http_ = std::make_unique<HttpService>(tokens_);
        profile_ = std::make_unique<ProfileService>([this] { ++balanceRefreshes_; }, *http_, cache_, &clock_);
        cache_->stored = QJsonObject{{"userId"_L1, u"token-1"_s},
                                     {"email"_L1, u"bo@example.com"_s},
                                     {"name"_L1, u"Bo"_s},
                                     {"username"_L1, u"bo"_s},
                                     {"picture"_L1, u"https://cdn.example/old.png"_s},
                                     {"hasPasswordSet"_L1, true}};
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override { dotenv::env().clear(); }

    // `tail` brings its own leading slash: "/picture" gives the base followed by
    // "/profile/picture".
    QString path(const char* tail) const { return fake::base::profile + u"/profile"_s + QLatin1String(tail); }

    // `out` is closed by its destructor on return, which flushes the nine bytes before the caller
    // hands the file on.
    PickedFile picture() {
        const QString file = dir_.filePath(u"face.png"_s);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("png-bytes");
        return PickedFile(file);
    }

    // Runs the picture upload to its end, moving the fake clock over every wait; counts the waits.
    QString uploadPicture(std::optional<QString> type, std::exception_ptr& failure, int& waits) {
        std::optional<QString> result;
        bool done = false;
        // The closure needs a name that lives as long as the task: the coroutine reaches its
        // captures through the closure object, so calling a temporary lambda would leave them
        // dangling after the first suspension.
        auto run = [&]() -> QCoro::Task<void> {
            try {
                result = co_await profile_->uploadAndSetProfilePicture(picture(), type);
            } catch (...) {
                // Kept for the caller instead of thrown, so that `done` is set on both paths and
                // the loop below ends.
                failure = std::current_exception();
            }
            done = true;
        };
        auto task = run();
        waits = 0;
        while (!done) {
            // The HTTP traffic is real and needs the event loop, while the fake clock stands
            // still. So spin until the run has ended or has armed a timer, and only then move the
            // clock.
            if (!testing::spinUntil([&] { return done || clock_.armedTimerCount() > 0; })) {
                ADD_FAILURE() << "the upload neither ended nor waited";
                break;
            }
            // Only a timer exactly 1000 ms away counts as a picture wait; one at 500 ms, say,
            // would be passed over without being counted.
            if (!done && clock_.msUntilNextTimer() == ProfileService::kPictureSetWaitMs) {
                ++waits;
            }
            if (!done) {
                clock_.advanceToNextTimer();
            }
        }
        // Empty after a failure, so callers look at `failure` first.
        return result.value_or(QString());
    }

    int sets() { return stub_.log().count(u"PUT"_s, path("/picture")); }

    // The order of these members matters: they are destroyed from the last to the first, so
    // `profile_` goes before the client and the clock it holds references to.
    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::shared_ptr<MemoryProfileCache> cache_ = std::make_shared<MemoryProfileCache>();
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<ProfileService> profile_;
    int balanceRefreshes_ = 0;
    QTemporaryDir dir_;
};

// Awaits a username update that has to fail and returns its kind. Another exception type is not
// caught here and fails the test by itself. If nothing is thrown, the failure is recorded and
// `usernameEmpty` returned, a kind that no case expects.
ProfileUpdateError usernameFailure(QCoro::Task<void>&& task) {
    try {
        testing::await(std::move(task));
    } catch (const ProfileUpdateException& e) {
        return e.error();
    }
    ADD_FAILURE() << "no failure";
    return ProfileUpdateError::usernameEmpty;
}

// The 201 row shows that a success status other than 200 is still a failure, of kind `unknown`.
TEST_F(ProfileServiceTest, UsernameAnswersMapToKindsAndOnlyA200RewritesTheCopy) {
    const struct {
        int status;
        ProfileUpdateError error;
    } cases[] = {{409, ProfileUpdateError::usernameTaken},
                 {400, ProfileUpdateError::usernameInvalid},
                 {201, ProfileUpdateError::unknown},
                 {500, ProfileUpdateError::unknown}};
    for (const auto& c : cases) {
        stub_.script(u"PUT"_s, path("/username"), {Step::status(c.status)});
        EXPECT_EQ(usernameFailure(profile_->updateUsername(u"cat"_s)), c.error) << c.status;
    }
    EXPECT_EQ(cache_->writes, 0);

    testing::await(profile_->updateUsername(u"cat"_s));
    EXPECT_EQ(*stub_.log().requests().back().jsonObject(), (QJsonObject{{"username"_L1, u"cat"_s}}));
    // Both `name` and `username` take the new value; the other four fields must come back from the
    // copy that was read.
    EXPECT_EQ(*cache_->stored, (QJsonObject{{"userId"_L1, u"token-1"_s},
                                            {"email"_L1, u"bo@example.com"_s},
                                            {"name"_L1, u"cat"_s},
                                            {"username"_L1, u"cat"_s},
                                            {"picture"_L1, u"https://cdn.example/old.png"_s},
                                            {"hasPasswordSet"_L1, true}}));
}

// With no stored copy there is nothing to rewrite, yet the update itself succeeds. For a social
// account the name goes through `updateSocialName`, and `write` stays unused although the copy is
// still absent.
TEST_F(ProfileServiceTest, UsernameWithoutACopyWritesNothingAndSocialAccountsUpdateByField) {
    cache_->stored.reset();
    testing::await(profile_->updateUsername(u"cat"_s));
    EXPECT_EQ(cache_->writes, 0);
    cache_->social = true;
    testing::await(profile_->updateUsername(u"dog"_s));
    EXPECT_EQ(cache_->socialUpdates, QStringList{u"name=dog"_s});
    EXPECT_EQ(cache_->writes, 0);
}

TEST_F(ProfileServiceTest, APictureIsSetAfterNine400sWithTenWaitsAndTheCopyTakesItsAddress) {
    // Nine 400s and then a success make ten sets. A wait precedes each set, the first included, so
    // there are ten waits as well, not nine.
    stub_.state<fake::ProfilesState>().pictureNotReady = 9;
    std::exception_ptr failure;
    int waits = 0;
    // No type is given, and the expected one is JPEG although the file is called face.png: the
    // name plays no part in it.
    const QString cdn = uploadPicture(std::nullopt, failure, waits);
    ASSERT_FALSE(failure);
    EXPECT_EQ(sets(), 10);
    EXPECT_EQ(waits, 10);
    EXPECT_EQ(balanceRefreshes_, 1);
    EXPECT_EQ(cache_->stored->value("picture"_L1).toString(), cdn);
    EXPECT_EQ(cache_->stored->value("username"_L1).toString(), u"bo"_s);
    // Announced and uploaded as JPEG, straight to storage without the bearer token.
    EXPECT_EQ(stub_.log()
                  .requests(u"POST"_s, path("/picture/upload-url"))
                  .back()
                  .jsonObject()
                  ->value("file_type"_L1),
              u"image/jpeg"_s);
    const fake::UploadStore::Object stored = stub_.state<fake::UploadStore>().objects.first();
    EXPECT_EQ(stored.body, QByteArray("png-bytes"));
    EXPECT_EQ(stored.contentType, u"image/jpeg"_s);
    // 31536000 seconds are 365 days of 86400.
    EXPECT_EQ(stored.cacheControl, u"max-age=31536000"_s);
    EXPECT_TRUE(stored.authorization.isEmpty());
}

TEST_F(ProfileServiceTest, TenRefusalsFailWithTheLastTextAndNothingIsWritten) {
    // One 400 more than in the test above uses up all `kPictureSetAttempts`, so no eleventh set
    // follows.
    stub_.state<fake::ProfilesState>().pictureNotReady = 10;
    std::exception_ptr failure;
    int waits = 0;
    uploadPicture(u"image/png"_s, failure, waits);
    EXPECT_EQ(sets(), 10);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(u"Failed to upload and set profile picture: "_s)) << e.what();
        // The status of the refusal must survive inside the wrapped text.
        EXPECT_TRUE(e.message().contains(u"400"_s));
    }
    EXPECT_EQ(cache_->writes, 0);
    EXPECT_EQ(balanceRefreshes_, 0);
}

TEST_F(ProfileServiceTest, PictureRefusalsArriveAtOnceAsTheirOwnFailures) {
    struct Case {
        Step answer;
        bool credits;
    };
    const Case cases[] = {
        {Step::status(402), true},
        {Step::status(422, QJsonObject{{"error"_L1, u"picture_not_allowed"_s}}), false},
    };
    for (const Case& c : cases) {
        // `sets()` counts over the whole log; without clearing it the second case would find 2
        // instead of 1.
        stub_.log().clear();
        stub_.script(u"PUT"_s, path("/picture"), {c.answer});
        std::exception_ptr failure;
        int waits = 0;
        uploadPicture(u"image/png"_s, failure, waits);
        EXPECT_EQ(sets(), 1);
        ASSERT_TRUE(failure);
        bool credits = false;
        bool notAllowed = false;
        // Sorts the failure by type. Any other type leaves both flags false, and one of the two
        // checks below then fails in either case.
        try {
            std::rethrow_exception(failure);
        } catch (const AnimatedPictureCreditsException&) {
            credits = true;
        } catch (const PictureNotAllowedException&) {
            notAllowed = true;
        } catch (...) {
        }
        EXPECT_EQ(credits, c.credits);
        EXPECT_EQ(notAllowed, !c.credits);
    }
    // Another 422 is only a status.
    stub_.script(u"PUT"_s, path("/picture"), {Step::status(422, QJsonObject{{"error"_L1, u"other"_s}})});
    std::exception_ptr failure;
    int waits = 0;
    uploadPicture(u"image/png"_s, failure, waits);
    ASSERT_TRUE(failure);
    bool plain = false;
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        // The status in the text marks the general failure, as opposed to the refusal the
        // "picture_not_allowed" code gives for the same 422.
        plain = e.message().contains(u"422"_s);
    } catch (...) {
    }
    EXPECT_TRUE(plain);
    // Covers all three failed runs: neither the copy nor the balance was touched.
    EXPECT_EQ(cache_->writes, 0);
    EXPECT_EQ(balanceRefreshes_, 0);
}

// The first row has only an "error", which is used. The second has both fields, and "message"
// wins. The third is no JSON, so the expected text carries the status and nothing of the page.
TEST_F(ProfileServiceTest, PasswordFailuresCarryTheServicesWording) {
    const struct {
        Step answer;
        QString message;
    } cases[] = {
        {Step::status(400, QJsonObject{{"error"_L1, u"Too short"_s}}), u"Too short"_s},
        {Step::status(400, QJsonObject{{"message"_L1, u"Nope"_s}, {"error"_L1, u"x"_s}}), u"Nope"_s},
        {Step::respond(fake::Reply::text("<html>oops</html>", 500, "text/html")),
         u"Failed to set password: 500"_s},
    };
    for (const auto& c : cases) {
        stub_.script(u"PUT"_s, path("/password"), {c.answer});
        try {
            testing::await(profile_->setPassword(u"secret-pass"_s));
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    testing::await(profile_->setPassword(u"long-enough"_s));
    EXPECT_EQ(stub_.state<fake::ProfilesState>().passwordSet.count(u"token-1"_s), 1u);
}

TEST_F(ProfileServiceTest, LocaleAndAttributionFoldTheirAnswers) {
    EXPECT_TRUE(testing::await(profile_->updateLocale(u"de"_s)));
    EXPECT_EQ(stub_.state<fake::ProfilesState>().locales.at(u"token-1"_s), u"de"_s);
    // Answered in this order: 204 first, then 404. For the language even a 204 means not stored.
    stub_.script(u"PUT"_s, path("/locale"), {Step::status(204), Step::status(404)});
    EXPECT_FALSE(testing::await(profile_->updateLocale(u"de"_s)));
    EXPECT_FALSE(testing::await(profile_->updateLocale(u"de"_s)));

    // Here a 204 does count as stored. Of the 4xx answers 400, 413 and 422 are refusals, while 404
    // falls in with 500 as a failed delivery.
    const struct {
        int status;
        AppleAdsDelivery delivery;
    } cases[] = {{204, AppleAdsDelivery::stored},  {400, AppleAdsDelivery::refused},
                 {413, AppleAdsDelivery::refused}, {422, AppleAdsDelivery::refused},
                 {500, AppleAdsDelivery::failed},  {404, AppleAdsDelivery::failed}};
    for (const auto& c : cases) {
        stub_.script(u"POST"_s, path("/apple-ads"), {Step::status(c.status)});
        EXPECT_EQ(testing::await(profile_->sendAppleAdsToken(u"tok"_s)), c.delivery) << c.status;
    }
}

TEST_F(ProfileServiceTest, ABugReportCarriesVersionDeviceAndLanguage) {
    // The current version is shared state, so it is set before the report is sent; version 1.4.0
    // and build 77 become "1.4.0+77".
    AppVersion::setCurrent(AppVersion{u"1.4.0"_s, 77, u"windows"_s, std::nullopt});
    BugReportService reports(*http_);
    testing::await(reports.submitBugReport(u"  It broke  "_s, u"de"_s));
    const QJsonObject sent = stub_.state<fake::ProfilesState>().bugReports.back();
    // The blanks around the description are trimmed before sending.
    EXPECT_EQ(sent.value("description"_L1), u"It broke"_s);
    EXPECT_EQ(sent.value("app_version"_L1), u"1.4.0+77"_s);
    EXPECT_EQ(sent.value("locale"_L1), u"de"_s);
    const QJsonObject device = sent.value("device_info"_L1).toObject();
    EXPECT_EQ(device.value("platform"_L1), u"windows"_s);
    // Model and system version depend on the machine running the test, so only their presence and
    // form are checked.
    EXPECT_FALSE(device.value("model"_L1).toString().isEmpty());
    EXPECT_TRUE(device.value("os_version"_L1).toString().contains(u" (build "_s));

    stub_.script(u"POST"_s, path("/bug-report"), {Step::status(500)});
    EXPECT_TRUE(testing::failsWith<Exception>(reports.submitBugReport(u"x"_s, u"en"_s)));
}

}  // namespace
}  // namespace zt
