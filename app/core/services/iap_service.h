#pragma once
// Credit packs sold through the mobile app stores. The store takes the payment and hands over a
// purchase with its verification text; the credits service is asked to credit it
// (`CreditsService::verifyPurchaseDetailed`), never the client itself.
//
//     IapService iap(connectivity, credits);         // the desktop: the store switch is off
//     async::detach(iap.initialize(), u"Store"_s);
//     co_await iap.ready();
//     const bool started = co_await iap.buyProduct(u"credits_100"_s, userId);  // false here
//
// Contract:
// - The store switch (`storeEnabled`) and `consumeExplicitly` are fixed when the service is built;
//   the desktop build fixes both false and has a store that sells nothing. With the switch off the
//   store is never contacted: `initialize` only completes `ready`.
// - A purchase the service could not be asked about (a transient verdict) waits in memory, keyed
//   by its purchase id (its verification text when it has none), and is asked about again after
//   2, 5, 10, 15, 30, 60, 120, 300 and then every 600 seconds, and at once on every return online.
//   It is never given up while the process runs. Two verifications of one purchase never overlap.
// - A purchase is finished with the store only after a final verdict. Outcomes arrive through
//   `status` (`statusChanged`), `lastResult` and `lastProblem`; a purchase credited after it had
//   to wait also calls `onCreditedLater`.
// - UI thread only; the instance lives for the process.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/credits_service.h"
#include "libs/async/shared_result.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class ConnectivityService;

// The store's details of one pack.
struct StoreProduct {
    QString id;
    QString price;  // formatted for the user
    double rawPrice = 0;
    QString currencyCode;
    bool operator==(const StoreProduct&) const = default;
};

enum class StorePurchaseState { pending, purchased, restored, failed, cancelled };

// One purchase as the store reports it.
struct StorePurchase {
    QString productId;
    std::optional<QString> purchaseId;
    QString verificationData;  // what the service checks for this store
    StorePurchaseState state = StorePurchaseState::pending;
    bool pendingCompletePurchase = false;
    std::optional<QString> errorMessage;
    // An App Store purchase of the transaction-based kind (its transaction is reported apart).
    bool appStoreTransaction = false;
    bool operator==(const StorePurchase&) const = default;
};

struct StoreProductsAnswer {
    QList<StoreProduct> found;
    QStringList notFound;
    std::optional<QString> error;
};

// The in-app purchase store. Purchase updates arrive through `purchasesUpdated`.
class PurchaseStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PurchaseStore() override;

    virtual QCoro::Task<bool> isAvailable() = 0;
    virtual QCoro::Task<StoreProductsAnswer> queryProducts(QStringList ids) = 0;
    // Whether the store started the purchase; may throw.
    virtual QCoro::Task<bool> buyConsumable(QString productId, std::optional<QString> accountId,
                                            bool autoConsume) = 0;
    virtual QCoro::Task<void> completePurchase(StorePurchase purchase) = 0;
    // Google Play's explicit consumption: "ok" on success, else the store's answer.
    virtual QCoro::Task<QString> consumePurchase(StorePurchase purchase) = 0;

Q_SIGNALS:
    void purchasesUpdated(QList<StorePurchase> purchases);
    void streamError(QString error);
    void streamDone();
};

// The store of a build that has none: never available, sells nothing.
class NullPurchaseStore final : public PurchaseStore {
    Q_OBJECT
public:
    using PurchaseStore::PurchaseStore;
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<StoreProductsAnswer> queryProducts(QStringList ids) override;
    QCoro::Task<bool> buyConsumable(QString, std::optional<QString>, bool) override;
    QCoro::Task<void> completePurchase(StorePurchase) override;
    QCoro::Task<QString> consumePurchase(StorePurchase) override;
};

enum class PurchaseStatus { idle, purchasing, verifying, adding, success, error };
enum class PurchaseProblem { store, notConfirmed };

class IapService : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool storeEnabled = false;
        bool consumeExplicitly = false;
        // Builds the store on first use; none builds a NullPurchaseStore.
        std::function<std::unique_ptr<PurchaseStore>()> store;
        async::Clock* clock = nullptr;  // none: the default clock
    };

    static const QStringList& productIds();
    // The retry waits in seconds; the last one repeats.
    static const QList<int>& retrySchedule();

    // The desktop build: no store.
    IapService(ConnectivityService& connectivity, CreditsService& credits);
    IapService(ConnectivityService& connectivity, CreditsService& credits, Options options);
    ~IapService() override;

    bool storeEnabled() const { return options_.storeEnabled; }
    bool consumeExplicitly() const { return options_.consumeExplicitly; }

    // Once at start-up, not awaited; a second call does nothing.
    QCoro::Task<void> initialize();
    // Settles when `initialize` has ended, whatever its outcome.
    async::SharedResult<void> ready() const { return ready_.result(); }

    bool isAvailable() const { return available_; }
    PurchaseStatus status() const { return status_; }
    const std::optional<PurchaseResult>& lastResult() const { return lastResult_; }
    const std::optional<PurchaseProblem>& lastProblem() const { return lastProblem_; }
    std::optional<StoreProduct> getStoreProduct(const QString& productId) const;

    // Whether the store started the purchase; the outcome arrives through `status`.
    QCoro::Task<bool> buyProduct(QString productId, QString userId);
    // Asks the service again about every waiting purchase, one after the other.
    QCoro::Task<void> retryWaiting();

    // For a purchase credited after it had to wait; the application root sets it.
    std::function<void()> onCreditedLater;

    // The user id when it is a UUID, else none: the store's account identifier.
    static std::optional<QString> storeAccountId(const QString& userId);
    // The purchase id, or the verification text when the store gave none.
    static QString purchaseKey(const StorePurchase& purchase);

    int waitingCount() const { return static_cast<int>(waiting_.size()); }

Q_SIGNALS:
    void statusChanged(zt::PurchaseStatus status);

private:
    PurchaseStore& store();
    void setStatus(PurchaseStatus status);
    void failed(PurchaseProblem problem, const QString& text);
    QCoro::Task<void> loadProducts();
    QCoro::Task<void> onPurchaseUpdate(QList<StorePurchase> purchases);
    QCoro::Task<void> ask(StorePurchase purchase);
    QCoro::Task<void> settle(StorePurchase purchase, PurchaseVerification verdict);
    QCoro::Task<void> finish(StorePurchase purchase);
    void reportPurchase(const StorePurchase& purchase);
    void scheduleRetry();

    ConnectivityService& connectivity_;
    CreditsService& credits_;
    Options options_;
    async::Clock& clock_;
    std::unique_ptr<PurchaseStore> iap_;
    bool initialized_ = false;
    bool available_ = false;
    QList<StoreProduct> products_;
    async::Completer<void> ready_;
    PurchaseStatus status_ = PurchaseStatus::idle;
    std::optional<PurchaseResult> lastResult_;
    std::optional<PurchaseProblem> lastProblem_;
    QHash<QString, StorePurchase> waiting_;
    QSet<QString> asking_;
    std::unique_ptr<async::Timer> retryTimer_;
    int retryCount_ = 0;
    QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace zt
