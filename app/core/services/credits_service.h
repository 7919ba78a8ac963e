#pragma once
// The signed-in user's credit balance and the client of the credits interface (CREDITS_API_URL):
// the balance, the packs for sale, card checkouts, store receipt verification and the history.
//
//     CreditsService& credits = locator().get<CreditsService>();
//     const qint64 have = credits.balance().value_or(co_await credits.getBalance());
//     // … a paid call answered new_balance:
//     credits.applyBalance(newBalance);  // every balance shown follows
//
// Contract:
// - Nothing here throws to its caller: a transport failure, an unexpected status or a malformed
//   answer becomes the operation's fallback answer and one log line (❌ for errors, ⚠️ for
//   unexpected statuses). An empty base makes every operation answer its fallback at once, without
//   a request.
// - The balance is the service's record copied here. `getBalance` (200), `applyBalance`, a paid
//   `checkoutStatus` and a successful verification write it, `balanceNotifier` and
//   "credits_balance"; `setBalance` writes the field alone (callers clear it to force a refetch).
//   A balance answer is stored only when no balance was written after its request left, so an old
//   answer never overwrites the newer balance a paid call applied.
// - UI thread only; the instance lives for the process.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "core/services/ai/ai_stream_chunk.h"  // AiActionType

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;

inline constexpr const char* kCreditsBalanceKey = "credits_balance";

// What credits were spent on; carried by the spend event as its wire name.
enum class CreditItem {
    aiDraft,
    appTheme,
    boost,
    characterSlot,
    chatSlot,
    cosmetic,
    cosmeticPack,
    diceSet,
    diceTheme,
    emojiSlot,
    imageSlot,
    seats,
    session,
    translations
};
// "ai_draft", "app_theme", … in snake case.
QString creditItemWireName(CreditItem item);

// Where credits came from; carried by the earn event as its wire name.
enum class CreditSource { purchase, rewardedAd };
// "purchase", "rewarded_ad".
QString creditSourceWireName(CreditSource source);

struct CreditProduct {
    QString productId;
    qint64 baseCredits = 0;
    qint64 bonusCredits = 0;
    qint64 totalCredits = 0;
    bool firstPurchaseEligible = false;
    QString priceUsd;  // the dollar amount without a currency sign

    // None unless all six keys are there with their types.
    static std::optional<CreditProduct> fromJson(const QJsonObject& json);
    bool operator==(const CreditProduct&) const = default;
};

struct CheckoutStart {
    QString sessionId;
    QString url;  // the payment page, as the service sent it
    bool operator==(const CheckoutStart&) const = default;
};

enum class CheckoutStatus { open, processing, paid, expired };

struct PurchaseResult {
    qint64 creditsAdded = 0;
    qint64 bonusCredits = 0;
    qint64 newBalance = 0;
    QString transactionId;
    bool firstPurchase = false;

    // None unless all five keys are there with their types.
    static std::optional<PurchaseResult> fromJson(const QJsonObject& json);
    bool operator==(const PurchaseResult&) const = default;
};

struct CheckoutState {
    CheckoutStatus status = CheckoutStatus::open;
    std::optional<PurchaseResult> result;  // only when paid (and even then none when unreadable)
    bool operator==(const CheckoutState&) const = default;
};

enum class VerifyOutcome { success, alreadyProcessed, rejected, transientFailure };

struct PurchaseVerification {
    VerifyOutcome outcome = VerifyOutcome::transientFailure;
    std::optional<PurchaseResult> result;  // only for success
    bool operator==(const PurchaseVerification&) const = default;
};

struct CreditTransactionRecord {
    QString transactionId;
    qint64 amount = 0;  // positive: added; negative: spent
    QString transactionType;
    std::optional<QString> actionType;
    QString description;
    qint64 balanceAfter = 0;
    bool balanceKnown = true;
    qint64 createdAt = 0;  // epoch seconds

    // None when a required key is missing or mistyped ("action_type" and "balance_known" may be
    // absent; the latter then reads true).
    static std::optional<CreditTransactionRecord> fromJson(const QJsonObject& json);
    bool operator==(const CreditTransactionRecord&) const = default;
};

struct TransactionHistoryResult {
    QList<CreditTransactionRecord> transactions;
    std::optional<QString> nextToken;  // none: no further page
    // The fallback answer of a request that failed (never on the wire): screens keep what they show.
    bool failed = false;

    static const TransactionHistoryResult& empty();
    bool operator==(const TransactionHistoryResult&) const = default;
};

struct CreditEstimate {
    qint64 credits = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    bool operator==(const CreditEstimate&) const = default;
};

// The pre-flight estimate of an AI action whose text is `chars` long: pictures cost 10; text
// ceil(ceil(chars / 4) × 0.5 / 1000 + 1) credits, at least 1, with 500 output tokens.
CreditEstimate estimateCredits(AiActionType actionType, qint64 chars);

// A balance that tells its listeners when it changes (and only then).
class BalanceNotifier : public QObject {
    Q_OBJECT
public:
    explicit BalanceNotifier(QObject* parent = nullptr) : QObject(parent) {}
    const std::optional<qint64>& value() const { return value_; }
    void setValue(std::optional<qint64> value);

Q_SIGNALS:
    void valueChanged(std::optional<qint64> value);

private:
    std::optional<qint64> value_;
};

class CreditsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTransactionsPageSize = 30;
    static inline const QString kBalanceKey = QString::fromLatin1(kCreditsBalanceKey);

    // `baseUrl` defaults to the environment's CREDITS_API_URL, read once here ("" when the key is
    // missing or no environment file was loaded yet).
    CreditsService(HttpService& http, prefs::Preferences& preferences,
                   std::optional<QString> baseUrl = std::nullopt, QObject* parent = nullptr);

    const QString& baseUrl() const { return baseUrl_; }

    // The balance from the service; on failure the last known one (0 when none).
    QCoro::Task<qint64> getBalance();
    // Stores a balance a paid call or the realtime credits change carried.
    void applyBalance(qint64 value);
    // Forgets the balance (sign-out).
    void reset();

    QCoro::Task<QList<CreditProduct>> getProducts();
    QCoro::Task<bool> checkoutAvailable();
    QCoro::Task<std::optional<CheckoutStart>> startCheckout(QString client, QString lang, QString productId);
    // A paid state's purchase has already been applied as the balance. A paid answer whose purchase
    // cannot be read is a paid state without a result, after the balance was read afresh.
    QCoro::Task<std::optional<CheckoutState>> checkoutStatus(QString sessionId);
    QCoro::Task<TransactionHistoryResult> getTransactions(std::optional<QString> nextToken = std::nullopt);
    QCoro::Task<PurchaseVerification> verifyPurchaseDetailed(QString platform, QString productId,
                                                             QString receipt);

    // The last known balance in memory.
    const std::optional<qint64>& balance() const { return balance_; }
    // Writes the field alone: nobody is told and "credits_balance" stays as it is.
    void setBalance(std::optional<qint64> balance);
    BalanceNotifier& balanceNotifier() { return notifier_; }

private:
    QString url(const QString& path) const { return baseUrl() + path; }
    void store(qint64 value);

    HttpService& http_;
    prefs::Preferences& preferences_;
    QString baseUrl_;
    std::optional<qint64> balance_;
    BalanceNotifier notifier_;
    // Counts balance writes, so an answer can tell whether a newer balance arrived meanwhile.
    quint64 writes_ = 0;
};

}  // namespace zt
