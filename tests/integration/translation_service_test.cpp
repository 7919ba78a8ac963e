// The translation service over the real client against the stand-in, on a fake clock: 21 queued lines
// go out as 20 then 1 after 300 ms; "limited" answers pause the chat once; a failed line is asked again
// only after 120 s; an unknown status reads as "same"; the quota with and without "quota" in the answer;
// a one-off translation in the shown language answers at once; the automatic setting keeps its `since`
// and skips older lines; buying more (200, 402) un-pauses; another account clears what is held.

#include "features/chat/data/services/translation_service.h"

#include <QJsonArray>

#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/translation_state.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;
using Status = TranslationStatus;

// Runs the real service and its HTTP client against the stub server. Two kinds of time are at
// work: the batch delay and the retry wait follow `clock_`, which moves only when a test advances
// it, while answers arrive on the real event loop. So a test first advances the clock, then lets
// the loop run before it looks at a status.
class TranslationServiceTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        service_ = std::make_unique<TranslationService>(
            std::make_unique<HttpTranslationApi>(*http_, stub_.url(fake::base::chat).toString()),
            prefs_.preferences, &clock_);
        // Settings are stored under keys that carry the account, such as
        // `chat_translate.owner.c1`, so the account has to be set before a test turns anything on.
        service_->signedIn(u"owner"_s);
        // Each emission adds one entry, so comparing `limited_` with a one-item list also proves
        // that the signal did not fire twice.
        QObject::connect(service_.get(), &TranslationService::limitReached,
                         [this](const QString& chatId) { limited_.append(chatId); });
    }

    fake::TranslationState& stand() { return stub_.state<fake::TranslationState>(); }

    // The author is bob because the reader's own lines are never sent automatically. `afterMs`
    // places the line relative to the fake clock's present: 1 puts it just after a setting turned
    // on now, -1 just before it.
    Message line(int n, qint64 afterMs = 0) const {
        Message m;
        m.messageId = u"m%1"_s.arg(n);
        m.chatId = u"c1"_s;
        m.userId = u"bob"_s;
        m.content = u"Bonjour tout le monde"_s;
        m.createdAt = clock_.now().addMSecs(afterMs);
        return m;
    }
    void turnOn(const QString& language = u"fr"_s) { testing::await(service_->setAuto(u"c1"_s, language)); }
    void request(const Message& m) { service_->requestAuto(m, u"owner"_s, {u"Bob"_s, u"Aria"_s}); }

    // The message ids of every translate request so far, one list per request.
    QList<QStringList> asked() {
        QList<QStringList> out;
        // A request whose body is no JSON object still adds an empty list, so the size of the
        // result is the number of requests made.
        for (const fake::Request& r : stub_.log().requests(u"POST"_s, chatPath(u"/chats/c1/translate"_s))) {
            QStringList ids;
            for (const QJsonValue& v :
                 r.jsonObject().value_or(QJsonObject()).value("message_ids"_L1).toArray()) {
                ids.append(v.toString());
            }
            out.append(ids);
        }
        return out;
    }
    // Lets the 300 ms batch start and its requests finish.
    void flush() {
        // Advancing by the whole delay makes the batch due; the real wait after it only gives the
        // answers a chance to arrive. Tests that need a particular status therefore spin until it
        // appears.
        clock_.advance(TranslationService::kBatchDelayMs);
        testing::settleFor(30);
    }
    // An empty result means the service holds nothing for the line, which differs from holding it
    // as failed or pending.
    std::optional<Status> statusOf(const QString& id) const {
        const auto held = service_->of(id);
        return held ? std::optional<Status>(held->status) : std::nullopt;
    }

    std::unique_ptr<TranslationService> service_;
    QStringList limited_;
};

TEST_F(TranslationServiceTest, TwentyOneQueuedLinesGoAsTwentyThenOneAfterThreeHundredMilliseconds) {
    turnOn();
    for (int i = 1; i <= 21; ++i) {
        request(line(i, 1));
    }
    EXPECT_EQ(statusOf(u"m1"_s), Status::pending);
    // Stops 1 ms short of the delay, so a batch sent too early would show up in `asked()`.
    clock_.advance(TranslationService::kBatchDelayMs - 1);
    testing::settleFor(10);
    EXPECT_TRUE(asked().isEmpty());
    flush();
    // m21 is alone in the second request, so its status is the one to wait for before counting
    // requests.
    ASSERT_TRUE(testing::spinUntil([&] { return statusOf(u"m21"_s) == Status::translated; }));
    const QList<QStringList> requests = asked();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].size(), 20);
    EXPECT_EQ(requests[0].first(), u"m1"_s);
    EXPECT_EQ(requests[1], QStringList{u"m21"_s});
    const QJsonObject body = lastBody(u"POST"_s, chatPath(u"/chats/c1/translate"_s));
    EXPECT_EQ(body.value("target"_L1).toString(), u"fr"_s);
    EXPECT_EQ(body.value("names"_L1).toArray(), (QJsonArray{u"Bob"_s, u"Aria"_s}));
    EXPECT_EQ(service_->of(u"m1"_s)->text, u"[fr] text of m1"_s);
    // Asked again, a translated line is not sent again.
    request(line(1, 1));
    flush();
    EXPECT_EQ(asked().size(), 2);
}

TEST_F(TranslationServiceTest, LimitedAnswersPauseTheChatOnceUntilMoreAreBought) {
    turnOn();
    stand().left[u"owner"_s] = 0;
    // 25 lines make two requests, 20 and 5, and both are answered as limited. That gives the
    // service two occasions to report the limit, of which it may use only one.
    for (int i = 1; i <= 25; ++i) {
        request(line(i, 1));
    }
    flush();
    // A limited line is dropped rather than kept as pending, so the wait is for m25 to have no
    // status at all.
    ASSERT_TRUE(testing::spinUntil([&] { return asked().size() == 2 && !statusOf(u"m25"_s); }));
    EXPECT_EQ(limited_, QStringList{u"c1"_s});
    EXPECT_TRUE(service_->isPaused(u"c1"_s));
    request(line(30, 1));
    flush();
    EXPECT_EQ(asked().size(), 2) << "a paused chat asks nothing";

    stub_.state<fake::CosmeticsState>().balances[u"owner"_s] = 2;  // short of the 5 credits
    try {
        testing::await(service_->buyMore());
        ADD_FAILURE() << "bought without credits";
    } catch (const TranslationException& e) {
        EXPECT_TRUE(e.notEnoughCredits());
        EXPECT_EQ(e.toString(), u"TranslationException: Not enough credits"_s);
    }
    EXPECT_TRUE(service_->isPaused(u"c1"_s));
    stub_.state<fake::CosmeticsState>().balances[u"owner"_s] = 50;
    const TranslationQuota quota = testing::await(service_->buyMore());
    EXPECT_EQ(quota.packSize, 100);
    EXPECT_FALSE(service_->isPaused(u"c1"_s));
    EXPECT_EQ(service_->quota().value(), quota);
    // The same line is requested anew, because the request made during the pause sent nothing.
    request(line(30, 1));
    flush();
    ASSERT_TRUE(testing::spinUntil([&] { return statusOf(u"m30"_s) == Status::translated; }));
}

TEST_F(TranslationServiceTest, AFailedLineIsAskedAgainOnlyAfterTwoMinutes) {
    turnOn();
    stand().outcomes[u"m1"_s] = u"failed"_s;
    request(line(1, 1));
    flush();
    ASSERT_TRUE(testing::spinUntil([&] { return statusOf(u"m1"_s) == Status::failed; }));
    stand().outcomes.clear();
    // The line failed during the flush, so this request comes 119 s later and is refused. That
    // flush adds 300 ms and the next advance 1 s, which puts the following request at 120.3 s,
    // past the limit.
    clock_.advance(TranslationService::kRetryAfterMs - 1000);
    request(line(1, 1));
    flush();
    EXPECT_EQ(asked().size(), 1);
    clock_.advance(1000);
    request(line(1, 1));
    flush();
    ASSERT_TRUE(testing::spinUntil([&] { return statusOf(u"m1"_s) == Status::translated; }));
    EXPECT_EQ(asked().size(), 2);

    // A refused request fails the whole chunk the same way, without an error anywhere.
    stub_.scriptAlways(u"POST"_s, chatPath(u"/chats/c1/translate"_s), Step::status(500, QJsonObject{}));
    request(line(2, 1));
    request(line(3, 1));
    flush();
    ASSERT_TRUE(testing::spinUntil([&] { return statusOf(u"m3"_s) == Status::failed; }));
    EXPECT_EQ(statusOf(u"m2"_s), Status::failed);
}

TEST_F(TranslationServiceTest, OneOffTranslationsByTheAnsweredStatus) {
    struct Case {
        QString outcome;  // "" for the normal translation
        Status status;
        bool held;
    };
    const QList<Case> cases = {{QString(), Status::translated, true},
                               {u"same"_s, Status::same, false},
                               {u"limited"_s, Status::limited, false},
                               {u"failed"_s, Status::failed, false},
                               {u"mystery"_s, Status::same, false}};
    // Every case gets its own line, m1 to m5, so no result can come from an earlier one. Only m1
    // stays held, and the steps after the loop rely on it.
    int n = 0;
    for (const Case& c : cases) {
        const Message m = line(++n);
        if (!c.outcome.isEmpty()) {
            stand().outcomes[m.messageId] = c.outcome;
        }
        const MessageTranslation result = testing::await(service_->translateNow(m, u"de"_s, {}));
        EXPECT_EQ(result.status, c.status) << c.outcome.toStdString();
        EXPECT_EQ(result.target, u"de"_s);
        EXPECT_EQ(service_->of(m.messageId).has_value(), c.held) << c.outcome.toStdString();
    }
    // A one-off translation also sets the chat's language: de is returned instead of the fallback
    // en.
    EXPECT_EQ(service_->languageFor(u"c1"_s, u"en"_s), u"de"_s);

    // Shown already: the original, then the translation again without a request.
    service_->toggleOriginal(u"m1"_s);
    EXPECT_TRUE(service_->of(u"m1"_s)->showingOriginal);
    const qsizetype before = asked().size();
    const MessageTranslation again = testing::await(service_->translateNow(line(1), u"de"_s, {}));
    EXPECT_EQ(again.status, Status::translated);
    EXPECT_FALSE(service_->of(u"m1"_s)->showingOriginal);
    EXPECT_EQ(asked().size(), before);

    stub_.scriptAlways(u"POST"_s, chatPath(u"/chats/c1/translate"_s), Step::status(500, QJsonObject{}));
    try {
        // m9 has not been translated before, so this must go to the server. Unlike the automatic
        // path, which marks lines as failed, a one-off request throws and leaves nothing held.
        testing::await(service_->translateNow(line(9), u"de"_s, {}));
        ADD_FAILURE() << "no failure";
    } catch (const TranslationException& e) {
        EXPECT_EQ(e.message(), u"translate 500"_s);
        EXPECT_FALSE(e.notEnoughCredits());
    }
    EXPECT_FALSE(service_->of(u"m9"_s).has_value());
}

TEST_F(TranslationServiceTest, TheQuotaIsTheAnsweredOneOrTheDefaults) {
    stand().dailyFree = 50;
    stand().packPrice = 7;
    testing::await(service_->translateNow(line(1), u"fr"_s, {}));
    EXPECT_EQ(service_->quota().value(), (TranslationQuota{50, 100, 7}));
    stand().sendQuota = false;
    testing::await(service_->translateNow(line(2), u"fr"_s, {}));
    // An answer without a quota brings back the defaults; the 50 and 7 from the answer before are
    // not kept.
    EXPECT_EQ(service_->quota().value(), TranslationQuota{});
}

TEST_F(TranslationServiceTest, TheAutomaticSettingKeepsItsStartAndSkipsOlderLines) {
    const Message older = line(1, -1);
    turnOn(u"fr"_s);
    const QDateTime since = service_->autoFor(u"c1"_s).value()->since;
    // With a minute between the two calls, a start time reset by the language change would differ
    // from `since`.
    clock_.advance(60000);
    turnOn(u"de"_s);
    EXPECT_EQ(service_->autoFor(u"c1"_s).value(), (AutoTranslate{u"de"_s, since}));
    EXPECT_EQ(prefs_.preferences.getString(u"chat_translate_lang.owner.c1"_s), u"de"_s);
    EXPECT_EQ(AutoTranslate::fromJsonText(*prefs_.preferences.getString(u"chat_translate.owner.c1"_s)),
              (AutoTranslate{u"de"_s, since}));
    request(older);
    // This line is newer than the start of the setting, so only its author can be the reason it is
    // skipped.
    Message own = line(2, 1);
    own.userId = u"owner"_s;
    request(own);
    flush();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_FALSE(service_->of(older.messageId));

    testing::await(service_->setAuto(u"c1"_s, std::nullopt));
    EXPECT_FALSE(service_->autoFor(u"c1"_s).value());
    EXPECT_FALSE(prefs_.preferences.contains(u"chat_translate.owner.c1"_s));
}

TEST_F(TranslationServiceTest, AnotherAccountClearsWhatIsHeldAndReadsItsOwnSettings) {
    turnOn();
    request(line(1, 1));
    flush();
    ASSERT_TRUE(testing::spinUntil([&] { return statusOf(u"m1"_s) == Status::translated; }));
    // The reference is kept across the account change: the same holder must turn empty and notify
    // its listeners, not be replaced.
    TranslationService::TranslationHolder& shown = service_->watch(u"m1"_s);
    int changes = 0;
    QObject::connect(&shown, &ChangeNotifier::changed, [&changes] { ++changes; });

    service_->signedIn(u"owner"_s);  // the same account: nothing
    EXPECT_TRUE(shown.value().has_value());
    service_->signedIn(u"bob"_s);
    EXPECT_FALSE(shown.value().has_value());
    // The count covers both sign-ins, so it also shows that repeating the same account notified
    // nobody.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(service_->autoFor(u"c1"_s).value());
    EXPECT_FALSE(service_->quota().value());
    EXPECT_EQ(service_->languageFor(u"c1"_s, u"en"_s), u"en"_s);
    service_->signedIn(u"owner"_s);
    // The setting is read back from the preferences, so the switch to bob cleared only what was in
    // memory.
    EXPECT_EQ(service_->autoFor(u"c1"_s).value()->target, u"fr"_s);
}

}  // namespace
}  // namespace zt
