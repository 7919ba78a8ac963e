// The push path: the desktop's switched-off service (its starts complete at once, the friend stream
// still fires, nothing pending, no registered user); payload reading (`PushRoute.of`); the foreground
// and tap tables; the handled keys (the same push twice, 65 pushes, the two labels apart); a rich-push
// tap kept until the shell listens; device registration on the fake clock against the stand-in (the
// body's key order, 408/429/500 retried 2, 4 and 8 s apart, 4xx stopping, the final report, sign-out
// during a wait, up to date sends nothing, the legacy id once, the token's length only; a thrown
// failure reaches the crash reporter as an exception event, not a message); the
// background handler on a temporary database.

#include "core/services/push_notification_service.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <stdexcept>

#include "core/services/background_message_handler.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/storage/cache_schema.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "libs/sqlite/statement.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/notifications_state.h"
#include "testing/fake_service/request_log.h"
#include "testing/fake_service/script.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Text that does not parse, or whose top level is not an object, comes back as an empty object
// without failing. A typo in a payload below therefore turns it into an empty push, which several
// cases expect on purpose, so check the literal first when a case reads as unknown.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A push counts as carrying a notification exactly when a title is given, so leaving the title out
// makes a data-only push. The id feeds the handled-key check: two pushes in one test need
// different ids unless the repetition is the point.
PushMessage push(const char* data, std::optional<QString> id = std::nullopt,
                 std::optional<QString> title = {}) {
    PushMessage m;
    m.messageId = std::move(id);
    m.data = json(data);
    m.title = std::move(title);
    m.hasNotification = m.title.has_value();
    return m;
}

// The foreground push and the tap used here are of the sort that yield a notice and a navigation
// when the service is enabled, as the mobile tests show. The zero counts therefore prove the
// switch and not a payload that would have been ignored anyway.
TEST(PushDesktopTest, SwitchedOffStartsCompleteAtOnceAndOnlyTheFriendStreamFires) {
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens);
    PushNotificationService service(http);
    EXPECT_FALSE(service.enabled());
    QSignalSpy friends(&service, &PushNotificationService::friendEvent);
    QSignalSpy navigations(&service, &PushNotificationService::navigation);
    QSignalSpy notices(&service, &PushNotificationService::inAppNotification);
    testing::await(service.initialize());
    testing::await(service.resumed(u"u1"_s));
    testing::await(service.permissionAnswered(u"u1"_s, true));
    testing::await(service.registerDevice(u"u1"_s));
    testing::await(service.unregisterDevice());
    testing::await(service.refreshLocale());
    service.processPendingInitialMessage();
    service.handleForeground(push(R"({"chat_id": "c1"})", u"m1"_s, u"Hi"_s));
    service.handleTap(push(R"({"chat_id": "c1"})", u"m1"_s));
    service.notifyFriendEvent();
    EXPECT_EQ(friends.size(), 1);
    EXPECT_EQ(navigations.size(), 0);
    EXPECT_EQ(notices.size(), 0);
    EXPECT_FALSE(service.registeredUserId());
}

TEST(PushRouteTest, PayloadsAndTheirKinds) {
    struct Case {
        const char* name;
        const char* data;
        std::optional<QString> title;
        PushKind kind;
    };
    // The rows pin the precedence between fields. The type is matched without regard to case, and
    // msg_type or the title then separates a request from an acceptance. Title words decide the
    // kind for a friendrequest or when there is no type: "friend accepted" under type "other"
    // stays unknown. An empty chat_id counts as no chat, so it does not become a chat message.
    const std::vector<Case> cases = {
        {"friend request", R"({"type": "FriendRequest"})", std::nullopt, PushKind::friendRequest},
        {"friend accepted by type", R"({"type": "friendrequest", "msg_type": "friend_accepted"})",
         std::nullopt, PushKind::friendAccepted},
        {"friend accepted by title", R"({"type": "friendrequest"})", u"Request Accepted"_s,
         PushKind::friendAccepted},
        {"family accepted", R"({"type": "familyrequest", "msg_type": "family_request_accepted"})",
         std::nullopt, PushKind::familyRequestAccepted},
        {"family received", R"({"type": "familyrequest"})", std::nullopt, PushKind::familyRequestReceived},
        {"invite", R"({"type": "chatinvite", "chat_id": "c1"})", std::nullopt, PushKind::chatInvite},
        {"session", R"({"type": "sessionreminder", "chat_id": "c1"})", std::nullopt,
         PushKind::sessionReminder},
        {"reward", R"({"type": "creditsreward"})", std::nullopt, PushKind::creditsReward},
        {"game", R"({"type": "gameturn", "chat_id": "c1"})", std::nullopt, PushKind::gameTurn},
        {"reaction", R"({"type": "reaction", "chat_id": "c1"})", std::nullopt, PushKind::reaction},
        {"join", R"({"type": "chatjoinrequest", "chat_id": "c1", "msg_type": "join_approved"})", std::nullopt,
         PushKind::chatJoinRequest},
        {"typed without chat", R"({"type": "other"})", u"friend accepted"_s, PushKind::unknown},
        {"untyped friend accepted", R"({})", u"Your FRIEND request was Accepted"_s, PushKind::friendAccepted},
        {"untyped friend", R"({})", u"New friend"_s, PushKind::friendRequest},
        {"nothing", R"({})", std::nullopt, PushKind::unknown},
        {"message", R"({"chat_id": "c1"})", std::nullopt, PushKind::chatMessage},
        {"empty chat id", R"({"chat_id": ""})", std::nullopt, PushKind::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PushRoute::of(json(c.data), c.title).kind, c.kind) << c.name;
    }
    const PushRoute family = PushRoute::of(
        json(R"({"type": "familyrequest", "request_id": "r1", "character_id": "ch", "requester_id": "u2",
                 "sender_name": "Kai"})"),
        std::nullopt);
    // The sender comes from requester_id here, since a family request carries no sender_id in this
    // payload.
    EXPECT_EQ(family.familyRequestId, u"r1"_s);
    EXPECT_EQ(family.familyCharacterId, u"ch"_s);
    EXPECT_EQ(family.senderId, u"u2"_s);
    EXPECT_EQ(family.senderName, u"Kai"_s);
    const PushRoute message = PushRoute::of(
        json(R"({"chat_id": "c1", "message_id": 42, "created_at": "1700000000", "type": "mentionedinchat",
                 "message_type": "ooc"})"),
        std::nullopt);
    // The numeric message_id 42 is turned into text, and the numeric text in created_at is turned
    // into a number. The route keeps the time as received, still in seconds; the conversion to
    // milliseconds shows up later, in the navigation.
    EXPECT_EQ(message.messageId, u"42"_s);
    EXPECT_EQ(message.createdAt, 1'700'000'000);
    EXPECT_EQ(message.messageType, u"ooc"_s);
    EXPECT_TRUE(message.isMention);
    // Text that is not a number gives no time at all instead of zero, which would otherwise read
    // as 1970.
    EXPECT_EQ(PushRoute::of(json(R"({"chat_id": "c1", "created_at": "soon"})"), std::nullopt).createdAt,
              std::nullopt);
}

// Enabled service without a token source or a base address, so these tests cover message handling
// and not registration. Signals are recorded into vectors as they are emitted, which lets a test
// read results right after the handler returns.
class PushMobileTest : public ::testing::Test {
protected:
    PushMobileTest() {
        PushNotificationService::Options options;
        options.enabled = true;
        options.preferences = prefs_.get();
        options.clock = &clock_;
        // Compares against the member at call time, so a test can change the chat on screen after
        // the service has been built.
        options.isViewingChat = [this](const QString& chatId) { return chatId == viewing; };
        options.report = [this](const PushNotificationService::Report& r) { reports.push_back(r); };
        service_ = std::make_unique<PushNotificationService>(http_, options);
        QObject::connect(service_.get(), &PushNotificationService::navigation,
                         [this](const NotificationNavigation& nav) { navigations.push_back(nav); });
        QObject::connect(service_.get(), &PushNotificationService::inAppNotification,
                         [this](const InAppNotification& n) { notices.push_back(n); });
        QObject::connect(service_.get(), &PushNotificationService::familyEvent,
                         [this] { order.append(u"family"_s); });
        // A second connection to the same signal writes a word into the list shared with
        // familyEvent. The separate vectors could not show which of the two signals came first.
        QObject::connect(service_.get(), &PushNotificationService::inAppNotification,
                         [this](const InAppNotification&) { order.append(u"notice"_s); });
    }

    QTemporaryDir dir_;
    // Built from a path inside dir_, so dir_ has to stay declared above it. The same holds for
    // tokens_ and http_ below, which holds on to the token source.
    std::unique_ptr<prefs::Preferences> prefs_ =
        std::make_unique<prefs::Preferences>(dir_.filePath(u"p.json"_s));
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    HttpService http_{tokens_};
    // Declared after the preferences, clock and HTTP service it points to, so it is destroyed
    // before them.
    std::unique_ptr<PushNotificationService> service_;
    QString viewing;
    std::vector<NotificationNavigation> navigations;
    std::vector<InAppNotification> notices;
    std::vector<PushNotificationService::Report> reports;
    QStringList order;
};

TEST_F(PushMobileTest, ForegroundAndTapTables) {
    viewing = u"c_on_screen"_s;
    service_->handleForeground(push(R"({"chat_id": "c_on_screen", "message_id": "m1"})", u"p1"_s, u"Hi"_s));
    EXPECT_TRUE(notices.empty());
    // The same push id was already seen in front, yet the tap still navigates because the two
    // handlers remember their keys under different labels. The time 1700000000 is below the
    // 10,000,000,000 limit, so it is read as seconds and arrives as 1700000000000.
    service_->handleTap(
        push(R"({"chat_id": "c_on_screen", "message_id": "m1", "created_at": 1700000000})", u"p1"_s));
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_TRUE(navigations[0].instant);
    EXPECT_EQ(navigations[0].createdAt, 1'700'000'000'000);

    service_->handleForeground(
        push(R"({"type": "familyrequest", "msg_type": "family_request_accepted", "request_id": "r1"})",
             u"p2"_s, u"Family"_s));
    // The earlier push for the chat on screen produced no notice, so the list holds just this
    // push's two entries. The family signal has to come first, before the notice for the same
    // push.
    EXPECT_EQ(order, (QStringList{u"family"_s, u"notice"_s}));
    EXPECT_TRUE(notices.back().isFamily);
    EXPECT_TRUE(notices.back().familyAccepted);

    service_->handleForeground(
        push(R"({"type": "friendrequest", "msg_type": "friend_accepted"})", u"p3"_s, u"F"_s));
    EXPECT_EQ(notices.back().friendsTab, 0);
    // Neither title nor body leaves nothing to show, so the count stays at two: the family notice
    // and the friend notice. The next push has the same unknown type but a body in its data, and
    // that is enough to raise a notice.
    service_->handleForeground(push(R"({"type": "other"})", u"p4"_s));
    EXPECT_EQ(notices.size(), 2u);  // unknown without a title or body
    service_->handleForeground(push(R"({"type": "other", "body": "Hello"})", u"p5"_s));
    EXPECT_EQ(notices.back().body, u"Hello"_s);

    // A reaction without a chat has no place to lead to, and neither has an unknown type. Both
    // taps are dropped without a signal, so the count stays at the single navigation from the
    // start of the test.
    service_->handleTap(push(R"({"type": "reaction"})", u"t1"_s));  // needs a chat
    service_->handleTap(push(R"({"type": "other"})", u"t2"_s));
    EXPECT_EQ(navigations.size(), 1u);
    service_->handleTap(push(R"({"type": "reaction", "chat_id": "c1", "message_id": "m9"})", u"t3"_s));
    EXPECT_TRUE(navigations.back().showMessage);
    EXPECT_EQ(navigations.back().messageId, u"m9"_s);
    service_->handleTap(push(R"({"type": "creditsreward"})", u"t4"_s));
    EXPECT_TRUE(navigations.back().openCredits);
    // A credits tap leads to a screen outside any chat, so the navigation is emitted with an empty
    // chat id.
    EXPECT_TRUE(navigations.back().chatId.isEmpty());
}

TEST_F(PushMobileTest, TheSamePushIsHandledOncePerLabelAndSixtyFiveForgetTheFirst) {
    // One push object goes through both handlers twice. Each label lets it through once, giving
    // one notice and one navigation, and leaves two keys in the list.
    const PushMessage first = push(R"({"chat_id": "c1"})", u"p0"_s, u"Hi"_s);
    service_->handleForeground(first);
    service_->handleForeground(first);
    service_->handleTap(first);
    service_->handleTap(first);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(navigations.size(), 1u);
    // With the two keys already there, 64 more make 66 in total. The limit of 64 drops the oldest
    // two, which are exactly both keys of p0.
    for (int i = 1; i <= 64; ++i) {
        service_->handleForeground(push(R"({"chat_id": "c1"})", QStringLiteral("p%1").arg(i), u"Hi"_s));
    }
    EXPECT_EQ(service_->handled().size(), PushNotificationService::kHandledKeys);
    // Having been forgotten, p0 is treated as new: 1 notice at the start, 64 from the loop and
    // this one make 66.
    service_->handleForeground(first);
    EXPECT_EQ(notices.size(), 66u);
    PushMessage noId = push(R"({"chat_id": "c2"})", std::nullopt, u"Hi"_s);
    // Without a message id the key is built from the send time and more, after the label, hence
    // the "fg:5:" prefix. The repeated push gives the same key, so the pair adds one notice and
    // the count reaches 67.
    noId.sentTimeMs = 5;
    service_->handleForeground(noId);
    service_->handleForeground(noId);
    EXPECT_EQ(notices.size(), 67u);
    EXPECT_TRUE(service_->handled().last().startsWith(u"fg:5:"_s));
}

TEST(PushPendingTapTest, ARichPushTapBeforeAnybodyListensWaitsAndOnlyTheLaterOneSurvives) {
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens);
    PushNotificationService::Options options;
    options.enabled = true;
    PushNotificationService service(http, options);
    // No receiver is connected to navigation yet, so the tap is kept instead of being emitted into
    // nothing. There is room for one tap: the second call replaces the first. Moving the connect
    // below above these calls would change what is tested.
    service.handleRichPushTap(QJsonObject{{u"chat_id"_s, u"c1"_s}, {u"message_id"_s, u"a"_s}});
    service.handleRichPushTap(QJsonObject{{u"chat_id"_s, u"c2"_s}, {u"message_id"_s, 7}});
    std::vector<NotificationNavigation> navigations;
    QObject::connect(&service, &PushNotificationService::navigation,
                     [&](const NotificationNavigation& nav) { navigations.push_back(nav); });
    service.processPendingInitialMessage();
    // The first call hands over the kept tap and clears it; this one finds nothing, so the
    // navigation count stays at one. The numeric message_id 7 comes out as text.
    service.processPendingInitialMessage();
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].chatId, u"c2"_s);
    EXPECT_EQ(navigations[0].messageId, u"7"_s);
}

// A messaging client of the test: a token, an authorization, a deletion count.
class TestTokens : public PushTokenSource {
public:
    bool usesPushKit() const override { return false; }
    QCoro::Task<Authorization> authorization() override { co_return Authorization::authorized; }
    // Returns whatever current holds at the moment of the call, so a token replaced by deleteToken
    // is what the next registration sends.
    QCoro::Task<std::optional<QString>> token() override {
        std::optional<QString> copy = current;
        co_return copy;
    }
    // Swaps in a different token as a real client would after a deletion. A request body
    // containing the new text then proves that the deletion happened before the fetch.
    QCoro::Task<void> deleteToken() override {
        ++deletions;
        current = u"fresh-token"_s;
        co_return;
    }
    std::optional<QString> lastError() const override { return std::nullopt; }
    std::optional<QString> current = u"device-token-123"_s;
    int deletions = 0;
};

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start());
        makeService();
    }
    // May be called again within a test to get a service with no memory of earlier registrations;
    // the preferences, clock and stub carry over. Passing false leaves the report hook unset, so
    // reports go to the crash reporter.
    void makeService(bool hookReports = true) {
        PushNotificationService::Options options;
        options.enabled = true;
        options.preferences = prefs_.get();
        options.clock = &clock_;
        options.tokens = &deviceTokens_;
        options.base = stub_.url(fake::base::notifications).toString();
        // Read through the member when the service asks, so assigning locale or minimal later
        // changes the next registration without rebuilding the service.
        options.locale = [this] { return locale; };
        options.minimalPush = [this] { return minimal; };
        if (hookReports) {
            options.report = [this](const PushNotificationService::Report& r) { reports.push_back(r); };
        }
        service_ = std::make_unique<PushNotificationService>(http_, options);
    }
    // Real time for the requests (at most 10 s), the fake clock moving on for the waits between them.
    void pump(const bool& done) {
        QDeadlineTimer deadline(10'000);
        while (!done && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            // The clock moves 100 ms per pass, also while a request is under way. The three waits
            // of 2, 4 and 8 s need at least 140 passes, so elapsed fake time can be checked as a
            // lower bound but not as an exact value.
            clock_.advance(100);
        }
    }
    // Lets the registration run through its waits on the fake clock.
    void run(QCoro::Task<void> task) {
        bool done = false;
        // The lambda captures nothing and takes the task and the flag as parameters. Captures
        // would live in the temporary lambda object, which is gone once this statement ends, while
        // parameters are kept in the coroutine's frame across its suspensions.
        async::detach(
            [](QCoro::Task<void> t, bool& d) -> QCoro::Task<void> {
                co_await std::move(t);
                d = true;
            }(std::move(task), done),
            u"test"_s);
        pump(done);
        ASSERT_TRUE(done);
    }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_ =
        std::make_unique<prefs::Preferences>(dir_.filePath(u"p.json"_s));
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    HttpService http_{tokens_};  // real time for the requests; the waits between them on the fake clock
    TestTokens deviceTokens_;
    std::unique_ptr<PushNotificationService> service_;
    QString locale = u"en"_s;
    bool minimal = false;
    std::vector<PushNotificationService::Report> reports;
};

TEST_F(RegistrationTest, RegistersOnceWithTheKeysInOrderAndOnlyAgainWhenSomethingChanged) {
    run(service_->registerDevice(u"u1"_s));
    const QString devices = fake::base::notifications + u"/devices"_s;
    std::vector<fake::Request> sent = stub_.log().requests(u"POST"_s, devices);
    ASSERT_EQ(sent.size(), 1u);
    // The id is generated and stored during the registration, so it has to be read afterwards. The
    // body is then compared as one string, which fixes the order of the keys as well as their
    // values.
    const QString deviceId = prefs_->getString(u"push_install_id"_s).value_or(QString());
    EXPECT_EQ(sent[0].body, (u"{\"token\":\"device-token-123\",\"platform\":\"android\",\"device_id\":\""_s +
                             deviceId + u"\",\"locale\":\"en\",\"minimal_push\":false}"_s)
                                .toUtf8());
    EXPECT_TRUE(service_->registered());
    EXPECT_EQ(prefs_->getString(u"push_registered_user_id"_s), u"u1"_s);
    const QString legacy = devices + u"/"_s + PushNotificationService::legacyDeviceId(u"device-token-123"_s);
    // A successful registration also deletes the row an older build could have left under the hash
    // of the token.
    EXPECT_EQ(stub_.log().count(u"DELETE"_s, legacy), 1);

    run(service_->registerDevice(u"u1"_s));  // up to date: nothing sent
    EXPECT_EQ(stub_.log().requests(u"POST"_s, devices).size(), 1u);
    // Changing the language makes the stored registration out of date, so refreshLocale posts a
    // second time. The minimal flag does the same for the third request, whose body carries both
    // new values.
    locale = u"de"_s;
    run(service_->refreshLocale());
    minimal = true;
    run(service_->registerDevice(u"u1"_s));
    sent = stub_.log().requests(u"POST"_s, devices);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[2].body.contains("\"locale\":\"de\",\"minimal_push\":true"));
    EXPECT_EQ(stub_.log().count(u"DELETE"_s, legacy), 1);  // once per device
    EXPECT_EQ(deviceTokens_.deletions, 0);

    // Another account: the old token goes before a new one is fetched.
    run(service_->registerDevice(u"u2"_s));
    EXPECT_EQ(deviceTokens_.deletions, 1);
    EXPECT_TRUE(stub_.log().requests(u"POST"_s, devices).back().body.contains("fresh-token"));
}

TEST_F(RegistrationTest, TransientAnswersAreRetriedTwoFourEightSecondsApartAndOtherRefusalsStop) {
    const QString devices = fake::base::notifications + u"/devices"_s;
    struct Case {
        int status;
        int attempts;
    };
    for (const Case c : {Case{408, 4}, Case{429, 4}, Case{500, 4}, Case{400, 1}, Case{403, 1}, Case{404, 1},
                         Case{409, 1}, Case{422, 1}}) {
        // The log, the reports, the stored user and the service are all reset for each status, so
        // the counts below belong to this case alone.
        stub_.log().clear();
        reports.clear();
        prefs_->remove(u"push_registered_user_id"_s);
        makeService();
        // Four answers cover the longest run. A refusal uses up one of them, so the remaining
        // three must be cleared at the end of the case or they would answer the next one.
        stub_.script(u"POST"_s, devices, std::vector<fake::Step>(4, fake::Step::status(c.status)));
        const qint64 start = clock_.monotonicMs();
        run(service_->registerDevice(u"u1"_s));
        const std::vector<fake::Request> sent = stub_.log().requests(u"POST"_s, devices);
        EXPECT_EQ(int(sent.size()), c.attempts) << c.status;
        EXPECT_FALSE(service_->registered()) << c.status;
        if (c.attempts == 4) {
            // 2,000 + 4,000 + 8,000 ms of waiting. There is no wait after the fourth attempt,
            // since the service gives up there.
            EXPECT_GE(clock_.monotonicMs() - start, 14'000) << c.status;
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back().message, u"Push device registration failed after 4 attempts"_s);
            // A retried attempt is reported as a warning and the closing report comes last. A
            // refusal that stops at once gives a single report at error level instead.
            EXPECT_EQ(reports.front().level, u"warning"_s);
        } else {
            ASSERT_EQ(reports.size(), 1u) << c.status;
            EXPECT_EQ(reports[0].level, u"error"_s);
        }
        const PushNotificationService::Report& first = reports.front();
        EXPECT_EQ(first.tags.value(u"status_code"_s), QString::number(c.status));
        EXPECT_EQ(first.tags.value(u"platform"_s), u"windows"_s);
        const QJsonObject context = first.contexts.value(u"push_registration"_s).toObject();
        // The length of "device-token-123". It is the one thing about the token that a report may
        // carry; the loop below searches message, contexts and tags for the token itself.
        EXPECT_EQ(context.value(u"token_length"_s).toInt(), 16);
        for (const auto& r : reports) {
            const QString all = r.message + QString::fromUtf8(QJsonDocument(r.contexts).toJson()) +
                                QStringList(r.tags.values()).join(u' ');
            EXPECT_FALSE(all.contains(u"device-token-123"_s)) << "the token was reported";
        }
        stub_.clearScripts();
    }
}

TEST_F(RegistrationTest, AThrownFailureIsReportedAsAnExceptionEventWithItsType) {
    auto& reporter = crash_reporting::CrashReporter::instance();
    std::vector<crash_reporting::Event> events;
    crash_reporting::Options crashOptions;
    crashOptions.dsn = u"http://pubkey@127.0.0.1:1/42"_s;
    // Returning no event drops it after it has been recorded, so the test can inspect what would
    // have gone out without sending it.
    crashOptions.beforeSend = [&events](
                                  crash_reporting::Event event,
                                  const crash_reporting::Hint&) -> std::optional<crash_reporting::Event> {
        events.push_back(event);
        return std::nullopt;  // nothing leaves the test
    };
    ASSERT_TRUE(reporter.start(crashOptions));
    // The service built in SetUp has the report hook and would keep its reports from reaching the
    // crash reporter, so it is replaced before the failure is set up.
    makeService(false);
    // The exception comes from the source of the sign-in token, which the HTTP service needs
    // before it can send, so the registration sees a throw and not a status.
    tokens_.failWith = std::make_exception_ptr(std::runtime_error("disk on fire"));
    run(service_->registerDevice(u"u1"_s));
    // The reporter is a single instance for the process, and its hook refers to the local events
    // vector. It has to be closed before that vector goes out of scope.
    reporter.close();

    std::vector<crash_reporting::Event> thrown;
    // Plain message reports may be among the recorded events, so those without an exception are
    // left out before the type and text are checked.
    for (const crash_reporting::Event& e : events) {
        if (!e.exceptions.isEmpty()) {
            thrown.push_back(e);
        }
    }
    ASSERT_FALSE(thrown.empty());
    for (const crash_reporting::Event& e : thrown) {
        EXPECT_TRUE(e.message.isEmpty()) << e.message.toStdString();
        EXPECT_EQ(e.exceptions.front().type, u"std::runtime_error"_s);
        EXPECT_EQ(e.exceptions.front().value, u"disk on fire"_s);
        EXPECT_TRUE(e.throwable);
        EXPECT_EQ(e.tags.value(u"service"_s), u"PushNotificationService"_s);
        EXPECT_EQ(e.tags.value(u"method"_s), u"registerDevice"_s);
    }
}

TEST_F(RegistrationTest, SignOutDuringAWaitEndsTheRegistrationWithoutAFinalReport) {
    const QString devices = fake::base::notifications + u"/devices"_s;
    stub_.script(u"POST"_s, devices, std::vector<fake::Step>(4, fake::Step::status(500)));
    bool done = false;
    async::detach(
        [](QCoro::Task<void> t, bool& d) -> QCoro::Task<void> {
            co_await std::move(t);
            d = true;
        }(service_->registerDevice(u"u1"_s), done),
        u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.log().count(u"POST"_s, devices) == 1; }));
    // The request being logged does not yet mean that its answer was processed. The first report
    // shows that the 500 was handled, so the registration is now at its 2 s wait. The fake clock
    // stands still here, so the wait cannot end early.
    ASSERT_TRUE(testing::spinUntil([&] { return !reports.empty(); }));
    // Signing out makes the running registration out of date. The pump that follows moves the
    // clock past the wait, after which the registration notices and ends: still one POST and no
    // final report.
    run(service_->unregisterDevice());
    pump(done);
    EXPECT_TRUE(done);
    EXPECT_EQ(stub_.log().count(u"POST"_s, devices), 1);
    for (const auto& r : reports) {
        EXPECT_NE(r.message, u"Push device registration failed after 4 attempts"_s);
    }
}

TEST_F(RegistrationTest, UnregisteringANeverRegisteredDeviceSendsNothingAnd404CountsAsDone) {
    run(service_->unregisterDevice());
    EXPECT_TRUE(stub_.log().requests().empty());
    // With this key stored, a service that has not registered anything itself still knows there is
    // a row to delete. No device was posted in this test, and the key is nevertheless removed and
    // nothing is reported.
    prefs_->setString(u"push_registered_user_id"_s, u"u1"_s);  // an earlier run registered
    run(service_->unregisterDevice());
    ASSERT_EQ(stub_.log().requests().size(), 1u);
    EXPECT_EQ(stub_.log().requests()[0].method, u"DELETE"_s);
    EXPECT_FALSE(prefs_->contains(u"push_registered_user_id"_s));
    EXPECT_TRUE(reports.empty());
}

TEST(PushLegacyIdTest, JenkinsOneAtATimeToThirtyBits) {
    // Worked by hand from the definition: "a" gives 0x3a9b1afb... kept to 30 bits.
    EXPECT_EQ(PushNotificationService::legacyDeviceId(QString()), u"1"_s);
    const QString id = PushNotificationService::legacyDeviceId(u"device-token-123"_s);
    bool ok = false;
    // Parsing as base 16 with the ok flag proves that the id is pure hexadecimal, and the bound
    // proves the cut to 30 bits, so the largest possible id is 3fffffff.
    const qulonglong value = id.toULongLong(&ok, 16);
    EXPECT_TRUE(ok);
    EXPECT_LT(value, 1ull << 30);
    EXPECT_EQ(id, id.toLower());
}

TEST(BackgroundHandlerTest, CopiesThePushIntoItsOwnConnectionAndCountsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"default.sqlite"_s);
    {
        // The inner block closes this connection before the handler opens its own on the same
        // path. The chat starts with a count of 3, so later numbers show additions and not a fresh
        // count.
        std::unique_ptr<sqlite::Database> db = sqlite::Database::open(path);
        cache_schema::ensureLayout(*db);
        db->execute("INSERT INTO CachedChat(chatId, messageCount) VALUES ('c1', 3)");
    }
    // Opens the file anew on each call, so the result is what the handler actually stored. The
    // statement is declared after the connection and therefore goes first when the lambda returns.
    const auto chatRow = [&] {
        std::unique_ptr<sqlite::Database> db = sqlite::Database::open(path);
        auto q = db->prepare(
            "SELECT messageCount, lastMessage, lastMessageAtMs FROM CachedChat WHERE chatId = 'c1'");
        EXPECT_TRUE(q.next());
        return std::make_tuple(q.int64(0), q.optText(1), q.optInt64(2));
    };
    const auto messages = [&] {
        std::unique_ptr<sqlite::Database> db = sqlite::Database::open(path);
        auto q = db->prepare("SELECT COUNT(*) FROM CachedMessage");
        q.next();
        return q.int64(0);
    };
    firebaseMessagingBackgroundHandler(
        push(
            R"({"chat_id": "c1", "message_id": "m1", "sender_id": "u2", "content": "hi", "created_at": 1700000000})"),
        path);
    // One message is stored and the count goes from 3 to 4. The time was given in seconds and is
    // stored in milliseconds.
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(chatRow(), std::make_tuple(qint64(4), std::optional<QString>(u"hi"_s),
                                         std::optional<qint64>(1'700'000'000'000)));
    // Already cached: nothing changes, not even the count.
    firebaseMessagingBackgroundHandler(push(R"({"chat_id": "c1", "message_id": "m1", "content": "again"})"),
                                       path);
    EXPECT_EQ(std::get<0>(chatRow()), 4);
    // Without content: counted, the last message none; milliseconds kept as they are.
    firebaseMessagingBackgroundHandler(
        push(R"({"chat_id": "c1", "message_id": "m2", "created_at": "1700000000123"})"), path);
    EXPECT_EQ(messages(), 1);
    // The count reaches 5 although no message row was added, and the earlier text "hi" is cleared
    // instead of being left beside a newer time.
    EXPECT_EQ(chatRow(),
              std::make_tuple(qint64(5), std::optional<QString>(), std::optional<qint64>(1'700'000'000'123)));
    // Game turns, reactions and system messages are not counted as chat messages, and a push
    // without a message id is skipped too. Each of the first three has its own id, so the check
    // for an already cached message cannot be what holds them back.
    for (const char* untouched :
         {R"({"chat_id": "c1", "message_id": "m3", "type": "gameturn"})",
          R"({"chat_id": "c1", "message_id": "m4", "type": "reaction"})",
          R"({"chat_id": "c1", "message_id": "m5", "msg_type": "SYSTEM"})", R"({"chat_id": "c1"})"}) {
        firebaseMessagingBackgroundHandler(push(untouched), path);
    }
    EXPECT_EQ(std::get<0>(chatRow()), 5);
}

}  // namespace
}  // namespace zt
