// Store purchases: the desktop build (no store, "store_unavailable"), and the verification road with a
// fake store against the stand-in: the back-off schedule of unreachable verifications and the
// credited-later call, asking again on return online, 409 as success without a result, purchases
// keyed by their receipt, two deliveries of one purchase, and the account id rule.

#include "core/services/iap_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/analytics/analytics.h"
#include "core/services/connectivity_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/credits_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Records what the service asks of the store and answers from public fields that a test can
// change. It emits no purchase updates by itself; a test plays that part through deliver().
class FakeStore final : public PurchaseStore {
public:
    QCoro::Task<bool> isAvailable() override {
        ++contacts;
        co_return available;
    }
    QCoro::Task<StoreProductsAnswer> queryProducts(QStringList ids) override {
        ++contacts;
        StoreProductsAnswer answer;
        for (const QString& id : ids) {
            // Only two of the requested packs exist here, so a test can tell a loaded product from
            // one the store does not have, such as credits_5000.
            if (id == "credits_100"_L1 || id == "credits_300"_L1) {
                answer.found.append(StoreProduct{id, u"€1.09"_s, 1.09, u"EUR"_s});
            } else {
                answer.notFound.append(id);
            }
        }
        co_return answer;
    }
    QCoro::Task<bool> buyConsumable(QString productId, std::optional<QString> accountId,
                                    bool autoConsume) override {
        ++contacts;
        bought.append(productId);
        accounts.append(accountId);
        lastAutoConsume = autoConsume;
        co_return startsPurchase;
    }
    QCoro::Task<void> completePurchase(StorePurchase purchase) override {
        completed.append(IapService::purchaseKey(purchase));
        co_return;
    }
    // Consumption and completion write the same key to one list, so `completed` shows that a
    // purchase was finished but not by which of the two ways.
    QCoro::Task<QString> consumePurchase(StorePurchase purchase) override {
        completed.append(IapService::purchaseKey(purchase));
        co_return u"ok"_s;
    }

    bool available = true;
    bool startsPurchase = true;
    // Counts availability, product and buy calls; finished purchases are seen in `completed`
    // instead.
    int contacts = 0;
    QStringList bought;
    QList<std::optional<QString>> accounts;
    bool lastAutoConsume = false;
    QStringList completed;
};

// Uses credits_300, which the fake store does offer. pendingCompletePurchase is set because these
// tests leave consumeExplicitly off, and finish then completes a purchase only when this flag asks
// for it.
StorePurchase delivered(const QString& receipt, std::optional<QString> id = u"GPA.1"_s,
                        StorePurchaseState state = StorePurchaseState::purchased) {
    StorePurchase p;
    p.productId = u"credits_300"_s;
    p.purchaseId = std::move(id);
    p.verificationData = receipt;
    p.state = state;
    p.pendingCompletePurchase = true;
    return p;
}

class IapServiceTest : public ::testing::Test {
protected:
    // The HTTP, credits and connectivity services are the real ones, talking to a local stub; the
    // token source, reachability, clock and store are fakes. iap_ is left to each test, since one
    // of them needs the desktop constructor.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        credits_ =
            std::make_unique<CreditsService>(*http_, *prefs_, stub_.url(fake::base::credits).toString());
        auto source = std::make_unique<testing::FakeReachabilitySource>();
        // Taken before ownership moves to the connectivity service, so that a test can still
        // switch the network state. It is valid only while connectivity_ lives.
        reach_ = source.get();
        connectivity_ = std::make_unique<ConnectivityService>(std::move(source));
        testing::await(connectivity_->initialize());
        // Keeps purchase events and the earned-credits event as name, space, reason. An event
        // without a reason therefore ends in a bare space, as in "purchase_cancelled ".
        Analytics::setSink([this](const QString& event, const QJsonObject& p) {
            if (event.startsWith("purchase"_L1) || event == "earn_virtual_currency"_L1) {
                events_.append(event + u' ' + p.value("reason"_L1).toString());
            }
        });
    }
    void TearDown() override {
        // The service goes first, while the credits and connectivity services it refers to still
        // exist. The sink captures this fixture, so it is cleared before the fixture is destroyed.
        iap_.reset();
        Analytics::setSink({});
    }

    void build(bool storeEnabled = true) {
        IapService::Options options;
        options.storeEnabled = storeEnabled;
        options.clock = &clock_;
        // store_ is set only when the service really builds its store, so a null store_ proves
        // that the factory never ran.
        options.store = [this] {
            auto store = std::make_unique<FakeStore>();
            store_ = store.get();
            return store;
        };
        iap_ = std::make_unique<IapService>(*connectivity_, *credits_, options);
        // The callback and the signal are hooked up before initialize, so no status change is
        // missed.
        iap_->onCreditedLater = [this] { ++creditedLater_; };
        QObject::connect(iap_.get(), &IapService::statusChanged,
                         [this](PurchaseStatus s) { statuses_.append(s); });
        testing::await(iap_->initialize());
        testing::await(iap_->ready().task());
    }
    // The slot runs directly inside this call, but the verification needs the event loop, so tests
    // spin until they see the effect.
    void deliver(const StorePurchase& purchase) { Q_EMIT store_->purchasesUpdated({purchase}); }
    QString verifyPath() { return fake::base::credits + u"/purchase/verify"_s; }
    // Counted from the stub's request log, so it covers each request that arrived, whatever the
    // answer was.
    int verifications() {
        int n = 0;
        for (const fake::Request& r : stub_.log().requests()) {
            n += r.path == verifyPath() ? 1 : 0;
        }
        return n;
    }
    // `count` verifications were answered transiently and the next one is scheduled.
    bool waitsAfter(int count) {
        // The count alone would not do: a request is logged before its answer has been handled, so
        // the test could move the clock while no timer is armed yet.
        return testing::spinUntil([&] { return verifications() == count && clock_.armedTimerCount() == 1; });
    }

    // Members are destroyed in reverse order, so a service goes before the ones it refers to:
    // credits_ before http_ and prefs_, and http_ before tokens_.
    fake::FakeService stub_;
    QTemporaryDir dir_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    testing::FakeReachabilitySource* reach_ = nullptr;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<IapService> iap_;
    FakeStore* store_ = nullptr;
    int creditedLater_ = 0;
    QList<PurchaseStatus> statuses_;
    QStringList events_;
};

TEST_F(IapServiceTest, TheDesktopBuildNeverContactsAStoreAndRefusesToBuy) {
    iap_ = std::make_unique<IapService>(*connectivity_, *credits_);
    EXPECT_FALSE(iap_->storeEnabled());
    EXPECT_FALSE(iap_->consumeExplicitly());
    testing::await(iap_->initialize());
    // With the switch off, ready is complete as soon as initialize returns, without any event from
    // a store.
    EXPECT_TRUE(iap_->ready().isReady());
    EXPECT_FALSE(iap_->isAvailable());
    EXPECT_FALSE(iap_->getStoreProduct(u"credits_100"_s));

    // Starts after initialize, so the one counted warning comes from the refused purchase.
    async::testing::LogCapture log;
    EXPECT_FALSE(testing::await(iap_->buyProduct(u"credits_100"_s, u"user"_s)));
    EXPECT_EQ(log.count(QtWarningMsg, u"In-app purchases are not available"_s), 1);
    EXPECT_EQ(iap_->status(), PurchaseStatus::error);
    EXPECT_EQ(iap_->lastProblem(), PurchaseProblem::store);
    // This is the complete event list: the refusal comes before a purchase is reported as started.
    EXPECT_EQ(events_, QStringList{u"purchase_failed store_unavailable"_s});

    // The store switch off in a build with a store: still nothing contacted.
    build(false);
    EXPECT_EQ(store_, nullptr);
}

TEST_F(IapServiceTest, BuyingAsksTheStoreWithTheAccountIdOnlyForAUuid) {
    build();
    EXPECT_TRUE(iap_->isAvailable());
    EXPECT_EQ(iap_->getStoreProduct(u"credits_300"_s)->currencyCode, u"EUR"_s);
    const QString uuid = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    EXPECT_TRUE(testing::await(iap_->buyProduct(u"credits_300"_s, uuid)));
    // Not a UUID, yet the purchase starts; only the account id is left out.
    EXPECT_TRUE(testing::await(iap_->buyProduct(u"credits_300"_s, u"us-east-1:abc"_s)));
    EXPECT_EQ(store_->accounts, (QList<std::optional<QString>>{uuid, std::nullopt}));
    // True because consumeExplicitly keeps its default of false, which leaves consumption to the
    // store.
    EXPECT_TRUE(store_->lastAutoConsume);
    EXPECT_EQ(iap_->status(), PurchaseStatus::purchasing);

    // Refused by the service itself, as the pack is not among the loaded products. The next
    // attempt does reach the store, which declines to start it, so the two failures carry
    // different reasons.
    EXPECT_FALSE(testing::await(iap_->buyProduct(u"credits_5000"_s, uuid)));  // not in the store
    store_->startsPurchase = false;
    EXPECT_FALSE(testing::await(iap_->buyProduct(u"credits_100"_s, uuid)));
    EXPECT_EQ(events_.filter(u"purchase_failed"_s),
              (QStringList{u"purchase_failed product_not_loaded"_s, u"purchase_failed not_started"_s}));

    // Upper case is accepted; missing hyphens, a trailing space and an empty text are not.
    const struct {
        const char* id;
        bool accepted;
    } ids[] = {{"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
               {"0f8fad5bd9cb469fa16570867728950e", false},
               {"0f8fad5b-d9cb-469f-a165-70867728950e ", false},
               {"", false}};
    for (const auto& c : ids) {
        EXPECT_EQ(IapService::storeAccountId(QString::fromLatin1(c.id)).has_value(), c.accepted) << c.id;
    }
}

TEST_F(IapServiceTest, UnreachableVerificationsWaitOnTheScheduleThenCreditLater) {
    build();
    // The first three verifications fail, and the fourth gets the stub's normal answer, which
    // credits the purchase.
    stub_.script(u"POST"_s, verifyPath(), {Step::status(500), Step::status(500), Step::status(500)});
    deliver(delivered(u"receipt-1"_s));
    ASSERT_TRUE(waitsAfter(1));
    EXPECT_EQ(iap_->status(), PurchaseStatus::adding);
    EXPECT_EQ(iap_->waitingCount(), 1);
    EXPECT_TRUE(store_->completed.isEmpty());  // not finished with the store

    // Each pair holds the wait and the total number of verifications after it. The clock first
    // stops 1 ms short: at 1999 ms there is still one request, and at 2000 ms the second goes out.
    for (const auto& [waitMs, count] : {std::pair{2000, 2}, std::pair{5000, 3}, std::pair{10000, 4}}) {
        clock_.advance(waitMs - 1);
        // Gives a request sent too early the chance to show up in the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(verifications(), count - 1) << waitMs;
        EXPECT_EQ(iap_->status(), PurchaseStatus::adding);
        clock_.advance(1);
        // The fourth verification succeeds and leaves no timer armed, so waitsAfter would time out
        // there.
        if (count < 4) {
            ASSERT_TRUE(waitsAfter(count)) << waitMs;
        }
    }
    ASSERT_TRUE(testing::spinUntil([&] { return iap_->status() == PurchaseStatus::success; }));
    // Called although the purchase was delivered only once, because it had been in the waiting
    // list before its credit.
    EXPECT_EQ(creditedLater_, 1);
    EXPECT_EQ(iap_->lastResult()->creditsAdded, 330);
    EXPECT_EQ(credits_->balance(), 500 + 330);
    EXPECT_EQ(store_->completed, QStringList{u"GPA.1"_s});
    // Three verifications failed, but only the first one parks the purchase and reports it.
    EXPECT_EQ(events_.count(u"purchase_failed verify_unreachable"_s), 1);
    EXPECT_EQ(clock_.armedTimerCount(), 0);

    // The next waiting purchase starts the schedule again at 2 s.
    stub_.script(u"POST"_s, verifyPath(), {Step::status(503), Step::status(503), Step::status(503)});
    deliver(delivered(u"receipt-2"_s, u"GPA.2"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return iap_->status() == PurchaseStatus::adding; }));
    // Enough only because the count went back to zero when the first purchase settled. After three
    // failed verifications, a schedule that simply went on would wait 15 s here.
    clock_.advance(2000);
    ASSERT_TRUE(testing::spinUntil([&] { return iap_->status() == PurchaseStatus::success; }));
    EXPECT_EQ(creditedLater_, 2);
}

TEST_F(IapServiceTest, ComingBackOnlineAsksAtOnce) {
    build();
    stub_.script(u"POST"_s, verifyPath(), {Step::status(500)});
    deliver(delivered(u"receipt-1"_s));
    ASSERT_TRUE(waitsAfter(1));
    // The fake clock is never moved in this test, so the second verification can come only from
    // the online signal, not from the timer.
    reach_->set({ConnectionKind::none});
    reach_->set({ConnectionKind::wifi});
    ASSERT_TRUE(testing::spinUntil([&] { return iap_->status() == PurchaseStatus::success; }));
    EXPECT_EQ(verifications(), 2);
    EXPECT_EQ(creditedLater_, 1);
    EXPECT_EQ(clock_.armedTimerCount(), 0);  // the pending retry went with the last waiting purchase
}

TEST_F(IapServiceTest, AlreadyProcessedIsSuccessWithoutAResultAndRefetchesTheBalance) {
    build();
    // The receipt is marked as verified beforehand, so the first verification already gets the
    // alreadyProcessed verdict. The balance of 900 can then reach the client only through a fetch.
    stub_.state<fake::CreditsState>().verifiedReceipts.append(u"receipt-1"_s);
    stub_.state<fake::CosmeticsState>().startingBalance = 900;
    deliver(delivered(u"receipt-1"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return iap_->status() == PurchaseStatus::success; }));
    EXPECT_FALSE(iap_->lastResult());
    EXPECT_EQ(creditedLater_, 0);  // it never waited
    // Needs its own wait, because the balance fetch is detached and the success status does not
    // wait for it.
    ASSERT_TRUE(testing::spinUntil([&] { return credits_->balance() == 900; }));
    EXPECT_EQ(store_->completed, QStringList{u"GPA.1"_s});

    // A refusal ends with notConfirmed and finishes the purchase too.
    stub_.script(u"POST"_s, verifyPath(), {Step::status(422)});
    deliver(delivered(u"receipt-9"_s, u"GPA.9"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return iap_->status() == PurchaseStatus::error; }));
    EXPECT_EQ(iap_->lastProblem(), PurchaseProblem::notConfirmed);
    EXPECT_TRUE(events_.contains(u"purchase_failed not_verified"_s));
    // Checked without a wait, since settle finishes the purchase with the store before it sets the
    // error status.
    EXPECT_EQ(store_->completed.size(), 2);
}

TEST_F(IapServiceTest, APurchaseWithoutAnIdIsKeyedByItsReceiptAndNeverAskedTwiceAtOnce) {
    build();
    StorePurchase purchase = delivered(u"receipt-x"_s, std::nullopt);
    EXPECT_EQ(IapService::purchaseKey(purchase), u"receipt-x"_s);
    // The answer is held back, which keeps the key in the set of running verifications while the
    // second delivery comes in.
    stub_.script(u"POST"_s, verifyPath(), {Step::hang(u"verify"_s)});
    deliver(purchase);
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"verify"_s) == 1; }));
    deliver(purchase);  // the store hands it over again while it is being asked about
    // Lets a second request go out, if there were one, before the first is released; without this
    // the count below would prove less.
    QCoreApplication::processEvents();
    stub_.release(u"verify"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return iap_->status() == PurchaseStatus::success; }));
    EXPECT_EQ(verifications(), 1);
    // One entry for two deliveries: the dropped one does not finish the purchase a second time
    // either.
    EXPECT_EQ(store_->completed, QStringList{u"receipt-x"_s});
}

TEST_F(IapServiceTest, CancelledAndFailedStorePurchasesAreCompletedAndReported) {
    build();
    deliver(delivered(u"r"_s, u"GPA.c"_s, StorePurchaseState::cancelled));
    // Completion is the last step for these states, after the status and the event, so the checks
    // that follow need no further wait.
    ASSERT_TRUE(testing::spinUntil([&] { return store_->completed.size() == 1; }));
    EXPECT_EQ(iap_->status(), PurchaseStatus::idle);
    deliver(delivered(u"r"_s, u"GPA.f"_s, StorePurchaseState::failed));
    ASSERT_TRUE(testing::spinUntil([&] { return store_->completed.size() == 2; }));
    EXPECT_EQ(iap_->status(), PurchaseStatus::error);
    EXPECT_EQ(iap_->lastProblem(), PurchaseProblem::store);
    // The cancellation carries no reason, hence the trailing space.
    EXPECT_EQ(events_, (QStringList{u"purchase_cancelled "_s, u"purchase_failed store"_s}));
    // Only purchased and restored states lead to a verification; these two are closed with the
    // store alone.
    EXPECT_EQ(verifications(), 0);
}

}  // namespace
}  // namespace zt
