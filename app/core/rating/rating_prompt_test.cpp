// The rating prompt, active, on a fake clock with a fake service mark and a fake store review:
// the day list and the chat and time triggers (three days and three sends, 29:59 against 30:00),
// the calm and settled moments (a 20 s stretch in front), the device marks written before the review
// is requested, an account asked elsewhere, a failed tell kept and retried at the next sign-in but
// not within a minute, a device's ask from before accounts, eleven message days; the inactive
// desktop form; and the asked mark over HTTP against the stand-in (a 503 included).

#include "core/rating/rating_prompt.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/connection/app_returns.h"
#include "core/services/testing/stand_in_http_test.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/script.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;

// Clock values here are in milliseconds, so 29 * kMinute + 59'000 is 1,799,000 ms, one second
// short of half an hour.
constexpr qint64 kMinute = 60'000;

// Plays the service's asked mark. `at` is the stored moment, with 0 for an account that was never
// asked. Failing calls are counted too, because the counters go up before the throw, so a test can
// tell a failed request from one that was not sent.
struct FakeAskedApi : RatingAskedApi {
    qint64 at = 0;
    bool fail = false;
    bool failRecord = false;
    int reads = 0;
    int records = 0;
    QCoro::Task<qint64> askedAt() override {
        ++reads;
        if (fail) {
            throw RatingServerUnavailable(u"GET 503"_s);
        }
        co_return at;
    }
    QCoro::Task<void> record() override {
        ++records;
        if (failRecord) {
            throw RatingServerUnavailable(u"PUT 503"_s);
        }
        // Any value above 0 reads as asked, so 1 is enough for a later askedAt() to report the
        // mark.
        at = 1;
        co_return;
    }
};

// `onRequest` runs inside requestReview(), which lets a test look at the preferences as they stand
// at the very moment the review is requested.
struct FakeReviewer : StoreReviewer {
    bool available = true;
    int requests = 0;
    std::function<void()> onRequest;
    QCoro::Task<bool> isAvailable() override { co_return available; }
    QCoro::Task<void> requestReview() override {
        ++requests;
        if (onRequest) {
            onRequest();
        }
        co_return;
    }
};

class RatingPromptTest : public ::testing::Test {
protected:
    // The fixed start date is what the day list test compares against; a start at noon also keeps
    // the short advances in these tests on the same calendar day.
    RatingPromptTest() : clock_(QDateTime(QDate(2025, 3, 10), QTime(12, 0))) {}

    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        build();
    }
    // Makes a new prompt over the same preferences, so a second call acts like a new launch. The
    // prompt owns both fakes; api_ and reviewer_ are only borrowed and point to the newest pair,
    // so flags set on a fake before build() don't carry over.
    void build(bool active = true) {
        auto api = std::make_unique<FakeAskedApi>();
        api_ = api.get();
        auto reviewer = std::make_unique<FakeReviewer>();
        reviewer_ = reviewer.get();
        RatingPrompt::Options options;
        options.active = active;
        options.reviewer = std::move(reviewer);
        options.clock = &clock_;
        prompt_ = std::make_unique<RatingPrompt>(*prefs_, std::move(api), std::move(options));
        // The hook reads calm_ when the prompt calls it, so a test can flip the field without
        // building again.
        prompt_->setCalmMomentHook([this] { return calm_; });
    }
    void front() { prompt_->lifecycleChanged(AppLifecycleState::resumed); }
    // Sends on `days` different days (one day apart, ending today).
    void sendOnDays(int days) {
        const QDateTime start = clock_.now();
        for (int i = 0; i < days; ++i) {
            // With days = 3 the offsets are -2, -1 and 0, which puts the last send on the starting
            // day.
            clock_.setNow(start.addDays(i - days + 1));
            await(prompt_->messageSent());
        }
        clock_.setNow(start);
    }
    // Leaves the chat with `sent` messages; the 1 s pause passes on the fake clock.
    bool leave(int sent) {
        // A QCoro task starts running when it is called, so the pause is already waiting on the
        // clock when advance() moves it. Awaiting first would hang, as nothing else moves the fake
        // clock.
        QCoro::Task<bool> left = prompt_->leftChat(sent);
        clock_.advance(1000);
        return await(std::move(left));
    }
    bool backOnMain() {
        QCoro::Task<bool> back = prompt_->backOnMainScreens();
        clock_.advance(1000);
        return await(std::move(back));
    }

    // Members are destroyed in reverse order: the prompt goes before the preferences and the clock
    // it refers to, and the directory holding prefs.json goes last.
    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    FakeAskedApi* api_ = nullptr;
    FakeReviewer* reviewer_ = nullptr;
    std::unique_ptr<RatingPrompt> prompt_;
    bool calm_ = true;
};

TEST_F(RatingPromptTest, ThreeDaysAndThreeSendsAskAfterLeavingTheChat) {
    await(prompt_->signedIn(u"u1"_s));
    front();
    // A minute in front gets the settled wait out of the way, so the refusals below come from the
    // trigger alone.
    clock_.advance(kMinute);
    sendOnDays(2);
    // Five sends are enough for the chat, but only two days are on the list (9 and 10 March).
    EXPECT_EQ(prompt_->due(5), std::nullopt);
    EXPECT_FALSE(leave(5));
    // Adds 8 March; 9 and 10 March are sent on again and count once, which makes three distinct
    // days.
    sendOnDays(3);
    EXPECT_EQ(prompt_->due(2), std::nullopt);
    EXPECT_EQ(prompt_->due(3), RatingTrigger::chat);
    EXPECT_TRUE(leave(3));
    EXPECT_EQ(reviewer_->requests, 1);
    EXPECT_EQ(prefs_->getString(RatingPrompt::kAskedForKey), u"u1"_s);
    // Told at once: the unsaved mark is gone and the account is known as asked.
    EXPECT_EQ(api_->records, 1);
    EXPECT_FALSE(prefs_->getBool(RatingPrompt::unsavedKey(u"u1"_s)).has_value());
    EXPECT_EQ(prefs_->getBool(RatingPrompt::accountAskedKey(u"u1"_s)), true);
    // Once per device.
    EXPECT_FALSE(leave(3));
    EXPECT_EQ(reviewer_->requests, 1);
}

TEST_F(RatingPromptTest, HalfAnHourInFrontTriggersAndAMinuteLessDoesNot) {
    await(prompt_->signedIn(u"u1"_s));
    front();
    clock_.advance(29 * kMinute + 59'000);
    EXPECT_EQ(prompt_->due(0), std::nullopt);
    clock_.advance(1000);
    EXPECT_EQ(prompt_->due(2), RatingTrigger::time);  // two sends: never the chat trigger
    // A finished stretch counts across launches.
    prompt_->lifecycleChanged(AppLifecycleState::hidden);
    // The new prompt gets its total from the preferences, where the hidden state above has put the
    // finished 30 minutes.
    build();
    await(prompt_->signedIn(u"u1"_s));
    EXPECT_EQ(prompt_->timeInAppMs(), 30 * kMinute);
    front();
    // With the 1 s pause in backOnMain() this makes 31 s in front, just past the settled limit.
    // The earlier stretch counts for the trigger but not for this wait.
    clock_.advance(30'000);
    EXPECT_TRUE(backOnMain());
}

TEST_F(RatingPromptTest, AskingWantsThirtySettledSecondsInFrontAndACalmMoment) {
    prefs_->setInt(ForegroundTime::kKey, 40 * kMinute);
    await(prompt_->signedIn(u"u1"_s));
    front();
    clock_.advance(19'000);  // with the pause: 20 s in front
    EXPECT_FALSE(leave(0));
    // The local conditions are checked before the service is asked, so an unsettled moment costs
    // no request.
    EXPECT_EQ(api_->reads, 0);
    // From 20 s this gives 31 s at the end of the next pause, so only the calm hook can cause the
    // refusal that follows.
    clock_.advance(10'000);
    calm_ = false;
    EXPECT_FALSE(leave(0));
    calm_ = true;
    EXPECT_TRUE(leave(0));
}

TEST_F(RatingPromptTest, MarksAreWrittenBeforeTheReviewIsRequested) {
    prefs_->setInt(ForegroundTime::kKey, 40 * kMinute);
    await(prompt_->signedIn(u"u1"_s));
    front();
    clock_.advance(kMinute);
    std::optional<qint64> askedAt;
    std::optional<bool> unsaved;
    // The values are copied during the request; reading them afterwards would also pass if the
    // marks were written too late. The unsaved mark in particular is removed again once the
    // service has been told.
    reviewer_->onRequest = [&] {
        askedAt = prefs_->getInt(RatingPrompt::kAskedAtKey);
        unsaved = prefs_->getBool(RatingPrompt::unsavedKey(u"u1"_s));
    };
    ASSERT_TRUE(leave(0));
    // The clock stands still once the pause is over, so the time of the ask equals the present
    // time exactly.
    EXPECT_EQ(askedAt, clock_.nowMs());
    EXPECT_EQ(unsaved, true);
}

TEST_F(RatingPromptTest, AnAccountAskedElsewhereIsNeverAskedAgain) {
    prefs_->setInt(ForegroundTime::kKey, 40 * kMinute);
    api_->at = 1'700'000'000'000;
    await(prompt_->signedIn(u"u1"_s));
    front();
    clock_.advance(kMinute);
    EXPECT_FALSE(leave(0));
    EXPECT_EQ(reviewer_->requests, 0);
    EXPECT_EQ(prefs_->getBool(RatingPrompt::accountAskedKey(u"u1"_s)), true);
    // Two minutes are longer than an answer is reused, so an unchanged read count proves that the
    // stored account mark stopped the request.
    clock_.advance(2 * kMinute);
    const int reads = api_->reads;
    EXPECT_FALSE(leave(0));
    EXPECT_EQ(api_->reads, reads);  // skipped without a request
    // The ask happened elsewhere, so this device keeps no ask time of its own.
    EXPECT_FALSE(prefs_->getInt(RatingPrompt::kAskedAtKey).has_value());
}

TEST_F(RatingPromptTest, AnUnreachableServiceMeansNoAskAndItsAnswerIsReusedForAMinute) {
    prefs_->setInt(ForegroundTime::kKey, 40 * kMinute);
    api_->fail = true;
    await(prompt_->signedIn(u"u1"_s));
    front();
    clock_.advance(kMinute);
    EXPECT_FALSE(leave(0));
    // This comes one second after the failed read, and the kept failure answers it without a new
    // request.
    EXPECT_FALSE(leave(0));
    EXPECT_EQ(api_->reads, 1);
    api_->fail = false;
    // The next check comes 62 s after the failed read, so the service is asked again and its
    // answer of 0 allows the review.
    clock_.advance(kMinute);
    EXPECT_TRUE(leave(0));
    EXPECT_EQ(api_->reads, 2);
}

TEST_F(RatingPromptTest, AFailedTellKeepsTheUnsavedMarkForTheNextSignInButNotWithinAMinute) {
    prefs_->setInt(ForegroundTime::kKey, 40 * kMinute);
    api_->failRecord = true;
    await(prompt_->signedIn(u"u1"_s));
    front();
    clock_.advance(kMinute);
    ASSERT_TRUE(leave(0));
    EXPECT_EQ(reviewer_->requests, 1);
    EXPECT_EQ(api_->records, 1);
    EXPECT_EQ(prefs_->getBool(RatingPrompt::unsavedKey(u"u1"_s)), true);
    // Before a later ask, but not within 60 s of the last try.
    clock_.advance(10'000);
    // 11 s have passed since the failed tell. The result is false in any case, since the device
    // has already asked; the record count is what matters here.
    EXPECT_FALSE(leave(0));
    EXPECT_EQ(api_->records, 1);
    // Now 72 s have passed since the last try, so leaving the chat sends the mark again even
    // though no review can follow.
    clock_.advance(kMinute);
    EXPECT_FALSE(leave(0));
    EXPECT_EQ(api_->records, 2);
    // At the next sign-in, at once.
    api_->failRecord = false;
    prompt_->signedOut();
    // The clock has not moved since the second try, so the one-minute limit does not hold back a
    // sign-in.
    await(prompt_->signedIn(u"u1"_s));
    EXPECT_EQ(api_->records, 3);
    EXPECT_FALSE(prefs_->getBool(RatingPrompt::unsavedKey(u"u1"_s)).has_value());
    EXPECT_EQ(prefs_->getBool(RatingPrompt::accountAskedKey(u"u1"_s)), true);
}

TEST_F(RatingPromptTest, ADevicesAskFromBeforeAccountsIsRecordedForTheFirstAccount) {
    // An ask time with no account beside it is the state left by an ask made before accounts were
    // recorded.
    prefs_->setInt(RatingPrompt::kAskedAtKey, 1'600'000'000'000);
    await(prompt_->signedIn(u"u7"_s));
    EXPECT_EQ(prefs_->getString(RatingPrompt::kAskedForKey), u"u7"_s);
    EXPECT_EQ(api_->records, 1);
    EXPECT_EQ(prefs_->getBool(RatingPrompt::accountAskedKey(u"u7"_s)), true);
    // The ask already belongs to u7, so the second account on the device must not be marked with
    // it.
    await(prompt_->signedIn(u"u8"_s));
    EXPECT_EQ(api_->records, 1);
}

TEST_F(RatingPromptTest, TheDayListKeepsTheLastTenDistinctDays) {
    // The sends run from 28 February to 10 March 2025, eleven days, so the oldest one falls off
    // the list.
    sendOnDays(11);
    await(prompt_->messageSent());  // today again
    const QStringList days = prefs_->getStringList(RatingPrompt::kDaysKey).value_or(QStringList());
    ASSERT_EQ(days.size(), 10);
    EXPECT_EQ(days.first(), u"2025-03-01"_s);
    EXPECT_EQ(days.last(), u"2025-03-10"_s);
}

TEST_F(RatingPromptTest, InactiveItDoesNothingButRecordTheAccount) {
    prefs_->setInt(ForegroundTime::kKey, 40 * kMinute);
    build(false);
    int others = 0;
    prompt_->setAgeHook([&others]() -> QCoro::Task<void> {
        ++others;
        co_return;
    });
    await(prompt_->signedIn(u"u1"_s));
    EXPECT_EQ(prompt_->account(), u"u1"_s);
    front();
    clock_.advance(kMinute);
    await(prompt_->messageSent());
    // Awaited without moving the clock: the inactive form has to answer without the one-second
    // pause, or this line would not return.
    EXPECT_FALSE(await(prompt_->leftChat(5)));
    EXPECT_FALSE(await(prompt_->backOnMainScreens()));
    EXPECT_EQ(others, 0);
    EXPECT_EQ(prompt_->due(5), std::nullopt);
    // The stored total can still be read, but the minute in front adds nothing to it.
    EXPECT_EQ(prompt_->timeInAppMs(), 40 * kMinute);
    EXPECT_FALSE(prompt_->settledInFront());
    EXPECT_FALSE(prefs_->getStringList(RatingPrompt::kDaysKey).has_value());
    EXPECT_EQ(api_->reads + api_->records, 0);
}

TEST_F(RatingPromptTest, BackOnTheMainScreensRunsTheOtherMomentWhenNothingWasAsked) {
    int others = 0;
    prompt_->setAgeHook([&others]() -> QCoro::Task<void> {
        ++others;
        co_return;
    });
    await(prompt_->signedIn(u"u1"_s));
    front();
    clock_.advance(kMinute);
    // No time is stored and no message was sent, so no trigger is due and the turn passes to the
    // age hook.
    EXPECT_FALSE(backOnMain());
    EXPECT_EQ(others, 1);
}

class HttpRatingAskedApiTest : public testing::StandInHttpTest {};

TEST_F(HttpRatingAskedApiTest, ReadsAndSetsTheMarkAndReportsAFailedAnswer) {
    HttpRatingAskedApi api(*http_, profileBase());
    EXPECT_EQ(await(api.askedAt()), 0);
    await(api.record());
    PreferencesRead::reset();
    EXPECT_GE(await(api.askedAt()), 1);
    EXPECT_EQ(stub_.state<fake::ProfilePreferencesState>().lastPut, (QJsonObject{{"rating_asked", true}}));

    PreferencesRead::reset();
    // (A 503 is sent again by the client after waits of its own; a 500 fails at once.)
    stub_.script(u"PUT"_s, fake::base::profile + "/profile/preferences"_L1, {fake::Step::status(500)});
    try {
        await(api.record());
        ADD_FAILURE() << "a 503 must fail";
    } catch (const RatingServerUnavailable& e) {
        EXPECT_EQ(e.toString(), u"RatingServerUnavailable(PUT 500)"_s);
    }
}

// Zero is a valid answer that means never asked, while a missing, null or quoted number throws.
// Were those read as 0, an account already asked could be asked again. Fractions are cut off:
// 1700000000000.7 gives 1700000000000.
TEST(HttpRatingAskedApiRead, AnswersWithoutANumberAreUnreadable) {
    const struct {
        QString body;
        std::optional<qint64> at;
    } cases[] = {
        {u"{\"rating_asked_at\": 1700000000000.7}"_s, 1700000000000},
        {u"{\"rating_asked_at\": 0}"_s, 0},
        {u"{\"rating_asked_at\": null}"_s, std::nullopt},
        {u"{\"rating_asked_at\": \"5\"}"_s, std::nullopt},
        {u"{}"_s, std::nullopt},
        {u"[1]"_s, std::nullopt},
        {u"not json"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        HttpResponse response;
        response.statusCode = 200;
        response.body = c.body;
        if (c.at) {
            EXPECT_EQ(HttpRatingAskedApi::read(response), *c.at) << c.body.toStdString();
        } else {
            EXPECT_THROW(HttpRatingAskedApi::read(response), RatingServerUnavailable) << c.body.toStdString();
        }
    }
}

}  // namespace
}  // namespace zt
