// Notification switches and their service: the two JSON forms (partial, null and string members, the
// cache's skipped entries and unreadable forms), equality and text form; the service over a scripted
// endpoint: the cache of the last account at start, two quick changes, a read during a write, a
// failed change reverted only while it still shows, answers after sign-out, `isOn` after sign-out;
// `settingFor` / `turnedOffBy` / `silencedBy`; the HTTP client against the stand-in.

#include "core/notifications/notification_settings.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <deque>

#include "core/services/http_service.h"
#include "core/services/push_notification_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/notifications_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using S = NotificationSwitch;

// Text that does not parse gives an empty object instead of an error, so a typo in a literal would
// read like "{}" and show up only in the expectations.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Of the members given, only "group_messages" and "previews" are JSON false on known names. Null,
// the string "false" and the unknown "other" must not reach the off list, whose order is that of
// the name table.
TEST(NotificationSwitchesTest, ServiceFormOffOnlyForFalse) {
    const NotificationSwitches read = NotificationSwitches::fromJson(
        json(R"({"group_messages": false, "mentions": null, "friends": "false", "direct_messages": true,
                 "previews": false, "other": false, "updated_at": 17})"));
    EXPECT_EQ(read.off(), (QList<S>{S::groupMessages, S::previews}));
    EXPECT_EQ(read.updatedAt(), 17);
    EXPECT_TRUE(read.isOn(S::mentions));
    EXPECT_TRUE(read.isOn(S::friends));
    // A null time reads as 0, and missing switches are on, so the result equals the default value.
    EXPECT_EQ(NotificationSwitches::fromJson(json(R"({"updated_at": null})")), NotificationSwitches());
    EXPECT_THROW(NotificationSwitches::fromJson(json(R"({"updated_at": "5"})")), std::invalid_argument);
}

// "updated_at" is read exactly, also above 2^53, in both forms; a fraction or a number beyond 64 bits
// fails the read as another type does.
TEST(NotificationSwitchesTest, UpdateTimesReadExactlyOrFail) {
    // The rows walk the borders of a signed 64-bit number: its largest value still reads, one more
    // does not, and neither do a fraction or exponents far out of range. An empty read means that
    // both forms must throw.
    const struct {
        const char* value;
        std::optional<qint64> read;
    } cases[] = {
        {"0", 0},
        {"-1", -1},
        {"9007199254740993", 9007199254740993LL},  // 2^53 + 1: a double would give ...992
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {"17.9", std::nullopt},
        {"1e19", std::nullopt},
        {"1e308", std::nullopt},
        {"-1e300", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The digits are pasted into the JSON text, so the parser under test sees them as written
        // and no C++ double rounds them first.
        const QByteArray text = QByteArray(R"({"updated_at": )") + c.value + "}";
        const QJsonObject answer = json(text.constData());
        if (c.read) {
            EXPECT_EQ(NotificationSwitches::fromJson(answer).updatedAt(), *c.read);
            EXPECT_EQ(NotificationSwitches::fromCacheJson(answer).updatedAt(), *c.read);
            // The time must also survive being written to the cache form and read back, with a
            // switch beside it.
            const NotificationSwitches kept({S::friends}, *c.read);
            EXPECT_EQ(NotificationSwitches::fromCacheJson(kept.toCacheJson()), kept);
        } else {
            EXPECT_THROW(NotificationSwitches::fromJson(answer), std::invalid_argument);
            EXPECT_THROW(NotificationSwitches::fromCacheJson(answer), std::invalid_argument);
        }
    }
}

TEST(NotificationSwitchesTest, CacheFormSkipsUnknownEntriesAndRejectsWrongShapes) {
    // The number 7 fails the text check and "unknown" has no row in the name table, so mentions
    // alone remains. One strange entry does not cost the user the rest of the cache.
    const NotificationSwitches read =
        NotificationSwitches::fromCacheJson(json(R"({"off": ["mentions", 7, "unknown"], "updated_at": 3})"));
    EXPECT_EQ(read, NotificationSwitches({S::mentions}, 3));
    EXPECT_EQ(NotificationSwitches::fromCacheJson(json("{}")), NotificationSwitches());
    // A wrong type for the whole member does throw, unlike a wrong entry inside the array.
    EXPECT_THROW(NotificationSwitches::fromCacheJson(json(R"({"off": "mentions"})")), std::invalid_argument);
    EXPECT_THROW(NotificationSwitches::fromCacheJson(json(R"({"updated_at": true})")), std::invalid_argument);
    const NotificationSwitches value({S::quickReply, S::friends}, 42);
    EXPECT_EQ(NotificationSwitches::fromCacheJson(value.toCacheJson()), value);
    // quickReply comes last in the catalogue but was turned off first here, so the array must
    // follow the order of turning off.
    EXPECT_EQ(value.toCacheJson().value(u"off"_s).toArray().first().toString(), u"quick_reply"_s);
}

TEST(NotificationSwitchesTest, EqualityHashAndText) {
    const NotificationSwitches a({S::friends, S::games}, 5);
    const NotificationSwitches b({S::games, S::friends}, 5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A different time alone makes two values unequal, which is what lets an answer with only a
    // newer time replace the shown one.
    EXPECT_NE(a, NotificationSwitches({S::friends, S::games}, 6));
    EXPECT_NE(a, NotificationSwitches({S::friends}, 5));
    EXPECT_EQ(a.toString(), u"NotificationSwitches(off: [friends, games])"_s);
    EXPECT_EQ(NotificationSwitches().toString(), u"NotificationSwitches(off: [])"_s);
    // Turning both back on empties the list but keeps the time at 5, so the expected value is not
    // the default one.
    EXPECT_EQ(a.withSwitch(S::friends, true).withSwitch(S::games, true), NotificationSwitches({}, 5));
    EXPECT_EQ(allNotificationSwitches().size(), kNotificationSwitchCount);
    for (S value : allNotificationSwitches()) {
        // The trip to the wire name and back fails if rows of the name table are out of enum
        // order: wireName picks a row by index, the way back returns the value stored in it.
        EXPECT_EQ(notificationSwitchFromWire(wireName(value)), value);
    }
}

// An endpoint whose answers the test releases one by one.
class HeldApi : public NotificationSettingsApi {
public:
    struct Call {
        QString method;
        std::map<S, bool> changes;
        // Shared between the waiting coroutine and the queue of calls, so it lives on in the
        // coroutine after take has removed the entry.
        std::shared_ptr<async::Completer<NotificationSwitches>> answer;
    };
    std::deque<Call> calls;
    // Counts the calls made so far, whereas `calls` holds only those still waiting for an answer.
    int started = 0;

    QCoro::Task<NotificationSwitches> fetch() override { return held(u"GET"_s, {}); }
    QCoro::Task<NotificationSwitches> save(std::map<S, bool> changes) override {
        return held(u"PUT"_s, std::move(changes));
    }
    // Answers the oldest waiting call; a call must be waiting.
    void answer(const NotificationSwitches& value) { take().answer->complete(value); }
    void fail(const QString& reason) {
        take().answer->fail(std::make_exception_ptr(NotificationSettingsUnavailable(reason)));
    }

private:
    Call take() {
        EXPECT_FALSE(calls.empty());
        Call call = calls.front();
        // Removed before the caller completes it, so a follow-up call that the answer sets off
        // finds its place at the front of `calls`.
        calls.pop_front();
        return call;
    }
    QCoro::Task<NotificationSwitches> held(QString method, std::map<S, bool> changes) {
        ++started;
        auto answer = std::make_shared<async::Completer<NotificationSwitches>>();
        // Recorded before the first suspension, so a test can look at the call as soon as the
        // service has started it.
        calls.push_back({method, std::move(changes), answer});
        const async::SharedResult<NotificationSwitches> result = answer->result();
        NotificationSwitches value = co_await result;
        co_return value;
    }
};

class SettingsServiceTest : public ::testing::Test {
protected:
    SettingsServiceTest() { prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s)); }

    // Can be called again to act out a restart: the new service is built on the same preferences
    // and replaces the old one. Cached values must be stored before, because the constructor reads
    // them.
    NotificationSettingsService& make() {
        auto api = std::make_unique<HeldApi>();
        // The service owns the endpoint; this pointer is good until the next make or the end of
        // the test.
        api_ = api.get();
        service_ = std::make_unique<NotificationSettingsService>(std::move(api), *prefs_);
        return *service_;
    }
    // Leaves the user loaded with everything on at time 0, an empty `calls` and `started` at 1,
    // since the load has made one read.
    NotificationSettingsService& signedIn(const QString& user) {
        NotificationSettingsService& service = make();
        async::detach(service.load(user), u"test"_s);
        api_->answer(NotificationSwitches());
        flush();
        return service;
    }
    // Called after an answer is released, so that work posted to the event loop has run before the
    // test checks the result.
    static void flush() { QCoreApplication::processEvents(); }
    std::optional<QString> cached(const QString& user) const {
        return prefs_->getString(NotificationSettingsService::cacheKey(user));
    }

    // Members are destroyed in reverse order, which this order relies on: the service goes before
    // the preferences it refers to, and those before their directory.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    HeldApi* api_ = nullptr;
    std::unique_ptr<NotificationSettingsService> service_;
};

TEST_F(SettingsServiceTest, StartRestoresTheLastAccountsCacheAndAnUnreadableOneIsEverythingOn) {
    prefs_->setString(u"cached_user_id"_s, u"u1"_s);
    prefs_->setString(NotificationSettingsService::cacheKey(u"u1"_s),
                      uR"({"off":["friends"],"updated_at":9})"_s);
    EXPECT_FALSE(make().isOn(S::friends));
    EXPECT_EQ(service_->currentUser(), u"u1"_s);
    // The friends switch is off although no request was made, so the value can only come from the
    // cache.
    EXPECT_EQ(api_->started, 0);

    prefs_->setString(NotificationSettingsService::cacheKey(u"u1"_s), u"{not json"_s);
    EXPECT_EQ(make().switches(), NotificationSwitches());
}

TEST_F(SettingsServiceTest, TwoQuickChangesAreSentInOrderAndOnlyTheLastAnswerIsApplied) {
    NotificationSettingsService& service = signedIn(u"u1"_s);
    async::detach(service.set(S::friends, false), u"test"_s);
    async::detach(service.set(S::games, false), u"test"_s);
    EXPECT_EQ(service.pendingWrites(), 2);
    // Both changes show before either is answered, in the order they were made.
    EXPECT_EQ(service.switches().off(), (QList<S>{S::friends, S::games}));
    ASSERT_EQ(api_->calls.size(), 1u);  // one at a time
    EXPECT_EQ(api_->calls.front().changes, (std::map<S, bool>{{S::friends, false}}));
    // At this moment two changes are pending. Applying this answer would turn games back on, since
    // it lists friends alone; it only lowers the count to 1, which lets the next answer through.
    api_->answer(NotificationSwitches({S::friends}, 1));  // does not know of games yet: not applied
    flush();
    EXPECT_FALSE(service.isOn(S::games));
    ASSERT_EQ(api_->calls.size(), 1u);
    EXPECT_EQ(api_->calls.front().changes, (std::map<S, bool>{{S::games, false}}));
    api_->answer(NotificationSwitches({S::friends, S::games}, 2));
    flush();
    EXPECT_EQ(service.switches(), NotificationSwitches({S::friends, S::games}, 2));
    EXPECT_EQ(service.pendingWrites(), 0);
    // The stored text carries the second answer's time, 2. QJsonObject keeps its keys sorted, so
    // "off" comes before "updated_at" and the text can be compared as a whole.
    EXPECT_EQ(cached(u"u1"_s), uR"({"off":["friends","games"],"updated_at":2})"_s);
}

TEST_F(SettingsServiceTest, AReadDuringAWriteKeepsTheUsersChoiceButClearsUnavailable) {
    NotificationSettingsService& service = signedIn(u"u1"_s);
    async::detach(service.sync(), u"test"_s);
    // sync swallows the failure, so it is visible only through `unavailable`.
    api_->fail(u"GET 503"_s);
    flush();
    EXPECT_TRUE(service.unavailable().value());

    async::detach(service.sync(), u"test"_s);  // queued first
    // Made while the read is still waiting for its answer: the change is counted at once but sent
    // only after the read is done.
    async::detach(service.set(S::mentions, false), u"test"_s);
    api_->answer(NotificationSwitches());  // the read: everything on, but a change is on its way
    flush();
    EXPECT_FALSE(service.unavailable().value());
    // The read said that everything is on. The pending count of 1 kept that from being shown,
    // while the flag above was still cleared.
    EXPECT_FALSE(service.isOn(S::mentions));
    api_->answer(NotificationSwitches({S::mentions}, 4));
    flush();
    EXPECT_EQ(service.switches(), NotificationSwitches({S::mentions}, 4));
}

TEST_F(SettingsServiceTest, AFailedChangeIsRevertedOnlyWhileItStillShows) {
    NotificationSettingsService& service = signedIn(u"u1"_s);
    bool failed = false;
    // The service and the result are parameters, not captures: the lambda object dies at the end
    // of this statement while its coroutine is still waiting, and captures would die with it.
    async::detach(
        [](NotificationSettingsService& s, bool& failed) -> QCoro::Task<void> {
            try {
                co_await s.set(S::friends, false);
            } catch (const NotificationSettingsUnavailable& e) {
                // The endpoint's reason must arrive unchanged, as set rethrows the exception it
                // caught.
                failed = e.reason() == u"PUT 500"_s;
            }
        }(service, failed),
        u"test"_s);
    api_->fail(u"PUT 500"_s);
    flush();
    EXPECT_TRUE(failed);
    EXPECT_TRUE(service.isOn(S::friends));
    // The failed change must be counted down as well, or the reads after it would be ignored.
    EXPECT_EQ(service.pendingWrites(), 0);

    // Off, then on again before the first answer: the failure of the first must not turn it off.
    async::detach(service.set(S::friends, false), u"test"_s);
    async::detach(service.set(S::friends, true), u"test"_s);
    // Fails the change to off. The switch shows on by now, which is not what that change asked
    // for, so there is nothing to take back.
    api_->fail(u"PUT 500"_s);
    flush();
    EXPECT_TRUE(service.isOn(S::friends));
    // Answers the second change, which was sent although the first had failed.
    api_->answer(NotificationSwitches());
    flush();
    EXPECT_TRUE(service.isOn(S::friends));
}

TEST_F(SettingsServiceTest, NothingIsSentForTheStateAlreadyShownAndSignedOutChangesFail) {
    NotificationSettingsService& service = signedIn(u"u1"_s);
    // friends is on already, so set returns before it queues anything and the await ends without
    // an answer from the test.
    testing::await(service.set(S::friends, true));
    EXPECT_TRUE(api_->calls.empty());
    service.reset();
    // Without a user, set throws before it looks at the switch, so no request is made and no
    // answer is needed.
    EXPECT_TRUE(testing::failsWith<NotificationSettingsUnavailable>(service.set(S::friends, false)));
}

TEST_F(SettingsServiceTest, AfterSignOutEverythingIsOnAndLateAnswersAreDropped) {
    NotificationSettingsService& service = signedIn(u"u1"_s);
    async::detach(service.set(S::groupMessages, false), u"test"_s);
    api_->answer(NotificationSwitches({S::groupMessages}, 1));
    flush();
    async::detach(service.sync(), u"test"_s);
    // The read must have started before the reset: it has noted u1 by then. Started afterwards, it
    // would find no user and make no call to answer.
    service.reset();
    for (S value : allNotificationSwitches()) {
        EXPECT_TRUE(service.isOn(value));
    }
    api_->answer(NotificationSwitches({S::groupMessages, S::games}, 2));  // for u1, who left
    flush();
    // The answer has games off, so this would fail if it were applied after the user left.
    EXPECT_TRUE(service.isOn(S::games));
    EXPECT_EQ(cached(u"u1"_s), uR"({"off":["group_messages"],"updated_at":1})"_s);  // kept on the device

    async::detach(service.load(u"u1"_s), u"test"_s);
    // reset has forgotten the user, so load for the same account goes through restore again and
    // shows the cached choice at once.
    EXPECT_FALSE(service.isOn(S::groupMessages));  // restored before the read answers
    api_->answer(NotificationSwitches({S::groupMessages}, 1));
    flush();
}

// Starts from a plain message in chat c1 and lets each case change only what sets it apart.
InAppNotification notice(std::function<void(InAppNotification&)> set) {
    InAppNotification n;
    n.chatId = u"c1"_s;
    set(n);
    return n;
}

TEST(InAppNotificationTest, SettingForTurnedOffByAndSilencedBy) {
    struct Case {
        const char* name;
        InAppNotification notice;
        bool direct;
        // Empty when no switch governs the notification.
        std::optional<S> setting;
        bool silencedWhenMuted;
    };
    // Muting a chat silences its messages and reactions; the other kinds here get through even
    // though they carry the muted chat's id.
    const std::vector<Case> cases = {
        {"group message", notice([](auto&) {}), false, S::groupMessages, true},
        {"direct message", notice([](auto&) {}), true, S::directMessages, true},
        {"mention", notice([](auto& n) { n.isMention = true; }), false, S::mentions, false},
        {"no chat", notice([](auto& n) { n.chatId.reset(); }), false, std::nullopt, false},
        {"friend", notice([](auto& n) { n.isFriend = true; }), false, S::friends, false},
        {"family", notice([](auto& n) { n.isFamily = true; }), false, S::family, false},
        {"invite", notice([](auto& n) { n.isInvite = true; }), false, S::chatInvites, false},
        {"join request", notice([](auto& n) { n.isJoinRequest = true; }), false, S::joinRequests, false},
        {"join expired", notice([](auto& n) {
             // The request flag stays set, and the status alone moves the case from joinRequests
             // to joinAnswers.
             n.isJoinRequest = true;
             n.joinStatus = u"join_expired"_s;
         }),
         false, S::joinAnswers, false},
        {"session", notice([](auto& n) { n.isSession = true; }), false, S::sessionReminders, false},
        {"reward", notice([](auto& n) { n.isReward = true; }), false, S::rewards, false},
        {"game turn", notice([](auto& n) { n.isGameTurn = true; }), false, S::games, false},
        {"reaction", notice([](auto& n) { n.isReaction = true; }), false, S::reactions, true},
    };
    const auto muted = [](const QString& chatId) { return chatId == u"c1"_s; };
    for (const Case& c : cases) {
        EXPECT_EQ(c.notice.settingFor(c.direct), c.setting) << c.name;
        EXPECT_EQ(c.notice.silencedBy(muted), c.silencedWhenMuted) << c.name;
        EXPECT_FALSE(c.notice.silencedBy([](const QString&) { return false; })) << c.name;
        // The predicate turns off the expected switch and leaves the others on, so asking about a
        // wrong switch would fail the check. For a case without a setting it is true for every
        // switch, and the notification must pass.
        const bool governed = c.setting.has_value();
        EXPECT_EQ(c.notice.turnedOffBy([&](S s) { return s != c.setting; }, c.direct), governed) << c.name;
        EXPECT_FALSE(c.notice.turnedOffBy([](S) { return true; }, c.direct)) << c.name;
    }
    // A mention in a muted chat is neither silenced nor governed by group messages.
    const InAppNotification mention = notice([](auto& n) { n.isMention = true; });
    EXPECT_FALSE(mention.turnedOffBy([](S s) { return s != S::groupMessages; }, false));
}

TEST(InAppNotificationTest, CreationTimesReadAsSecondsOnlyUpToTenBillion) {
    EXPECT_EQ(epochMsFrom(1'700'000'000), 1'700'000'000'000);
    // The bound itself still counts as seconds and is multiplied by 1000; one more is taken as
    // milliseconds and left alone.
    EXPECT_EQ(epochMsFrom(10'000'000'000), 10'000'000'000'000);
    EXPECT_EQ(epochMsFrom(10'000'000'001), 10'000'000'001);
    EXPECT_EQ(epochMsFrom(1'700'000'000'000), 1'700'000'000'000);
    // The lowest value lies under the bound and would count as seconds, but a thousand times it
    // does not fit 64 bits, so no time is expected.
    EXPECT_EQ(epochMsFrom(std::numeric_limits<std::int64_t>::min()), std::nullopt);
}

TEST(HttpNotificationSettingsApiTest, TheEndpointOnTheStandIn) {
    fake::FakeService stub;
    ASSERT_TRUE(stub.start());
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens);
    HttpNotificationSettingsApi api(http, stub.url(fake::base::profile).toString());

    EXPECT_EQ(testing::await(api.fetch()), NotificationSwitches());
    const NotificationSwitches saved = testing::await(api.save({{S::friends, false}}));
    EXPECT_EQ(saved.off(), QList<S>{S::friends});
    // The body holds the changed switch and nothing else, so a save does not overwrite switches it
    // was not asked about.
    EXPECT_EQ(stub.state<fake::NotificationsState>().lastPut, json(R"({"friends": false})"));
    EXPECT_EQ(testing::await(api.fetch()).off(), QList<S>{S::friends});

    const QString path = fake::base::profile + u"/profile/notifications"_s;
    // The two replies are used up in order by the first two reasonOf calls: an error status, then
    // a body that is not JSON.
    stub.script(u"GET"_s, path, {fake::Step::status(500), fake::Step::respond(fake::Reply::text("oops"))});
    const auto reasonOf = [&] {
        try {
            testing::await(api.fetch());
        } catch (const NotificationSettingsUnavailable& e) {
            return e.reason();
        }
        // Reached when fetch does not throw; the empty text then fails the expectation that called
        // this.
        return QString();
    };
    EXPECT_EQ(reasonOf(), u"GET 500"_s);
    EXPECT_TRUE(reasonOf().startsWith(u"GET: unreadable answer: "_s));
    // With the script used up, the service's own state answers. The body is a proper JSON object
    // this time and only its time has the wrong type, yet the reason begins the same way.
    stub.state<fake::NotificationsState>().answers[fake::userOfToken(tokens.token)] =
        json(R"({"updated_at": "yesterday"})");
    EXPECT_TRUE(reasonOf().startsWith(u"GET: unreadable answer: "_s));
}

}  // namespace
}  // namespace zt
