// The rewards client against the stand-in: invite codes as typed or linked, the lookup (an invalid
// code sends nothing; a slow one answers the default after 8 s on the fake clock), the state's
// defaults and its all-or-nothing read, a kept invite on this build (kept on the account; refused
// codes forgotten, a lost connection keeps it), pairing and the install referrer, post proofs (the
// upload's headers, a 204 from storage, a link-only proof) and overlapping refreshes (the older answer
// never replaces the newer state).

#include "features/rewards/rewards_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/rewards_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// A test switches `hasProof` and `referrer` on the fixture's instance while the service holds a
// reference to it, so the next call sees the change. `isPhone()` is not overridden and stays false
// even with a proof.
class PhoneIdentity : public PlatformDeviceIdentity {
public:
    std::optional<QString> referrer;
    bool hasProof = false;
    QCoro::Task<std::optional<DeviceProof>> proof() override {
        if (!hasProof) {
            co_return std::nullopt;
        }
        DeviceProof proof{u"android"_s, u"dev-1"_s, u"token"_s, false};
        co_return proof;
    }
    QCoro::Task<std::optional<QString>> installReferrer() override { co_return referrer; }
};

// Each test gets its own stub, preferences file, clock and service, so kept codes, pairing marks
// and the request log never carry over from one test to the next.
class RewardsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with the
        // pointers below still null.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        // Read only after the stub has started, and passed to both services explicitly, so
        // CREDITS_API_URL plays no part here.
        const QString base = stub_.url(fake::base::credits).toString();
        credits_ = std::make_unique<CreditsService>(*http_, *prefs_, base);
        // With `plain` null, the invite lookup and the screenshot upload go through the
        // HttpService's own manager. The tests check that these requests still carry no
        // authorization header.
        rewards_ =
            std::make_unique<RewardsService>(*credits_, *http_, identity_, *prefs_, base, nullptr, &clock_);
    }

    QString path(const QString& rest) const { return fake::base::credits + rest; }
    size_t count(const QString& method, const QString& rest) {
        return stub_.log().requests(method, path(rest)).size();
    }
    // Matches by prefix where `count` needs the exact path, so it can show that no lookup went out
    // whatever code it would have named.
    size_t countUnder(const QString& method, const QString& prefix) {
        size_t n = 0;
        for (const fake::Request& r : stub_.log().requests()) {
            n += r.method == method && r.path.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }
    // A reference to the stub's live state: a change made through it shows in the answers to later
    // requests.
    fake::RewardsProgramState& program() { return stub_.state<fake::RewardsProgramState>(); }
    // The reason a call failed with, or "" when it did not fail with a RewardsException.
    template <typename T>
    QString refusalOf(QCoro::Task<T>&& task) {
        try {
            testing::await(std::move(task));
        } catch (const RewardsException& e) {
            return e.reason();
        } catch (...) {
            // Another exception type gets its own text, so a case that expects a refusal code
            // fails visibly and the error is not taken for the success that gives "".
            return u"<other>"_s;
        }
        return QString();
    }

    // Members are destroyed in reverse order. The service holds references to the credits and HTTP
    // services, the preferences, the identity and the clock, so `rewards_` must stay declared
    // after all of them.
    fake::FakeService stub_;
    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    async::FakeClock clock_;
    PhoneIdentity identity_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<RewardsService> rewards_;
};

TEST_F(RewardsServiceTest, CodesAreNormalised) {
    // The second case drops the spaces and the dash of " zt4-k9 q " and raises the rest to ZT4K9Q.
    // Of the refused ones, the link has nothing after its last slash, ZT4K9QA is seven long, and
    // the other five each hold one excluded character: 0, 1, I, L or O.
    const struct {
        QString text;
        std::optional<QString> code;
    } cases[] = {
        {u"zt4k9q"_s, u"ZT4K9Q"_s},
        {u" zt4-k9 q "_s, u"ZT4K9Q"_s},
        {u"https://zantux.app/invite/zt4k9q"_s, u"ZT4K9Q"_s},
        {u"https://zantux.app/invite/"_s, std::nullopt},
        {u"ZT4K9QA"_s, std::nullopt},
        {u"ZT4K90"_s, std::nullopt},
        {u"ZT4K91"_s, std::nullopt},
        {u"ZT4K9I"_s, std::nullopt},
        {u"ZT4K9L"_s, std::nullopt},
        {u"ZT4K9O"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RewardsService::normalizeCode(c.text), c.code) << c.text.toStdString();
    }
}

TEST_F(RewardsServiceTest, InviteLookups) {
    // OOPS is too short and has the excluded letter O. The caller still gets a complete offer with
    // the default 150 credits, not an exception.
    const InviteOffer invalid = testing::await(rewards_->inviteOffer(u"OOPS"_s));
    EXPECT_EQ(invalid, (InviteOffer{u"unknown"_s, QString(), 150}));
    EXPECT_EQ(countUnder(u"GET"_s, path(u"/rewards/invite/"_s)), 0u) << "an invalid code is never looked up";

    EXPECT_EQ(testing::await(rewards_->inviteOffer(u"frnd23"_s)), (InviteOffer{u"open"_s, u"Ayla"_s, 150}));
    EXPECT_EQ(testing::await(rewards_->inviteOffer(u"MAXD23"_s)).status, u"used_up"_s);
    EXPECT_EQ(testing::await(rewards_->inviteOffer(u"ZZZZ22"_s)).status, u"unknown"_s);
    // The code was passed as "frnd23" but is looked for in upper case, which shows that it is
    // normalised before it goes into the path.
    const std::vector<fake::Request> asked =
        stub_.log().requests(u"GET"_s, path(u"/rewards/invite/FRND23"_s));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].header("authorization").isEmpty()) << "looked up without the sign-in headers";

    // The answer is due after 9000 ms, past the 8000 ms limit, so the limit has to end the lookup.
    stub_.script(u"GET"_s, path(u"/rewards/invite/<any>"_s), {Step::status(200).after(9000)});
    auto slow = testing::start(rewards_->inviteOffer(u"MAXD23"_s));
    // MAXD23 was already looked up once above, so a count of 2 means that this request has reached
    // the stub. Only then is the clock moved, while the lookup is in flight.
    ASSERT_TRUE(testing::spinUntil([&] { return count(u"GET"_s, u"/rewards/invite/MAXD23"_s) == 2; }));
    clock_.advance(RewardsService::kInviteLookupMs);
    ASSERT_TRUE(testing::spinUntil([&] { return slow->done; }));
    // The stub's real answer for MAXD23 was "used_up" above, so "open" with an empty name can only
    // be the default.
    EXPECT_EQ(*slow->value, (InviteOffer{u"open"_s, QString(), 150})) << "the 8 s limit answers the default";
}

TEST_F(RewardsServiceTest, TheStateIsReadWithItsDefaultsOrNotAtAll) {
    // "invite" is null while "claim" and "social" are absent, so one object covers both ways a
    // part can be missing.
    const RewardsState bare = RewardsState::fromJson(QJsonObject{{"invite"_L1, QJsonValue()}});
    EXPECT_EQ(bare.inviteCode, QString());
    EXPECT_EQ(bare.inviteCredits, 150);
    EXPECT_EQ(bare.maxFriends, 3);
    EXPECT_TRUE(bare.invitedFriends.isEmpty());
    EXPECT_EQ(bare.socialCredits, 100);
    EXPECT_TRUE(bare.canEarnMore()) << "friends can still join";

    const std::optional<RewardsState> loaded = testing::await(rewards_->refresh());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->inviteCode, u"ZT4K9Q"_s);
    EXPECT_EQ(loaded->invitedFriends.size(), 2);
    // The index relies on the order of platforms in the stub's default state; reordering them
    // there breaks this check and the reason looked up below.
    EXPECT_EQ(loaded->platforms[3].status, PostStatus::rejected);
    const std::unique_ptr<AppLocalizations> catalogue = lookupAppLocalizations(u"en");
    const AppLocalizations& texts = *catalogue;
    EXPECT_EQ(rejectReason(texts, loaded->platforms[3].reason), u"The post isn't public."_s);

    // The first platform has no status at all and the second has one outside the four names. Both
    // must read as available without failing the load.
    program().scriptedAnswers.push_back(QJsonObject{
        {"social"_L1, QJsonObject{{"platforms"_L1,
                                   QJsonArray{QJsonObject{{"id"_L1, u"tiktok"_s}},
                                              QJsonObject{{"id"_L1, u"x"_s}, {"status"_L1, u"done"_s}}}}}}});
    const std::optional<RewardsState> plain = testing::await(rewards_->refresh());
    ASSERT_EQ(plain->platforms.size(), 2);
    EXPECT_EQ(plain->platforms[0].status, PostStatus::available);
    EXPECT_EQ(plain->platforms[1].status, PostStatus::available) << "an unknown status counts as available";

    // The limit is the text "3" and not a number, so `fromJson` throws. `refresh` must swallow
    // that and return the state it already held, which is `plain`.
    program().scriptedAnswers.push_back(QJsonObject{{"invite"_L1, QJsonObject{{"max_friends"_L1, u"3"_s}}}});
    EXPECT_EQ(testing::await(rewards_->refresh()), plain)
        << "a wrong type fails the whole load; the state stays";

    // All three ways to earn are closed: two friends fill the limit of 2, `canClaim` is still
    // false because the scripted answer had no "claim", and the only platform is pending.
    // Reopening just the platform then has to turn the result.
    RewardsState used = *plain;
    used.maxFriends = 2;
    used.invitedFriends = {InvitedFriend{u"a"_s, 1}, InvitedFriend{u"b"_s, 2}};
    used.platforms = {SocialPlatformState{u"x"_s, PostStatus::pending, std::nullopt}};
    EXPECT_FALSE(used.canEarnMore());
    used.platforms[0].status = PostStatus::rejected;
    EXPECT_TRUE(used.canEarnMore()) << "a rejected post can be sent again";
}

TEST_F(RewardsServiceTest, AKeptInviteIsKeptOnTheAccountHere) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        QString refusal;  // "": kept
        bool codeStays;
    } cases[] = {
        {"can claim", [] {}, QString(), false},
        {"already claimed",
         [this] {
             // `canClaim` is false in the next case too; `claimed` alone separates
             // "already_claimed" from "account_too_old".
             program().canClaim = false;
             program().claimed = true;
         },
         u"already_claimed"_s, false},
        {"too old", [this] { program().canClaim = false; }, u"account_too_old"_s, false},
        {"lost connection",
         [this] { stub_.scriptAlways(u"POST"_s, path(u"/rewards/invite/keep"_s), Step::drop()); },
         u"offline"_s, true},
        {"refused by the service", [this] { program().invites.erase(u"FRND23"_s); }, u"invalid_code"_s,
         false},
    };
    for (const auto& c : cases) {
        // Both sides start afresh each round: the previous case may have changed the program, and
        // the client may still hold a state read from it.
        program() = fake::RewardsProgramState();
        rewards_->reset();
        c.arrange();
        testing::await(rewards_->keepInviteCode(u"frnd-23"_s));
        // Checked before the claim, so that a missing code afterwards means the claim removed it
        // and not that it was never kept.
        ASSERT_EQ(rewards_->keptInviteCode(), u"FRND23"_s) << c.what;
        if (c.refusal.isEmpty()) {
            const std::optional<ClaimResult> kept = testing::await(rewards_->claimKeptInvite());
            ASSERT_TRUE(kept) << c.what;
            EXPECT_TRUE(kept->kept) << c.what;
            EXPECT_EQ(kept->credits, 150) << c.what;
            EXPECT_EQ(program().keptCode, u"FRND23"_s) << c.what;
        } else {
            EXPECT_EQ(refusalOf(rewards_->claimKeptInvite()), c.refusal) << c.what;
        }
        EXPECT_EQ(rewards_->keptInviteCode().has_value(), c.codeStays) << c.what;
        stub_.clearScripts();
    }
    // Counts over all the rounds above, since the log is not cleared between them.
    EXPECT_EQ(count(u"POST"_s, u"/rewards/invite/claim"_s), 0u) << "no claim without a device proof";
    EXPECT_EQ(refusalOf(rewards_->claim(u"FRND23"_s)), u"phone_only"_s);
    // The code is checked before the proof: without a proof, a valid code ends "phone_only" but a
    // malformed one still ends "invalid_code".
    EXPECT_EQ(refusalOf(rewards_->claim(u"nope"_s)), u"invalid_code"_s);
    rewards_->reset();
    EXPECT_FALSE(testing::await(rewards_->claimKeptInvite())) << "nothing kept, nothing claimed";
}

TEST_F(RewardsServiceTest, PairingAndTheInstallReferrer) {
    // This attempt must not use up the day for "u1"; otherwise the first call with a proof below
    // would send nothing.
    testing::await(rewards_->pairDevice(u"u1"_s));
    EXPECT_EQ(count(u"POST"_s, u"/rewards/device"_s), 0u) << "no proof on this build, nothing sent";
    identity_.hasProof = true;
    stub_.script(u"POST"_s, path(u"/rewards/device"_s), {Step::status(200), Step::status(200)});
    testing::await(rewards_->pairDevice(u"u1"_s));
    testing::await(rewards_->pairDevice(u"u1"_s));
    EXPECT_EQ(count(u"POST"_s, u"/rewards/device"_s), 1u) << "once per UTC day and key";
    // Exactly 24 hours lands on the next UTC date whatever time the fake clock shows.
    clock_.advance(24 * 3600 * 1000);
    testing::await(rewards_->pairDevice(u"u1"_s));
    EXPECT_EQ(count(u"POST"_s, u"/rewards/device"_s), 2u);

    identity_.referrer = u"utm_source=x&invite=nope"_s;
    testing::await(rewards_->readInstallReferrer());
    EXPECT_FALSE(rewards_->keptInviteCode()) << "an invalid code is not kept";
    // The mark is set even though the code was invalid, so a useless referrer is not read again.
    EXPECT_EQ(prefs_->getBool(RewardsService::kReferrerReadKey), true);
    // Without removing the mark, the second read would do nothing and the new referrer would go
    // unnoticed.
    prefs_->remove(RewardsService::kReferrerReadKey);
    // The code sits under another key and is percent-encoded: "invite%2Ffrnd23" decodes to
    // "invite/frnd23", which normalises to FRND23.
    identity_.referrer = u"deep_link_value=invite%2Ffrnd23&af=1"_s;
    testing::await(rewards_->readInstallReferrer());
    EXPECT_EQ(rewards_->keptInviteCode(), u"FRND23"_s);
}

TEST_F(RewardsServiceTest, PostProofsUploadTheScreenshotFirst) {
    // The explicit length counts 4 escaped bytes, the 8 characters of " picture" and the literal's
    // closing zero, 13 in all, so the body comparison covers a zero byte too.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 picture", 13);
    const SocialPlatformState sent =
        testing::await(rewards_->submitPost(u"tiktok"_s, jpeg, u"  https://www.tiktok.com/@me/video/1 "_s));
    EXPECT_EQ(sent.status, PostStatus::pending);
    // Storage lies outside the credits base path, so `path()` is not used here.
    const auto upload = stub_.log().requests(u"PUT"_s, u"/storage/proof-1.jpg"_s);
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].body, jpeg);
    EXPECT_EQ(upload[0].header("content-type"), "image/jpeg");
    EXPECT_EQ(upload[0].header("x-amz-meta-kind"), "post-proof");
    EXPECT_TRUE(upload[0].header("authorization").isEmpty());
    const auto posted = stub_.log().requests(u"POST"_s, path(u"/rewards/social"_s));
    ASSERT_EQ(posted.size(), 1u);
    // Compares the whole object, so an extra member fails too. The link arrives without the spaces
    // it was typed with.
    EXPECT_EQ(*posted[0].jsonObject(), (QJsonObject{{"platform"_L1, u"tiktok"_s},
                                                    {"url"_L1, u"https://www.tiktok.com/@me/video/1"_s},
                                                    {"proof_key"_L1, u"proof-1.jpg"_s}}));
    // `submitPost` may return before its refresh has finished, so the state is waited for. It was
    // empty until now, as nothing in this test refreshed it.
    ASSERT_TRUE(testing::spinUntil([&] { return rewards_->state().has_value(); })) << "a refresh follows";

    const QJsonObject screenshotOnly{{"platform"_L1, u"reddit"_s}, {"proof_key"_L1, u"proof-2.jpg"_s}};
    testing::await(rewards_->submitPost(u"reddit"_s, jpeg, u"  "_s));
    EXPECT_EQ(*stub_.log().requests(u"POST"_s, path(u"/rewards/social"_s)).back().jsonObject(),
              screenshotOnly)
        << "no url member for a blank link";

    stub_.script(u"PUT"_s, u"/storage/<any>"_s, {Step::respond(fake::Reply::empty(204))});
    EXPECT_EQ(refusalOf(rewards_->submitPost(u"bluesky"_s, jpeg, QString())), u"failed"_s)
        << "storage must answer 200";
    EXPECT_EQ(refusalOf(rewards_->submitPost(u"instagram"_s, std::nullopt, u"https://instagram.com/p/1"_s)),
              u"month_used"_s);
    EXPECT_EQ(refusalOf(rewards_->submitPost(u"bluesky"_s, std::nullopt, u"https://tiktok.com/v/2"_s)),
              u"bad_link"_s);
    // Kept for last because it drops every later post in this test; the link does match the
    // platform, so "bad_link" cannot be the cause.
    stub_.scriptAlways(u"POST"_s, path(u"/rewards/social"_s), Step::drop());
    EXPECT_EQ(refusalOf(rewards_->submitPost(u"bluesky"_s, std::nullopt, u"https://bsky.app/p/1"_s)),
              u"offline"_s);
}

TEST_F(RewardsServiceTest, AnOlderAnswerNeverReplacesANewerState) {
    fake::RewardsProgramState before;
    const QJsonObject old = before.answer();
    // Only the first GET takes this scripted answer; the stub holds it until `release`, and the
    // second GET is answered from the live program.
    stub_.script(u"GET"_s, path(u"/rewards"_s), {Step::respond(fake::Reply::json(old)).heldBy(u"old"_s)});
    auto first = testing::start(rewards_->refresh());
    // Makes sure the old request is sent first. It is then number 1 and the refresh below number
    // 2.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"old"_s) == 1; }));
    program().friends.append(QJsonObject{{"name"_L1, u"Kai"_s}, {"joined_at"_L1, 1766990000}});
    const std::optional<RewardsState> newer = testing::await(rewards_->refresh());
    ASSERT_EQ(newer->invitedFriends.size(), 3);
    // Connected after the newer answer was applied, so it counts only signals caused by the late
    // one: request 1 is older than the applied 2, and its answer must be dropped silently.
    int changes = 0;
    QObject::connect(rewards_.get(), &RewardsService::changed, [&] { ++changes; });
    stub_.release(u"old"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return first->done; }));
    EXPECT_EQ(rewards_->state()->invitedFriends.size(), 3);
    EXPECT_EQ(changes, 0);
}

TEST(RewardsTextsTest, RefusalsAndPlatforms) {
    const std::unique_ptr<AppLocalizations> catalogue = lookupAppLocalizations(u"en");
    const AppLocalizations& texts = *catalogue;
    EXPECT_EQ(rewardsRefusal(texts, u"bad_link"_s, u"tiktok"_s), u"That link isn't a TikTok post."_s);
    EXPECT_EQ(rewardsRefusal(texts, u"phone_only"_s),
              u"Invites are claimed in the Zantux app on your phone."_s);
    EXPECT_EQ(rewardsRefusal(texts, u"failed"_s), u"Something went wrong. Please try again."_s);
    EXPECT_EQ(rewardsRefusal(texts, u"whatever"_s), u"Something went wrong. Please try again."_s);
    EXPECT_EQ(rejectReason(texts, std::nullopt), u"It didn't meet the rules."_s);
    EXPECT_EQ(platformName(u"youtube"_s), u"YouTube"_s);
    EXPECT_EQ(platformName(u"mastodon"_s), u"mastodon"_s);
    // The temporary exception lives until the comparison is done, so the pointer that `what()`
    // returns into its own text stays valid.
    EXPECT_STREQ(RewardsException(u"month_used"_s).what(), "RewardsException(month_used)");
}

}  // namespace
}  // namespace zt
