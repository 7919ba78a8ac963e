/*
 * Drives a store purchase from the buy request to its credit. Start-up connects to the store's
 * signals and then loads the products, and buying is refused for a product that was not loaded.
 * Delivered purchases pass from onPurchaseUpdate to ask, which has the credits service verify
 * them, and on to settle, which either parks the purchase in waiting_ and arms a timer or finishes
 * it with the store. The timer and the online signal both lead back through ask, where the asking_
 * set drops a purchase that is already being verified. Several coroutines hold a QPointer to the
 * service and check it after a suspension, since the object may be destroyed meanwhile.
 */
#include "core/services/iap_service.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

#include "core/analytics/analytics.h"
#include "core/services/connectivity_service.h"
#include "core/services/credits_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

Q_LOGGING_CATEGORY(lcIap, "zt.credits.store")

namespace zt {

using namespace Qt::Literals::StringLiterals;

PurchaseStore::~PurchaseStore() = default;

QCoro::Task<bool> NullPurchaseStore::isAvailable() {
    co_return false;
}

// Each requested id comes back as not found with no error set, so loadProducts ends normally with
// an empty list.
QCoro::Task<StoreProductsAnswer> NullPurchaseStore::queryProducts(QStringList ids) {
    StoreProductsAnswer answer;
    answer.notFound = ids;
    co_return answer;
}

QCoro::Task<bool> NullPurchaseStore::buyConsumable(QString, std::optional<QString>, bool) {
    co_return false;
}

QCoro::Task<void> NullPurchaseStore::completePurchase(StorePurchase) {
    co_return;
}

// In finish, an answer other than "ok" is logged and nothing more.
QCoro::Task<QString> NullPurchaseStore::consumePurchase(StorePurchase) {
    co_return u"unavailable"_s;
}

// Built on the first call and shared by reference afterwards. loadProducts asks the store for
// exactly these ids, so a pack missing here is never queried.
const QStringList& IapService::productIds() {
    static const QStringList ids{u"credits_100"_s, u"credits_300"_s, u"credits_500"_s, u"credits_1000"_s,
                                 u"credits_5000"_s};
    return ids;
}

const QList<int>& IapService::retrySchedule() {
    static const QList<int> seconds{2, 5, 10, 15, 30, 60, 120, 300, 600};
    return seconds;
}

IapService::IapService(ConnectivityService& connectivity, CreditsService& credits)
    : IapService(connectivity, credits, Options{}) {}

// clock_ reads options_, not the moved-from parameter, which works only because options_ is
// declared before clock_ in the class. A clock passed in must outlive the service, as only a
// reference is kept.
IapService::IapService(ConnectivityService& connectivity, CreditsService& credits, Options options)
    : connectivity_(connectivity),
      credits_(credits),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : async::defaultClock()) {}

// The body runs before the members are destroyed, so iap_ still exists while its connections are
// cut, and no signal can call into a half-destroyed service.
IapService::~IapService() {
    for (const QMetaObject::Connection& connection : subscriptions_) {
        QObject::disconnect(connection);
    }
}

// Hex digits of either case pass, and the UUID version digit is not checked. An id of another
// form, such as "us-east-1:abc", gives nullopt, and buyProduct still goes ahead without an account
// id.
std::optional<QString> IapService::storeAccountId(const QString& userId) {
    static const QRegularExpression uuid(
        u"^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"_s);
    if (uuid.match(userId).hasMatch()) {
        return userId;
    }
    return std::nullopt;
}

// An empty id counts as missing. Otherwise purchases with empty ids would share one key, and ask
// would drop the second as already in flight.
QString IapService::purchaseKey(const StorePurchase& purchase) {
    if (purchase.purchaseId && !purchase.purchaseId->isEmpty()) {
        return *purchase.purchaseId;
    }
    return purchase.verificationData;
}

// The factory runs on first use. A missing factory and one that returns null both end in a
// NullPurchaseStore, so the reference is valid and names the same object for as long as the
// service lives.
PurchaseStore& IapService::store() {
    if (!iap_) {
        iap_ = options_.store ? options_.store() : nullptr;
        if (!iap_) {
            iap_ = std::make_unique<NullPurchaseStore>();
        }
    }
    return *iap_;
}

void IapService::setStatus(PurchaseStatus status) {
    if (status_ != status) {
        // Stored before the signal goes out, so a slot that calls status() reads the new value.
        // Setting the same status again emits nothing.
        status_ = status;
        Q_EMIT statusChanged(status_);
    }
}

void IapService::failed(PurchaseProblem problem, const QString& text) {
    // Set before the status, so a statusChanged listener finds the reason that belongs to the
    // error. A second failure in a row updates the reason without a new signal.
    lastProblem_ = problem;
    qCWarning(lcIap).noquote() << u"⚠️ Purchase stopped: "_s + text;
    setStatus(PurchaseStatus::error);
}

// Gives nullopt until loadProducts has stored an answer. The result is a copy, so it stays valid
// if the list is replaced later.
std::optional<StoreProduct> IapService::getStoreProduct(const QString& productId) const {
    for (const StoreProduct& product : products_) {
        if (product.id == productId) {
            return product;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> IapService::initialize() {
    if (initialized_) {
        co_return;
    }
    // Set before the first suspension, so a second call made while the store is still answering
    // returns at once. Such a caller has to await ready() to know that start-up has ended.
    initialized_ = true;
    if (!options_.storeEnabled) {
        // ready_ completes on the early exits as well, because whoever awaits ready() would
        // otherwise wait forever.
        ready_.complete();
        co_return;
    }
    QPointer<IapService> alive(this);
    try {
        PurchaseStore& iap = store();
        const bool available = co_await iap.isAvailable();
        if (!alive) {
            co_return;
        }
        available_ = available;
        if (!available_) {
            qCWarning(lcIap).noquote() << u"⚠️ IAP not available on this device"_s;
            ready_.complete();
            co_return;
        }
        // Connected before the products are queried, so a purchase handed over during the query is
        // not lost. A slot cannot await, so each delivery runs as its own detached coroutine;
        // deliveries may overlap, which is why ask guards by key.
        subscriptions_.append(
            QObject::connect(&iap, &PurchaseStore::purchasesUpdated, this, [this](QList<StorePurchase> list) {
                async::detach(onPurchaseUpdate(std::move(list)), u"StorePurchase"_s);
            }));
        subscriptions_.append(QObject::connect(
            &iap, &PurchaseStore::streamError, this,
            [](const QString& error) { qCWarning(lcIap).noquote() << u"❌ IAP stream error: "_s + error; }));
        // The end of the stream cuts only the deliveries. The online retry stays connected, so
        // purchases that already wait are still asked about.
        subscriptions_.append(QObject::connect(&iap, &PurchaseStore::streamDone, this, [this, &iap] {
            QObject::disconnect(&iap, &PurchaseStore::purchasesUpdated, this, nullptr);
        }));
        subscriptions_.append(
            QObject::connect(&connectivity_, &ConnectivityService::onlineStream, this, [this](bool online) {
                // Going offline needs no action, since a verification that cannot get through
                // parks its purchase by itself. With nothing waiting, retryWaiting loops over an
                // empty list.
                if (online) {
                    async::detach(retryWaiting(), u"StoreRetry"_s);
                }
            }));
        co_await loadProducts();
    } catch (const std::exception& e) {
        // When the product query throws, available_ is already true and products_ is empty, so
        // buyProduct then refuses with "product_not_loaded".
        qCWarning(lcIap).noquote() << u"❌ IAP initialization failed: "_s + QString::fromUtf8(e.what());
    }
    if (alive) {
        ready_.complete();
    }
}

QCoro::Task<void> IapService::loadProducts() {
    const StoreProductsAnswer answer = co_await store().queryProducts(productIds());
    if (answer.error) {
        qCWarning(lcIap).noquote() << u"❌ Error loading IAP products: "_s + *answer.error;
    }
    // Missing ids and a store error are logged only. Whatever was found still becomes the product
    // list, so a partial answer leaves those packs on sale.
    if (!answer.notFound.isEmpty()) {
        qCWarning(lcIap).noquote() << u"⚠️ Products not found in store: "_s +
                                          answer.notFound.join(u", "_s);
    }
    products_ = answer.found;
    qCInfo(lcIap).noquote() << u"✅ Loaded "_s + QString::number(products_.size()) +
                                   u" IAP products from store"_s;
}

QCoro::Task<bool> IapService::buyProduct(QString productId, QString userId) {
    // Both refusals come before the status turns to purchasing and before purchaseStarted is
    // reported, so a started event always belongs to a call made to the store.
    if (!available_) {
        failed(PurchaseProblem::store, u"In-app purchases are not available"_s);
        Analytics::purchaseFailed(productId, u"store_unavailable"_s);
        co_return false;
    }
    if (!getStoreProduct(productId)) {
        failed(PurchaseProblem::store, u"Product not found in store: "_s + productId);
        Analytics::purchaseFailed(productId, u"product_not_loaded"_s);
        co_return false;
    }
    setStatus(PurchaseStatus::purchasing);
    Analytics::purchaseStarted(productId);
    QPointer<IapService> alive(this);
    QString error;
    bool threw = false;
    try {
        // The last argument is the inverse of consumeExplicitly: either the store is told to
        // consume the purchase itself, or finish does it after the verdict.
        const bool started =
            co_await store().buyConsumable(productId, storeAccountId(userId), !options_.consumeExplicitly);
        if (!alive) {
            co_return started;
        }
        if (!started) {
            failed(PurchaseProblem::store, u"Failed to initiate purchase"_s);
            Analytics::purchaseFailed(productId, u"not_started"_s);
        }
        co_return started;
    } catch (const std::exception& e) {
        // The handler only records the error. The members are touched after the check below,
        // because the exception may arrive when the service is already gone.
        threw = true;
        error = QString::fromUtf8(e.what());
    }
    if (threw && alive) {
        failed(PurchaseProblem::store, u"Purchase error: "_s + error);
        Analytics::purchaseFailed(productId, u"not_started"_s);
    }
    co_return false;
}

// Purchases of one delivery are handled in order, each awaited before the next. The service is
// checked at the top of each turn because the turn before may have suspended.
QCoro::Task<void> IapService::onPurchaseUpdate(QList<StorePurchase> purchases) {
    QPointer<IapService> alive(this);
    for (const StorePurchase& purchase : purchases) {
        if (!alive) {
            co_return;
        }
        switch (purchase.state) {
            case StorePurchaseState::pending:
                setStatus(PurchaseStatus::purchasing);
                break;
            case StorePurchaseState::purchased:
            case StorePurchaseState::restored:
                // A restored purchase is verified just like a new one; the two differ only in
                // settle, when the verdict is alreadyProcessed.
                setStatus(PurchaseStatus::verifying);
                co_await ask(purchase);
                break;
            case StorePurchaseState::failed:
                lastProblem_ = PurchaseProblem::store;
                qCWarning(lcIap).noquote()
                    << u"⚠️ Purchase stopped: "_s + purchase.errorMessage.value_or(u"Purchase failed"_s);
                setStatus(PurchaseStatus::error);
                Analytics::purchaseFailed(purchase.productId, u"store"_s);
                // Status and event are out before this suspension, and the loop checks alive
                // before it touches the service again.
                if (purchase.pendingCompletePurchase) {
                    co_await store().completePurchase(purchase);
                }
                break;
            case StorePurchaseState::cancelled:
                // A cancellation is no error: the status returns to idle and lastProblem_ stays as
                // it was.
                setStatus(PurchaseStatus::idle);
                Analytics::purchaseCancelled(purchase.productId);
                if (purchase.pendingCompletePurchase) {
                    co_await store().completePurchase(purchase);
                }
                break;
        }
    }
}

QCoro::Task<void> IapService::ask(StorePurchase purchase) {
    const QString key = purchaseKey(purchase);
    if (asking_.contains(key)) {
        co_return;  // a verification of this purchase is in flight
    }
    // The key stays in the set through settle as well, so a delivery repeated while the store is
    // being told to finish the purchase is dropped too.
    asking_.insert(key);
    QPointer<IapService> alive(this);
    std::exception_ptr failure;
    try {
        const PurchaseVerification verdict = co_await credits_.verifyPurchaseDetailed(
            u"android"_s, purchase.productId, purchase.verificationData);
        if (alive) {
            co_await settle(purchase, verdict);
        }
    } catch (...) {
        // Held back so that the key is removed on the failure path too, then rethrown to the
        // caller. A key left behind would make later deliveries and retries of this purchase
        // return early.
        failure = std::current_exception();
    }
    if (alive) {
        asking_.remove(key);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> IapService::settle(StorePurchase purchase, PurchaseVerification verdict) {
    const QString key = purchaseKey(purchase);
    // The first transient verdict parks the purchase, changes the status and reports it. Later
    // ones for the same key only arm the next wait, so a long outage gives one
    // "verify_unreachable" event per purchase.
    if (verdict.outcome == VerifyOutcome::transientFailure) {
        if (!waiting_.contains(key)) {
            waiting_.insert(key, purchase);
            setStatus(PurchaseStatus::adding);
            Analytics::purchaseFailed(purchase.productId, u"verify_unreachable"_s);
        }
        scheduleRetry();
        co_return;
    }
    // The removal also tells whether the purchase had waited, which decides the onCreditedLater
    // call below. Timer and count are reset only when nothing else waits: with two waiting and one
    // settled, the other keeps its place in the schedule.
    const bool waited = waiting_.remove(key) > 0;
    if (waiting_.isEmpty()) {
        if (retryTimer_) {
            retryTimer_->cancel();
        }
        retryCount_ = 0;
    }
    // With alreadyProcessed, only a purchased state counts as a sale to report. A restored
    // purchase with the same verdict is still finished and shown as success, but sends no purchase
    // event.
    const bool credited =
        verdict.outcome == VerifyOutcome::success || (verdict.outcome == VerifyOutcome::alreadyProcessed &&
                                                      purchase.state == StorePurchaseState::purchased);
    QPointer<IapService> alive(this);
    if (credited && purchase.appStoreTransaction && purchase.purchaseId) {
        co_await Analytics::appStoreTransaction(
            StoreTransaction{purchase.productId, *purchase.purchaseId, {}});
        if (!alive) {
            co_return;
        }
    }
    // Comes before the status change, so a listener that sees success or error finds that the
    // store has already been asked to close the purchase.
    co_await finish(purchase);
    if (!alive) {
        co_return;
    }
    if (credited) {
        reportPurchase(purchase);
    }
    switch (verdict.outcome) {
        case VerifyOutcome::success:
            lastResult_ = verdict.result;
            if (verdict.result) {
                Analytics::creditsEarned(CreditSource::purchase, verdict.result->creditsAdded);
            }
            setStatus(PurchaseStatus::success);
            if (waited && onCreditedLater) {
                onCreditedLater();
            }
            break;
        case VerifyOutcome::alreadyProcessed:
            // Clears the result of an earlier purchase, so nobody takes its amount for this one.
            // The balance is fetched detached, and success is shown without waiting for it.
            lastResult_.reset();
            async::detach(credits_.getBalance(), u"Balance"_s);
            setStatus(PurchaseStatus::success);
            if (waited && onCreditedLater) {
                onCreditedLater();
            }
            break;
        case VerifyOutcome::rejected:
            failed(PurchaseProblem::notConfirmed, u"Our server refused the receipt"_s);
            Analytics::purchaseFailed(purchase.productId, u"not_verified"_s);
            break;
        // Not reached, as this verdict returned at the top; the case keeps the switch complete
        // over the enum.
        case VerifyOutcome::transientFailure:
            break;
    }
}

// A failed consumption is logged and swallowed, so settle still reports a credit the service has
// confirmed. Consumption does not depend on pendingCompletePurchase; completion does.
QCoro::Task<void> IapService::finish(StorePurchase purchase) {
    if (options_.consumeExplicitly) {
        try {
            const QString answer = co_await store().consumePurchase(purchase);
            if (answer != "ok"_L1) {
                qCWarning(lcIap).noquote() << u"⚠️ Consume returned "_s + answer;
            }
        } catch (const std::exception& e) {
            qCWarning(lcIap).noquote() << u"⚠️ Could not consume "_s + purchase.productId + u": "_s +
                                              QString::fromUtf8(e.what());
        }
        co_return;
    }
    if (purchase.pendingCompletePurchase) {
        co_await store().completePurchase(purchase);
    }
}

void IapService::reportPurchase(const StorePurchase& purchase) {
    // Waits for ready because a purchase may be delivered before the prices are loaded. The lambda
    // captures nothing and takes its data as by-value parameters, since those live in the
    // coroutine while the closure is gone once this function returns.
    auto report = [](QPointer<IapService> alive, async::SharedResult<void> ready,
                     QString productId) -> QCoro::Task<void> {
        co_await ready;
        if (!alive) {
            co_return;
        }
        if (const std::optional<StoreProduct> product = alive->getStoreProduct(productId)) {
            Analytics::storePurchase(product->id, product->currencyCode, product->rawPrice);
        }
    };
    async::detach(report(QPointer<IapService>(this), ready(), purchase.productId), u"StorePurchaseReport"_s);
}

void IapService::scheduleRetry() {
    // One timer serves all waiting purchases. While it is armed, another transient verdict changes
    // nothing, so several purchases failing together use up one step of the schedule, not one
    // each.
    if (retryTimer_ && retryTimer_->isActive()) {
        return;
    }
    const QList<int>& schedule = retrySchedule();
    // The index stops at the last entry: a count of 0 gives 2 s, 3 gives 15 s, and 8 or more gives
    // 600 s.
    const int seconds = schedule.at(std::min<int>(retryCount_, static_cast<int>(schedule.size()) - 1));
    ++retryCount_;
    qCWarning(lcIap).noquote() << u"⚠️ A purchase waits for our server; asking again in "_s +
                                      QString::number(seconds) + u"s"_s;
    if (!retryTimer_) {
        retryTimer_ = clock_.createTimer([this] { async::detach(retryWaiting(), u"StoreRetry"_s); });
    }
    // Widened before the multiplication to milliseconds; 600 s becomes 600000.
    retryTimer_->startSingleShot(static_cast<qint64>(seconds) * 1000);
}

QCoro::Task<void> IapService::retryWaiting() {
    // A snapshot, because settle removes entries from waiting_ while this loop is suspended, and
    // iterating the hash itself would break.
    const QList<StorePurchase> purchases = waiting_.values();
    QPointer<IapService> alive(this);
    for (const StorePurchase& purchase : purchases) {
        if (!alive) {
            co_return;
        }
        co_await ask(purchase);
    }
}

}  // namespace zt
