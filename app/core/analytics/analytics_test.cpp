// Product events: every operation against the fixture of names, key orders and values
// (analytics_events_test.json), the cut of long texts, a failing sink, the funnel steps of `screen`
// and `signUp`, and the reasons of sign-in failures.

#include "core/analytics/analytics.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "core/analytics/analytics_events.h"
#include "core/analytics/install_funnel.h"
#include "core/app_update/testing/fake_plain_http.h"
#include "core/services/credits_service.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Keeps the parameters as the ordered list the sink received, so a test can check both the key
// order and whether a value is text or integer. A JSON object would lose the order, because
// QJsonObject sorts its keys.
struct Recorded {
    QString name;
    AnalyticsParams params;
};

// Stores what reaches the sink, in call order, for the test to read back. None of its coroutines
// suspends and a QCoro::Task starts running when it is called, so an entry is in place once
// logEvent or logScreenView returns. That is why the tests can look at it right after an Analytics
// call without running the event loop.
class RecordingSink final : public AnalyticsSink {
public:
    QCoro::Task<void> logEvent(QString name, AnalyticsParams params) override {
        if (throwAtOnce) {
            // Thrown inside a coroutine, the exception is stored in the returned task instead of
            // leaving the logEvent call, and it surfaces where the task is awaited. Nothing is
            // recorded in this case.
            throw std::runtime_error("sink is down");
        }
        events.push_back({name, params});
        co_return;
    }
    QCoro::Task<void> logScreenView(QString screen) override {
        screens.append(screen);
        co_return;
    }
    // Pure virtual in the base, so it has to be defined for the class to be instantiated. It
    // records nothing because no test here sends a store transaction.
    QCoro::Task<void> logStoreTransaction(StoreTransaction) override { co_return; }

    // Switches logEvent to failing until it is reset. SetUp makes a new sink for each test, so the
    // setting does not carry over to the next one.
    bool throwAtOnce = false;
    std::vector<Recorded> events;
    QStringList screens;
};

// An event as the fixture writes it: [[key, value], …] with text or integer values.
QJsonArray asJson(const AnalyticsParams& params) {
    QJsonArray pairs;
    for (const auto& [key, value] : params) {
        // The pair stays an array in list order, and the variant's type decides the JSON type. The
        // text "11" and the integer 11 therefore compare as different, as do two lists with the
        // same pairs in another order.
        pairs.append(QJsonArray{key, std::holds_alternative<QString>(value)
                                         ? QJsonValue(std::get<QString>(value))
                                         : QJsonValue(std::get<qint64>(value))});
    }
    return pairs;
}

// Analytics is all static, so its destinations outlive a single test. The fixture installs a new
// recording sink before each test and puts the no-op sink back afterwards, which keeps events of
// one test out of the next.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink_ = std::make_shared<RecordingSink>();
        // Ownership is shared: the test keeps its own pointer so that it can read the records and
        // set the failure flag while Analytics uses the same object.
        Analytics::useSink(sink_);
    }
    void TearDown() override {
        Analytics::useSink(nullptr);
        // Placed here rather than at the end of the test that starts the funnel, so it also runs
        // when a failed ASSERT leaves that test early. It runs after the other tests too, which
        // never start the funnel.
        InstallFunnel::stop();
    }

    // Needs at least one recorded event, since back() on an empty vector is undefined behaviour.
    // The reference holds only until the next event is added or the list is cleared.
    const Recorded& last() const { return sink_->events.back(); }

    std::shared_ptr<RecordingSink> sink_;
};

// Maps the name of each operation in the event table to a call with fixed arguments. Texts are the
// parameter's name plus "-x", integers are 10 plus the argument's position counted from zero, and
// truth values are true. Swapped arguments thus show up: mentionSent(10, 11) has to give people 11
// and characters 10. A new operation needs an entry here, a fixture entry and a higher
// kAnalyticsEventCount.
const std::map<QString, std::function<void()>>& everyOperation() {
    // Built once and returned by reference, so iterators from separate calls belong to the same
    // map and may be compared, as the fixture test does with find() and end(). A key written twice
    // would be dropped silently by std::map and show only in the size check.
    static const std::map<QString, std::function<void()>> calls = {
        // clang-format off
        {"accountDeleted", [] { Analytics::accountDeleted(); }},
        {"aiDraft", [] { Analytics::aiDraft(QStringLiteral("kind-x"), QStringLiteral("scope-x"), true); }},
        {"aiFeaturesChosen", [] { Analytics::aiFeaturesChosen(true, QStringLiteral("via-x")); }},
        {"channelCreated", [] { Analytics::channelCreated(); }},
        {"channelJoinRequested", [] { Analytics::channelJoinRequested(); }},
        {"channelJoined", [] { Analytics::channelJoined(); }},
        {"channelMemberAdded", [] { Analytics::channelMemberAdded(); }},
        {"channelMemberRemoved", [] { Analytics::channelMemberRemoved(); }},
        {"characterCreated", [] { Analytics::characterCreated(); }},
        {"characterDuplicated", [] { Analytics::characterDuplicated(QStringLiteral("via-x")); }},
        {"characterFolderCharactersAdded", [] { Analytics::characterFolderCharactersAdded(10, QStringLiteral("via-x")); }},
        {"characterFolderCreated", [] { Analytics::characterFolderCreated(); }},
        {"characterFolderDeleted", [] { Analytics::characterFolderDeleted(); }},
        {"characterModelPicked", [] { Analytics::characterModelPicked(QStringLiteral("model-x")); }},
        {"chatArchived", [] { Analytics::chatArchived(); }},
        {"chatCreated", [] { Analytics::chatCreated(true, QStringLiteral("genre-x")); }},
        {"chatDuplicated", [] { Analytics::chatDuplicated(QStringLiteral("via-x")); }},
        {"chatFolderChatsAdded", [] { Analytics::chatFolderChatsAdded(10, QStringLiteral("via-x")); }},
        {"chatFolderCreated", [] { Analytics::chatFolderCreated(); }},
        {"chatFolderDeleted", [] { Analytics::chatFolderDeleted(10); }},
        {"chatHoldOption", [] { Analytics::chatHoldOption(QStringLiteral("option-x"), true); }},
        {"chatJoinedViaLink", [] { Analytics::chatJoinedViaLink(); }},
        {"chatMuted", [] { Analytics::chatMuted(true, QStringLiteral("duration-x"), QStringLiteral("via-x")); }},
        {"chatPinned", [] { Analytics::chatPinned(true); }},
        {"chatUnarchived", [] { Analytics::chatUnarchived(QStringLiteral("via-x")); }},
        {"chatUnmuted", [] { Analytics::chatUnmuted(true, QStringLiteral("via-x")); }},
        {"chatUnpinned", [] { Analytics::chatUnpinned(true); }},
        {"coinFlipped", [] { Analytics::coinFlipped(QStringLiteral("via-x")); }},
        {"createFormCopied", [] { Analytics::createFormCopied(QStringLiteral("kind-x")); }},
        {"creditsEarned", [] { Analytics::creditsEarned(CreditSource::rewardedAd, 11); }},
        {"creditsSpent", [] { Analytics::creditsSpent(CreditItem::cosmeticPack, 11); }},
        {"diceRolled", [] { Analytics::diceRolled(QStringLiteral("notation-x")); }},
        {"directMessageStarted", [] { Analytics::directMessageStarted(QStringLiteral("via-x")); }},
        {"familyLinkAccepted", [] { Analytics::familyLinkAccepted(); }},
        {"familyLinkRequested", [] { Analytics::familyLinkRequested(); }},
        {"friendRequestAccepted", [] { Analytics::friendRequestAccepted(); }},
        {"friendRequestSent", [] { Analytics::friendRequestSent(); }},
        {"gameFinished", [] { Analytics::gameFinished(QStringLiteral("outcome-x"), 11); }},
        {"gameStarted", [] { Analytics::gameStarted(10, 11); }},
        {"inviteAccepted", [] { Analytics::inviteAccepted(); }},
        {"inviteClaimed", [] { Analytics::inviteClaimed(); }},
        {"inviteShared", [] { Analytics::inviteShared(); }},
        {"invitesSent", [] { Analytics::invitesSent(10); }},
        {"joinRequestApproved", [] { Analytics::joinRequestApproved(); }},
        {"login", [] { Analytics::login(QStringLiteral("method-x")); }},
        {"loginFailed", [] { Analytics::loginFailed(QStringLiteral("method-x"), QStringLiteral("reason-x")); }},
        {"mentionSent", [] { Analytics::mentionSent(10, 11); }},
        {"messagesTranslated", [] { Analytics::messagesTranslated(10, true, QStringLiteral("target-x")); }},
        {"notificationPermission", [] { Analytics::notificationPermission(true); }},
        {"notificationSettingChanged", [] { Analytics::notificationSettingChanged(QStringLiteral("setting-x"), true); }},
        {"notificationsPrompt", [] { Analytics::notificationsPrompt(QStringLiteral("prompt-x"), QStringLiteral("answer-x")); }},
        {"ownModelKeySaved", [] { Analytics::ownModelKeySaved(QStringLiteral("provider-x")); }},
        {"passwordResetRequested", [] { Analytics::passwordResetRequested(); }},
        {"paywallShown", [] { Analytics::paywallShown(); }},
        {"purchaseCancelled", [] { Analytics::purchaseCancelled(QStringLiteral("productId-x")); }},
        {"purchaseFailed", [] { Analytics::purchaseFailed(QStringLiteral("productId-x"), QStringLiteral("reason-x")); }},
        {"purchaseStarted", [] { Analytics::purchaseStarted(QStringLiteral("productId-x")); }},
        {"questionAsked", [] { Analytics::questionAsked(); }},
        {"ratingRequested", [] { Analytics::ratingRequested(QStringLiteral("trigger-x")); }},
        {"sessionRsvped", [] { Analytics::sessionRsvped(); }},
        {"sessionScheduled", [] { Analytics::sessionScheduled(); }},
        {"shopItemBought", [] { Analytics::shopItemBought(QStringLiteral("item-x"), QStringLiteral("kind-x"), 12); }},
        {"shopItemViewed", [] { Analytics::shopItemViewed(QStringLiteral("item-x"), QStringLiteral("kind-x")); }},
        {"shopOpened", [] { Analytics::shopOpened(QStringLiteral("via-x")); }},
        {"shopPackBought", [] { Analytics::shopPackBought(QStringLiteral("pack-x"), 11, 12); }},
        {"shopPackViewed", [] { Analytics::shopPackViewed(QStringLiteral("pack-x")); }},
        {"shortcutMessageSent", [] { Analytics::shortcutMessageSent(true, true); }},
        {"shortcutOpened", [] { Analytics::shortcutOpened(QStringLiteral("target-x"), QStringLiteral("via-x")); }},
        {"signUp", [] { Analytics::signUp(QStringLiteral("method-x")); }},
        {"signUpFailed", [] { Analytics::signUpFailed(QStringLiteral("reason-x")); }},
        {"signUpSubmitted", [] { Analytics::signUpSubmitted(); }},
        {"signedOut", [] { Analytics::signedOut(); }},
        {"socialPostSent", [] { Analytics::socialPostSent(QStringLiteral("platform-x")); }},
        {"socialSignInCancelled", [] { Analytics::socialSignInCancelled(QStringLiteral("method-x")); }},
        {"socialSignInStarted", [] { Analytics::socialSignInStarted(QStringLiteral("method-x")); }},
        {"termsAccepted", [] { Analytics::termsAccepted(QStringLiteral("version-x"), QStringLiteral("via-x")); }},
        {"threadJoined", [] { Analytics::threadJoined(true); }},
        {"threadMemberAdded", [] { Analytics::threadMemberAdded(); }},
        {"tourFinished", [] { Analytics::tourFinished(QStringLiteral("action-x"), QStringLiteral("via-x")); }},
        {"tourSkipped", [] { Analytics::tourSkipped(10, QStringLiteral("via-x")); }},
        {"translationAutoChanged", [] { Analytics::translationAutoChanged(true, QStringLiteral("target-x")); }},
        {"usernameStepKept", [] { Analytics::usernameStepKept(); }},
        {"usernameStepSaved", [] { Analytics::usernameStepSaved(); }},
        {"verificationFailed", [] { Analytics::verificationFailed(QStringLiteral("reason-x")); }},
        {"verificationResent", [] { Analytics::verificationResent(); }},
        {"verifiedByLink", [] { Analytics::verifiedByLink(); }},
        {"worldChatPreviewed", [] { Analytics::worldChatPreviewed(); }},
        {"worldJoinRequested", [] { Analytics::worldJoinRequested(true); }},
        // clang-format on
    };
    return calls;
}

// Proves a one-to-one match between the fixture and the calls above: both have
// kAnalyticsEventCount entries, each fixture entry finds a call, and no operation occurs twice.
// The funnel is not started here, so the test covers events only.
TEST_F(AnalyticsTest, EveryOperationSendsItsNameKeysAndValuesInOrder) {
    // The folder comes from the environment. If the variable is unset the path becomes
    // "/analytics_events_test.json", and the message of the next check shows the path that was
    // tried.
    QFile file(qEnvironmentVariable("ZT_TEST_DATA") + QStringLiteral("/analytics_events_test.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QJsonArray fixture = QJsonDocument::fromJson(file.readAll()).array();
    // Also catches a fixture that does not parse: fromJson then returns a null document, whose
    // array is empty, and without this check the loop would run zero times.
    ASSERT_EQ(fixture.size(), kAnalyticsEventCount);
    ASSERT_EQ(everyOperation().size(), size_t(kAnalyticsEventCount));
    QStringList seen;
    for (const QJsonValue& entry : fixture) {
        const QString operation = entry[QStringLiteral("operation")].toString();
        seen.append(operation);
        const auto call = everyOperation().find(operation);
        // Has to stop the test, because the end iterator must not be dereferenced below.
        ASSERT_NE(call, everyOperation().end()) << operation.toStdString();
        // Starts from an empty list so that the size check means exactly one event per operation,
        // neither none nor two. That check is an ASSERT because last() needs an event to read.
        sink_->events.clear();
        call->second();
        ASSERT_EQ(sink_->events.size(), 1u) << operation.toStdString();
        EXPECT_EQ(last().name, entry[QStringLiteral("event")].toString()) << operation.toStdString();
        EXPECT_EQ(asJson(last().params), entry[QStringLiteral("params")].toArray())
            << operation.toStdString();
    }
    // The size checks alone would miss a repeated entry. With chatPinned listed twice and
    // chatUnpinned absent, the fixture still has 88 entries and each of them finds its call, but
    // only 87 names remain here.
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), kAnalyticsEventCount);
}

// Tests both sides of the limit: 101 units lose one, while exactly 100 pass unchanged. std::get
// throws when the variant holds the other type, so each line also checks whether the value is text
// or integer.
TEST_F(AnalyticsTest, TextsAreCutTo100CodeUnitsIntegersNever) {
    Analytics::chatHoldOption(QString(101, u'a'), false);
    EXPECT_EQ(std::get<QString>(last().params[0].second), QString(100, u'a'));
    Analytics::chatHoldOption(QString(100, u'b'), false);
    EXPECT_EQ(std::get<QString>(last().params[0].second), QString(100, u'b'));
    Analytics::invitesSent(123456789);
    EXPECT_EQ(std::get<qint64>(last().params[0].second), 123456789);
}

TEST_F(AnalyticsTest, OptionalValuesAreLeftOutAndDerivedValuesFollowTheirRules) {
    // A null QString counts as empty, so "genre" is left out altogether, while a false truth value
    // is still sent, as "no".
    Analytics::chatCreated(false, QString());
    EXPECT_EQ(asJson(last().params), (QJsonArray{QJsonArray{"discoverable", "no"}}));
    Analytics::translationAutoChanged(false);
    EXPECT_EQ(asJson(last().params), (QJsonArray{QJsonArray{"on", "no"}}));
    // Zero is the edge of "with_chats": the count itself is still sent as 0 and not treated as an
    // absent value.
    Analytics::chatFolderDeleted(0);
    EXPECT_EQ(asJson(last().params), (QJsonArray{QJsonArray{"with_chats", "no"}, QJsonArray{"chats", 0}}));
    // Unlike the translation target above, a missing model is not left out but replaced by a fixed
    // text.
    Analytics::characterModelPicked(std::nullopt);
    EXPECT_EQ(asJson(last().params), (QJsonArray{QJsonArray{"model", "standard"}}));
    Analytics::aiFeaturesChosen(false, QStringLiteral("profile"));
    EXPECT_EQ(asJson(last().params), (QJsonArray{QJsonArray{"enabled", 0}, QJsonArray{"via", "profile"}}));
    // Only the outer spaces go, two in front and one behind; the notation itself is not rewritten.
    Analytics::diceRolled(QStringLiteral("  2d6+1 "));
    EXPECT_EQ(asJson(last().params), (QJsonArray{QJsonArray{"notation", "2d6+1"}}));
}

// Fails only after a suspension, so logEvent has already returned an unfinished task when the
// error arises. This covers the path the recording sink cannot, since that one fails before its
// first suspension.
class FailingLater final : public AnalyticsSink {
public:
    QCoro::Task<void> logEvent(QString, AnalyticsParams) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("rejected later");
    }
    QCoro::Task<void> logScreenView(QString) override { co_return; }
    QCoro::Task<void> logStoreTransaction(StoreTransaction) override { co_return; }
};

TEST_F(AnalyticsTest, AFailingSinkNeverReachesTheCaller) {
    // Has to exist before the calls, because the failures are visible only as debug messages.
    async::testing::LogCapture log;
    sink_->throwAtOnce = true;
    EXPECT_NO_THROW(Analytics::chatPinned(true));
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("Analytics: chat_pinned not logged: ")), 1);

    Analytics::useSink(std::make_shared<FailingLater>());
    EXPECT_NO_THROW(Analytics::chatUnpinned(false));
    // The error comes from a timer, so the event loop has to run before the message can appear.
    // The first half needs no such wait, as its task has already failed when logEvent returns.
    EXPECT_TRUE(zt::testing::spinUntil([&] {
        return log.count(QtDebugMsg, QStringLiteral("Analytics: chat_unpinned not logged: rejected later")) ==
               1;
    }));
}

// Runs the real funnel on a temporary preferences file with a fake clock and fake HTTP, and reads
// progress from the stored list of finished steps. That list keeps the order in which steps were
// reached, so comparing it checks the sequence as well as the set.
TEST_F(AnalyticsTest, ScreensAndSignUpAdvanceTheFunnelInOrder) {
    // Declared before the preferences so that it is destroyed after them; the folder is removed
    // only when the object using a file in it is gone.
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    async::FakeClock clock;
    auto http = std::make_shared<testing::FakePlainHttp>();
    // Requests without another reply get a 503, so the steps expected below have to be stored
    // locally without a successful upload.
    http->fallback = testing::FakePlainHttp::reply(503);
    zt::testing::await(InstallFunnel::start(QStringLiteral("1.18.0+30"),
                                            QStringLiteral("https://stats.example/funnel"), true,
                                            QStringLiteral("windows"), preferences, {http, &clock}));
    // Reads the preferences anew on each call, and a missing key counts as an empty list.
    const auto done = [&] {
        return preferences.getStringList(InstallFunnel::kDoneKey).value_or(QStringList());
    };
    // Starting the funnel itself records the first step. The lists below build on it, so the test
    // stops here if it is missing.
    ASSERT_EQ(done(), QStringList{QStringLiteral("app_opened")});

    Analytics::screen(AppScreen::forgotPassword);
    Analytics::screen(AppScreen::verifyEmail);
    EXPECT_EQ(done().size(), 1) << "these screens advance nothing";
    // The sink gets a view for these screens too; the funnel step is an addition for some screens,
    // not a condition for logging.
    EXPECT_EQ(sink_->screens,
              (QStringList{QStringLiteral("forgot_password"), QStringLiteral("verify_email")}));
    Analytics::screen(AppScreen::signIn);
    Analytics::screen(AppScreen::buyCredits);
    Analytics::signUp(QStringLiteral("email"));
    EXPECT_EQ(done(), (QStringList{"app_opened", "auth_viewed", "credits_opened", "email_verified",
                                   "account_created"}));

    // Clears the steps of the e-mail sign-up. Otherwise "email_verified" would still be in the
    // list and the next check could not tell whether the second sign-up had added it.
    preferences.remove(InstallFunnel::kDoneKey);
    Analytics::signUp(QStringLiteral("google"));
    EXPECT_EQ(done(), QStringList{QStringLiteral("account_created")})
        << "a social sign-up verifies no e-mail";
}

// Needs no fixture, since the reason is worked out from the text alone and no event is sent.
TEST(AnalyticsReasonTest, SignInFailuresByTheirText) {
    // The cases cover a marker in the middle of a text, a bare exception name without a message,
    // and several names that share one reason. The text with both InvalidPasswordException and
    // NotAuthorizedException pins the order of the checks: it has to give "invalid_password", so
    // the password rule must be tested before the authorization one.
    const std::pair<const char*, const char*> cases[] = {
        {"Exception: ZANTU_ACCOUNT_BANNED: spam", "account_banned"},
        {"UsernameExistsException: taken", "exists"},
        {"AliasExistsException", "exists"},
        {"InvalidPasswordException and NotAuthorizedException", "invalid_password"},
        {"NotAuthorizedException: Incorrect", "wrong_password"},
        {"UserNotFoundException", "no_account"},
        {"InvalidParameterException", "invalid_input"},
        {"TooManyFailedAttemptsException", "too_many_attempts"},
        {"LimitExceededException", "too_many_attempts"},
        {"SocketException: refused", "network"},
        {"TimeoutException after 8000 ms", "network"},
        {"something else", "other"},
    };
    for (const auto& [text, reason] : cases) {
        // EXPECT rather than ASSERT, so one wrong reason does not hide the remaining cases; the
        // text is printed to tell which case failed.
        EXPECT_EQ(Analytics::authFailureReason(QString::fromUtf8(text)), QString::fromUtf8(reason)) << text;
    }
}

}  // namespace
}  // namespace zt
