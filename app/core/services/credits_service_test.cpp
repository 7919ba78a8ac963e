// The credits service against the stand-in: the base read once from the environment when it is
// built, the empty base answering without requests, the balance
// (remembered, failed, malformed, and an old answer arriving after a newer balance was applied), the
// strict readers of packs, checkouts and history pages, the verification status table, and the
// credit estimate.

#include "core/services/credits_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/credits_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

class CreditsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        // The file lies in this fixture's own temporary directory, so a balance remembered by one
        // test can't show up in the next.
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        // The real clock: the transport's own waits between re-sent 503s are short.
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        build();
    }

    void build(std::optional<QString> base = std::nullopt) {
        // This resets the pointer and destroys the old service; `credits_->reset()` is a different
        // call that forgets the balance.
        credits_.reset();
        credits_ = std::make_unique<CreditsService>(*http_, *prefs_,
                                                    base.value_or(stub_.url(fake::base::credits).toString()));
    }
    // Scripts and the request log use the full path, with the credits prefix in front.
    QString path(const QString& p) { return fake::base::credits + p; }
    fake::CreditsState& state() { return stub_.state<fake::CreditsState>(); }
    // Every account's balance starts here (the stand-in keeps balances beside the cosmetics).
    fake::CosmeticsState& wallet() { return stub_.state<fake::CosmeticsState>(); }
    // Reads the key past the service, so a test sees what a rebuilt service would start from.
    std::optional<qint64> remembered() { return prefs_->getInt(u"credits_balance"_s); }
    int requests() { return static_cast<int>(stub_.log().requests().size()); }

    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return testing::await(std::move(task));
    }

    // The order of these members matters: they are destroyed from the last to the first.
    // `credits_` holds references to the transport and the preferences and so goes before both,
    // and the transport goes before the token source it was built with.
    fake::FakeService stub_;
    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
};

TEST_F(CreditsServiceTest, AnEmptyBaseAnswersEveryFallbackWithoutARequest) {
    // Set before `build`, because the service takes over the remembered balance when it is
    // constructed.
    prefs_->setInt(u"credits_balance"_s, 40);
    build(QString());
    const int before = requests();
    // With an empty base the answer is 0 even though 40 is remembered. That differs from a failed
    // request, which answers the last known balance.
    EXPECT_EQ(run(credits_->getBalance()), 0);
    EXPECT_EQ(credits_->balance(), 40);  // the remembered balance stays
    EXPECT_EQ(remembered(), 40);
    EXPECT_TRUE(run(credits_->getProducts()).isEmpty());
    EXPECT_FALSE(run(credits_->checkoutAvailable()));
    EXPECT_FALSE(run(credits_->startCheckout(u"desktop"_s, u"en"_s, u"credits_100"_s)));
    EXPECT_FALSE(run(credits_->checkoutStatus(u"cs"_s)));
    const TransactionHistoryResult history = run(credits_->getTransactions());
    EXPECT_EQ(history, TransactionHistoryResult::empty());
    EXPECT_EQ(run(credits_->verifyPurchaseDetailed(u"android"_s, u"credits_100"_s, u"r"_s)).outcome,
              VerifyOutcome::transientFailure);
    EXPECT_EQ(requests(), before);
}

TEST_F(CreditsServiceTest, TheBaseIsTheEnvironmentsCreditsAddressReadOnceWhenBuilt) {
    struct Clear {
        ~Clear() { dotenv::env().clear(); }
    } clear;
    const QString address = stub_.url(fake::base::credits).toString();
    dotenv::env().loadFromString(u"CREDITS_API_URL="_s + address + u"\n"_s);
    wallet().startingBalance = 75;
    // No base is passed, so this constructor reads CREDITS_API_URL from the environment; the
    // fixture's `build` always passes one and would bypass that.
    credits_ = std::make_unique<CreditsService>(*http_, *prefs_);
    EXPECT_EQ(credits_->baseUrl(), address);

    // A later load changes nothing for a service already built.
    dotenv::env().loadFromString(u"CHAT_API_URL=http://127.0.0.1:1\n"_s);
    // The second load replaced the environment, key and all, so an answer of 75 can only come
    // through the address copied at construction.
    EXPECT_EQ(run(credits_->getBalance()), 75);

    // Without the key the base is empty: no request at all.
    credits_ = std::make_unique<CreditsService>(*http_, *prefs_);
    EXPECT_EQ(credits_->baseUrl(), QString());
    const int before = requests();
    EXPECT_EQ(run(credits_->getBalance()), 0);
    // The value came from the preferences, where the previous service stored it after its
    // successful request.
    EXPECT_EQ(credits_->balance(), 75);  // the remembered balance stays
    EXPECT_EQ(requests(), before);

    // Built before any environment was loaded: the quiet empty base.
    dotenv::env().clear();
    EXPECT_EQ(CreditsService(*http_, *prefs_, std::nullopt).baseUrl(), QString());
}

TEST_F(CreditsServiceTest, TheBalanceIsStoredNotifiedAndRemembered) {
    // The spy is attached before the first write, so the change from no balance to 120 is counted.
    QSignalSpy changes(&credits_->balanceNotifier(), &BalanceNotifier::valueChanged);
    wallet().startingBalance = 120;
    EXPECT_EQ(run(credits_->getBalance()), 120);
    EXPECT_EQ(credits_->balance(), 120);
    EXPECT_EQ(credits_->balanceNotifier().value(), 120);
    EXPECT_EQ(remembered(), 120);
    EXPECT_EQ(run(credits_->getBalance()), 120);
    // Two requests, one signal: the first moves the notifier from none to 120, the second finds
    // 120 already there.
    EXPECT_EQ(changes.size(), 1);  // an unchanged value tells nobody

    // A direct write touches the field alone.
    credits_->setBalance(std::nullopt);
    EXPECT_EQ(credits_->balanceNotifier().value(), 120);
    EXPECT_EQ(remembered(), 120);

    // The next start shows the remembered balance before any request.
    build();
    // The old service's field had just been cleared, so this 120 can only have come from the
    // preferences.
    EXPECT_EQ(credits_->balance(), 120);
    EXPECT_EQ(credits_->balanceNotifier().value(), 120);

    // Unlike `setBalance(std::nullopt)` above, this clears all three places: field, notifier and
    // stored key.
    credits_->reset();
    EXPECT_FALSE(credits_->balance());
    EXPECT_FALSE(credits_->balanceNotifier().value());
    EXPECT_FALSE(remembered());
}

TEST_F(CreditsServiceTest, AFailedBalanceAnswersTheLastKnownOneAndChangesNothing) {
    struct Case {
        const char* name;
        Step step;
    };
    // The cases cover an error status, two answers with a mistyped balance, a body that can't be
    // parsed and a broken connection. Text "40" must not be converted to a number.
    const Case cases[] = {
        {"500", Step::status(500)},
        {"null balance", Step::respond(Reply::json(QJsonObject{{"balance"_L1, QJsonValue::Null}}))},
        {"text balance", Step::respond(Reply::json(QJsonObject{{"balance"_L1, u"40"_s}}))},
        {"not JSON", Step::respond(Reply::text("<html>", 200, "text/html"))},
        {"dropped", Step::drop()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding and rebuilding in each round gives every case the same known balance of 40,
        // whatever the previous one did.
        prefs_->setInt(u"credits_balance"_s, 40);
        build();
        stub_.scriptAlways(u"GET"_s, path(u"/balance"_s), c.step);
        EXPECT_EQ(run(credits_->getBalance()), 40);
        EXPECT_EQ(remembered(), 40);
        EXPECT_EQ(credits_->balanceNotifier().value(), 40);
        stub_.clearScripts();
    }
    // With nothing remembered, the failed call answers 0, but the field stays empty: 0 is only the
    // returned fallback and isn't stored as a balance.
    prefs_->remove(u"credits_balance"_s);
    build();
    stub_.scriptAlways(u"GET"_s, path(u"/balance"_s), Step::status(500));
    EXPECT_EQ(run(credits_->getBalance()), 0);
    EXPECT_FALSE(credits_->balance());
}

TEST_F(CreditsServiceTest, AnOldBalanceAnswerDoesNotOverwriteANewerAppliedBalance) {
    wallet().startingBalance = 100;
    // The labelled step holds the reply back until `release`, which lets the test place a balance
    // write between the request and its answer.
    stub_.script(u"GET"_s, path(u"/balance"_s), {Step::hang(u"old"_s)});
    QCoro::Task<qint64> pending = credits_->getBalance();
    bool done = false;
    // Starts at -1, a value neither the held answer (100) nor the applied balance (70) could
    // produce.
    qint64 answered = -1;
    // The closure is kept in a named variable because the coroutine reaches its captures through
    // it after suspending; a temporary lambda would be gone by then.
    auto wait = [&]() -> QCoro::Task<void> {
        answered = co_await pending;
        done = true;
    };
    QCoro::Task<void> waiting = wait();
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"old"_s) == 1; }));
    credits_->applyBalance(70);  // a paid call's answer arrives first
    stub_.release(u"old"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    // The write count moved while the request was out, so the late 100 is dropped and the caller
    // gets the current 70 instead.
    EXPECT_EQ(answered, 70);
    EXPECT_EQ(credits_->balance(), 70);
    EXPECT_EQ(remembered(), 70);
    // A request that leaves after the write is stored as usual.
    EXPECT_EQ(run(credits_->getBalance()), 100);
    EXPECT_EQ(credits_->balance(), 100);
}

TEST_F(CreditsServiceTest, ProductsKeepTheServiceOrderAndOneMalformedPackEmptiesTheList) {
    const QList<CreditProduct> products = run(credits_->getProducts());
    ASSERT_EQ(products.size(), 5);
    // The total is the sum of the two parts: 100 base and 100 bonus give 200.
    EXPECT_EQ(products.first(), (CreditProduct{u"credits_100"_s, 100, 100, 200, true, u"0.99"_s}));
    EXPECT_EQ(products.last().productId, u"credits_5000"_s);

    // Capturing starts after the good request, so the count below belongs to the malformed list
    // alone.
    async::testing::LogCapture log;
    state().malformedProduct = true;
    EXPECT_TRUE(run(credits_->getProducts()).isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg, u"❌ Error fetching products: "_s), 1);
    // `malformedProduct` is still set, so if the transport sends the request again after this
    // single 503, the list it gets reads as empty too.
    stub_.script(u"GET"_s, path(u"/products"_s), {Step::status(503)});
    EXPECT_TRUE(run(credits_->getProducts()).isEmpty());
}

TEST_F(CreditsServiceTest, CardAvailabilityIsTrueOnlyForTheBooleanTrue) {
    EXPECT_TRUE(run(credits_->checkoutAvailable()));
    // Text "true" and the number 1 must not be taken for a yes; only the JSON boolean opens card
    // payment.
    const QJsonValue answers[] = {false, u"true"_s, 1, QJsonValue::Null};
    for (const QJsonValue& answer : answers) {
        stub_.script(u"GET"_s, path(u"/purchase/checkout"_s),
                     {Step::respond(Reply::json(QJsonObject{{"available"_L1, answer}}))});
        EXPECT_FALSE(run(credits_->checkoutAvailable()));
    }
    stub_.script(u"GET"_s, path(u"/purchase/checkout"_s), {Step::status(500)});
    EXPECT_FALSE(run(credits_->checkoutAvailable()));
}

TEST_F(CreditsServiceTest, ACheckoutStartsWithItsBodyAndItsStatusesAreRead) {
    const std::optional<CheckoutStart> start =
        run(credits_->startCheckout(u"desktop"_s, u"de"_s, u"credits_300"_s));
    ASSERT_TRUE(start);
    // A missing or unreadable body becomes an empty object, so the comparison fails with a message
    // instead of dereferencing an empty optional.
    const QJsonObject body = stub_.log().requests().back().jsonObject().value_or(QJsonObject());
    EXPECT_EQ(body,
              (QJsonObject{
                  {"product_id"_L1, u"credits_300"_s}, {"lang"_L1, u"de"_s}, {"client"_L1, u"desktop"_s}}));
    EXPECT_TRUE(start->url.startsWith(u"http://127.0.0.1"_s));

    state().checkouts[start->sessionId].insert("script"_L1,
                                               QJsonArray{u"processing"_s, u"refunded?"_s, u"paid"_s});
    EXPECT_EQ(run(credits_->checkoutStatus(start->sessionId))->status, CheckoutStatus::processing);
    EXPECT_EQ(run(credits_->checkoutStatus(start->sessionId))->status, CheckoutStatus::open);  // unknown
    const std::optional<CheckoutState> paid = run(credits_->checkoutStatus(start->sessionId));
    ASSERT_TRUE(paid && paid->result);
    EXPECT_EQ(paid->status, CheckoutStatus::paid);
    EXPECT_EQ(paid->result->creditsAdded, 330);
    EXPECT_EQ(credits_->balance(), 500 + 330);
    EXPECT_EQ(remembered(), 500 + 330);

    // A session id travels as one path component.
    run(credits_->checkoutStatus(u"a/b?c"_s));
    // Unescaped, the slash would split the id into two path segments and the question mark would
    // start a query. Only the logged path matters here, so the answer is ignored.
    EXPECT_EQ(stub_.log().requests().back().path, path(u"/purchase/checkout/a%2Fb%3Fc"_s));

    stub_.script(u"POST"_s, path(u"/purchase/checkout"_s), {Step::status(400)});
    EXPECT_FALSE(run(credits_->startCheckout(u"desktop"_s, u"en"_s, u"credits_100"_s)));
    // A session id without a payment address gives no checkout, since the caller would have no
    // page to open.
    stub_.script(u"POST"_s, path(u"/purchase/checkout"_s),
                 {Step::respond(Reply::json(QJsonObject{{"sessionId"_L1, u"x"_s}}))});
    EXPECT_FALSE(run(credits_->startCheckout(u"desktop"_s, u"en"_s, u"credits_100"_s)));
}

TEST_F(CreditsServiceTest, APaidStatusWithoutReadablePurchaseIsPaidWithAFreshBalance) {
    // The payment went through: the answer is paid without a purchase, and the balance is the one
    // the service holds now, never the stale one nor a guess from the unreadable fields.
    credits_->applyBalance(10);
    wallet().startingBalance = 15;
    const QJsonObject answers[] = {
        {{"status"_L1, u"paid"_s}},
        {{"status"_L1, u"paid"_s},
         {"creditsAdded"_L1, 5},
         {"bonusCredits"_L1, 0},
         {"transactionId"_L1, u"t"_s},
         {"firstPurchase"_L1, false}},  // no newBalance
        {{"status"_L1, u"paid"_s},
         {"creditsAdded"_L1, u"5"_s},
         {"bonusCredits"_L1, 0},
         {"newBalance"_L1, 99},
         {"transactionId"_L1, u"t"_s},
         {"firstPurchase"_L1, false}},  // a count as text
    };
    for (const QJsonObject& answer : answers) {
        SCOPED_TRACE(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
        // Each round ends at 15, so the stale 10 is put back; otherwise a missing refetch would go
        // unnoticed from the second case on.
        credits_->applyBalance(10);
        stub_.script(u"GET"_s, path(u"/purchase/checkout/<id>"_s), {Step::respond(Reply::json(answer))});
        const std::optional<CheckoutState> state = run(credits_->checkoutStatus(u"cs"_s));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->status, CheckoutStatus::paid);
        EXPECT_FALSE(state->result);
        // 15 rules out both the stale 10 and the 99 carried by the third answer, whose purchase is
        // rejected as a whole.
        EXPECT_EQ(credits_->balance(), 15);
        EXPECT_EQ(credits_->balanceNotifier().value(), 15);
        // The last request being the balance one shows that `checkoutStatus` itself fetched it
        // before answering.
        EXPECT_EQ(stub_.log().requests().back().path, path(u"/balance"_s));
    }
    credits_->applyBalance(10);
    stub_.script(u"GET"_s, path(u"/purchase/checkout/<id>"_s), {Step::respond(Reply::text("oops"))});
    EXPECT_FALSE(run(credits_->checkoutStatus(u"cs"_s))) << "an answer that is not one stays absent";
    // Still 10, not 15: an unreadable status answer doesn't lead to a balance request.
    EXPECT_EQ(credits_->balance(), 10);
}

TEST_F(CreditsServiceTest, HistoryPagesFollowTheTokenAndAFailureIsMarked) {
    // 45 records with a page size of 30 make one full page, t0 to t29, and a rest of 15 that
    // starts at t30.
    for (int i = 0; i < 45; ++i) {
        state().transactions.append(QJsonObject{{"transaction_id"_L1, u"t%1"_s.arg(i)},
                                                {"amount"_L1, -1},
                                                {"transaction_type"_L1, u"ai_action"_s},
                                                {"description"_L1, u"Reply"_s},
                                                {"balance_after"_L1, 100 - i},
                                                {"created_at"_L1, 1700000000 - i}});
    }
    const TransactionHistoryResult first = run(credits_->getTransactions());
    EXPECT_EQ(stub_.log().requests().back().query.toString(), u"limit=30"_s);
    ASSERT_EQ(first.transactions.size(), 30);
    ASSERT_TRUE(first.nextToken);
    // Both characters need escaping in a query, where a bare plus can be read as a space. The
    // second page starting at t30 proves the token came back intact.
    EXPECT_TRUE(first.nextToken->contains(u'+') && first.nextToken->contains(u'/'));
    EXPECT_FALSE(first.failed);
    const TransactionHistoryResult second = run(credits_->getTransactions(first.nextToken));
    ASSERT_EQ(second.transactions.size(), 15);
    EXPECT_EQ(second.transactions.first().transactionId, u"t30"_s);
    EXPECT_FALSE(second.nextToken);

    stub_.script(u"GET"_s, path(u"/transactions"_s), {Step::status(500)});
    const TransactionHistoryResult failed = run(credits_->getTransactions());
    // The flag is what separates this answer from an account that really has no history; the list
    // and the token look the same in both.
    EXPECT_TRUE(failed.failed);
    EXPECT_TRUE(failed.transactions.isEmpty());
    EXPECT_FALSE(failed.nextToken);
}

TEST_F(CreditsServiceTest, TransactionRecordsAreReadStrictly) {
    // `balance_known` is false here because an absent key reads as true; only false shows that the
    // key was read.
    const QJsonObject full{{"transaction_id"_L1, u"t1"_s},      {"amount"_L1, -25},
                           {"transaction_type"_L1, u"seats"_s}, {"action_type"_L1, u"buy"_s},
                           {"description"_L1, u"Seats"_s},      {"balance_after"_L1, 75},
                           {"balance_known"_L1, false},         {"created_at"_L1, 1700000000}};
    const std::optional<CreditTransactionRecord> record = CreditTransactionRecord::fromJson(full);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->actionType, u"buy"_s);
    EXPECT_FALSE(record->balanceKnown);

    QJsonObject lean = full;
    lean.remove("action_type"_L1);
    lean.remove("balance_known"_L1);
    const std::optional<CreditTransactionRecord> leanRecord = CreditTransactionRecord::fromJson(lean);
    ASSERT_TRUE(leanRecord);
    EXPECT_FALSE(leanRecord->actionType);
    EXPECT_TRUE(leanRecord->balanceKnown);

    QJsonObject noId = full;
    noId.remove("transaction_id"_L1);
    EXPECT_FALSE(CreditTransactionRecord::fromJson(noId));
    // One good record and one without its id: the page isn't shortened to the good one but fails
    // as a whole, with a single log line.
    state().transactions = QJsonArray{full, noId};
    async::testing::LogCapture log;
    const TransactionHistoryResult page = run(credits_->getTransactions());
    EXPECT_TRUE(page.transactions.isEmpty());
    EXPECT_TRUE(page.failed);
    EXPECT_EQ(log.count(QtWarningMsg, u"❌ Error fetching transactions: "_s), 1);
}

TEST_F(CreditsServiceTest, VerificationStatusesGiveTheirVerdicts) {
    struct Case {
        int status;
        VerifyOutcome outcome;
    };
    const Case cases[] = {{400, VerifyOutcome::rejected},         {404, VerifyOutcome::rejected},
                          {422, VerifyOutcome::rejected},         {409, VerifyOutcome::alreadyProcessed},
                          {401, VerifyOutcome::transientFailure}, {500, VerifyOutcome::transientFailure},
                          {503, VerifyOutcome::transientFailure}};
    // A known balance of 10 lets each round show that no verdict except success touches it, 409
    // included.
    credits_->applyBalance(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        stub_.scriptAlways(u"POST"_s, path(u"/purchase/verify"_s), Step::status(c.status));
        const PurchaseVerification verdict =
            run(credits_->verifyPurchaseDetailed(u"android"_s, u"credits_100"_s, u"receipt"_s));
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_FALSE(verdict.result);
        EXPECT_EQ(credits_->balance(), 10);
        stub_.clearScripts();
    }
    const PurchaseVerification ok =
        run(credits_->verifyPurchaseDetailed(u"android"_s, u"credits_300"_s, u"receipt-1"_s));
    EXPECT_EQ(stub_.log().requests().back().jsonObject(), (QJsonObject{{"platform"_L1, u"android"_s},
                                                                       {"receipt"_L1, u"receipt-1"_s},
                                                                       {"product_id"_L1, u"credits_300"_s}}));
    ASSERT_EQ(ok.outcome, VerifyOutcome::success);
    // The new balance is the service's own figure, 500 + 330, not the local 10 plus the pack.
    EXPECT_EQ(ok.result->newBalance, 500 + 330);
    EXPECT_EQ(credits_->balanceNotifier().value(), 500 + 330);
    EXPECT_EQ(remembered(), 500 + 330);
    // Only one of the five required keys is present, so the purchase can't be read, and the
    // verdict is a transient failure rather than a success without a result.
    stub_.script(u"POST"_s, path(u"/purchase/verify"_s),
                 {Step::respond(Reply::json(QJsonObject{{"newBalance"_L1, 1}}))});
    EXPECT_EQ(run(credits_->verifyPurchaseDetailed(u"android"_s, u"credits_300"_s, u"r2"_s)).outcome,
              VerifyOutcome::transientFailure);
}

TEST(CreditEstimate, FollowsTheTokenRule) {
    struct Case {
        AiActionType type;
        qint64 chars;
        CreditEstimate estimate;
    };
    // The input tokens are the characters divided by 4, rounded up. 3 characters give 1 token and
    // 1.0005, so 2 credits; 8000 give 2000 tokens and exactly 2; 8004 give 2001 tokens and 2.0005,
    // so 3. Pictures cost 10 whatever the length, with both token counts at 0.
    const Case cases[] = {
        {AiActionType::summarization, 0, {1, 0, 500}},
        {AiActionType::aiChatResponse, 3, {2, 1, 500}},
        {AiActionType::aiChatResponse, 4000, {2, 1000, 500}},
        {AiActionType::aiChatResponse, 8000, {2, 2000, 500}},
        {AiActionType::aiChatResponse, 8004, {3, 2001, 500}},
        {AiActionType::imageGeneration, 5000, {10, 0, 0}},
        {AiActionType::imageGeneration, 0, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        EXPECT_EQ(estimateCredits(c.type, c.chars), c.estimate);
    }
}

TEST(CreditWireNames, AreTheEventNames) {
    EXPECT_EQ(creditSourceWireName(CreditSource::purchase), u"purchase"_s);
    EXPECT_EQ(creditSourceWireName(CreditSource::rewardedAd), u"rewarded_ad"_s);
    // The loop checks only the rows listed here, so a new `CreditItem` needs its own row to be
    // covered.
    const std::pair<CreditItem, const char*> items[] = {
        {CreditItem::aiDraft, "ai_draft"},
        {CreditItem::appTheme, "app_theme"},
        {CreditItem::boost, "boost"},
        {CreditItem::characterSlot, "character_slot"},
        {CreditItem::chatSlot, "chat_slot"},
        {CreditItem::cosmetic, "cosmetic"},
        {CreditItem::cosmeticPack, "cosmetic_pack"},
        {CreditItem::diceSet, "dice_set"},
        {CreditItem::diceTheme, "dice_theme"},
        {CreditItem::emojiSlot, "emoji_slot"},
        {CreditItem::imageSlot, "image_slot"},
        {CreditItem::seats, "seats"},
        {CreditItem::session, "session"},
        {CreditItem::translations, "translations"},
    };
    for (const auto& [item, name] : items) {
        EXPECT_EQ(creditItemWireName(item), QLatin1String(name));
    }
}

}  // namespace
}  // namespace zt
