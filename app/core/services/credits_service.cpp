/*
 * Talks to the credits service over HttpService and keeps the last known balance. The requests
 * share one shape: an empty base URL answers at once without a request, an unexpected status gives
 * a fallback value, and a failed or malformed answer is caught, logged and turned into a fallback
 * rather than thrown. The balance lives in memory, in the notifier and in the preferences; `store`
 * writes all three. `writes_` counts the changes, so that a slow `getBalance` answer cannot
 * replace a newer value.
 */
#include "core/services/credits_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcCredits, "zt.credits")

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A malformed answer: its text ends up in the log line.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::optional<qint64> integerOf(const QJsonValue& value) {
    return wire::wholeNumber(value);
}

// Throws Malformed for broken JSON and also for valid JSON whose top level is not an object, such
// as a list. Callers need a surrounding try.
QJsonObject objectOf(const QString& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw Malformed("not JSON: " + error.errorString().toStdString());
    }
    if (!document.isObject()) {
        throw Malformed("not a JSON object");
    }
    return document.object();
}

// Rethrowing is the way to get at the exception behind the pointer. `failure` must not be null,
// since rethrowing a null pointer is undefined; the callers pass a caught or a freshly made
// exception.
QString whatOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// CREDITS_API_URL, read once; "" when it is missing or no environment file was loaded (tools and
// tests that build the service without one get the quiet empty base).
QString configuredBase() {
    const dotenv::DotEnv& env = dotenv::env();
    return env.isLoaded() ? env.get(u"CREDITS_API_URL"_s, QString()) : QString();
}

// The failure's text is joined directly to `line`, so callers end it with a colon and a space.
void logError(const QString& line, const std::exception_ptr& failure) {
    qCWarning(lcCredits).noquote() << line + whatOf(failure);
}

}  // namespace

QString creditItemWireName(CreditItem item) {
    switch (item) {
        case CreditItem::aiDraft:
            return u"ai_draft"_s;
        case CreditItem::appTheme:
            return u"app_theme"_s;
        case CreditItem::boost:
            return u"boost"_s;
        case CreditItem::characterSlot:
            return u"character_slot"_s;
        case CreditItem::chatSlot:
            return u"chat_slot"_s;
        case CreditItem::cosmetic:
            return u"cosmetic"_s;
        case CreditItem::cosmeticPack:
            return u"cosmetic_pack"_s;
        case CreditItem::diceSet:
            return u"dice_set"_s;
        case CreditItem::diceTheme:
            return u"dice_theme"_s;
        case CreditItem::emojiSlot:
            return u"emoji_slot"_s;
        case CreditItem::imageSlot:
            return u"image_slot"_s;
        case CreditItem::seats:
            return u"seats"_s;
        case CreditItem::session:
            return u"session"_s;
        case CreditItem::translations:
            return u"translations"_s;
    }
    // There is no default case, so a compiler that checks switches can point out an item left
    // without a name. A value that no case names gives an empty text.
    return {};
}

QString creditSourceWireName(CreditSource source) {
    switch (source) {
        case CreditSource::purchase:
            return u"purchase"_s;
        case CreditSource::rewardedAd:
            return u"rewarded_ad"_s;
    }
    // Unlike an item without a name, a source that no case names is sent as a purchase.
    return u"purchase"_s;
}

// All or nothing: a missing key reads as undefined and fails its type check just like a wrong
// type, and one bad field rejects the product. The price stays the text it came as and is not
// parsed.
std::optional<CreditProduct> CreditProduct::fromJson(const QJsonObject& json) {
    const QJsonValue id = json.value("productId"_L1);
    const QJsonValue price = json.value("priceUsd"_L1);
    const QJsonValue eligible = json.value("firstPurchaseEligible"_L1);
    const auto base = integerOf(json.value("baseCredits"_L1));
    const auto bonus = integerOf(json.value("bonusCredits"_L1));
    const auto total = integerOf(json.value("totalCredits"_L1));
    if (!id.isString() || !price.isString() || !eligible.isBool() || !base || !bonus || !total) {
        return std::nullopt;
    }
    // The values go in by position. Three of them are integers in a row, so swapping base, bonus
    // and total would still compile.
    return CreditProduct{id.toString(), *base, *bonus, *total, eligible.toBool(), price.toString()};
}

// Reads both the answer of a verified purchase and that of a paid checkout. Keys it does not ask
// for, such as the checkout's "status", do no harm.
std::optional<PurchaseResult> PurchaseResult::fromJson(const QJsonObject& json) {
    const auto added = integerOf(json.value("creditsAdded"_L1));
    const auto bonus = integerOf(json.value("bonusCredits"_L1));
    const auto balance = integerOf(json.value("newBalance"_L1));
    const QJsonValue transaction = json.value("transactionId"_L1);
    const QJsonValue first = json.value("firstPurchase"_L1);
    if (!added || !bonus || !balance || !transaction.isString() || !first.isBool()) {
        return std::nullopt;
    }
    return PurchaseResult{*added, *bonus, *balance, transaction.toString(), first.toBool()};
}

// These keys are in snake case, unlike those of products and purchases.
std::optional<CreditTransactionRecord> CreditTransactionRecord::fromJson(const QJsonObject& json) {
    const QJsonValue id = json.value("transaction_id"_L1);
    const QJsonValue type = json.value("transaction_type"_L1);
    const QJsonValue action = json.value("action_type"_L1);
    const QJsonValue description = json.value("description"_L1);
    const QJsonValue known = json.value("balance_known"_L1);
    const auto amount = integerOf(json.value("amount"_L1));
    const auto after = integerOf(json.value("balance_after"_L1));
    const auto created = integerOf(json.value("created_at"_L1));
    if (!id.isString() || !type.isString() || !description.isString() || !amount || !after || !created) {
        return std::nullopt;
    }
    // The action may be absent or null, but a value of another type rejects the whole record
    // instead of being ignored.
    if (!(action.isUndefined() || action.isNull() || action.isString())) {
        return std::nullopt;
    }
    if (!(known.isUndefined() || known.isNull() || known.isBool())) {
        return std::nullopt;
    }
    CreditTransactionRecord record;
    record.transactionId = id.toString();
    record.amount = *amount;
    record.transactionType = type.toString();
    if (action.isString()) {
        record.actionType = action.toString();
    }
    record.description = description.toString();
    record.balanceAfter = *after;
    // An absent or null flag counts as known; an explicit false is needed to mark the balance as
    // unknown.
    record.balanceKnown = known.isBool() ? known.toBool() : true;
    record.createdAt = *created;
    return record;
}

// One shared object, built on first use, so the reference stays valid after the call.
const TransactionHistoryResult& TransactionHistoryResult::empty() {
    static const TransactionHistoryResult none;
    return none;
}

CreditEstimate estimateCredits(AiActionType actionType, qint64 chars) {
    // An image costs a flat 10, whatever the length of the text.
    if (actionType == AiActionType::imageGeneration) {
        return CreditEstimate{10, 0, 0};
    }
    // Four characters make a token, rounded up: 4 characters give 1 and 5 give 2. A negative count
    // is treated as 0.
    const qint64 inputTokens = (std::max<qint64>(chars, 0) + 3) / 4;
    // One credit plus half a credit per 1000 input tokens, rounded up. 0 characters give exactly
    // 1; a single character gives 1.0005 and so 2; 8000 characters are 2000 tokens and give 2,
    // while 8001 are 2001 tokens and give 3.
    const auto credits =
        static_cast<qint64>(std::ceil(static_cast<double>(inputTokens) * 0.5 / 1000.0 + 1.0));
    return CreditEstimate{std::max<qint64>(credits, 1), inputTokens, 500};
}

// Setting an equal value is silent. The value is stored before the signal goes out, so a slot that
// reads the notifier sees the new one.
void BalanceNotifier::setValue(std::optional<qint64> value) {
    if (value_ != value) {
        value_ = value;
        Q_EMIT valueChanged(value_);
    }
}

// A base URL that is passed in wins even when it is empty, which turns requests off; the
// environment is read only when none is given.
CreditsService::CreditsService(HttpService& http, prefs::Preferences& preferences,
                               std::optional<QString> baseUrl, QObject* parent)
    : QObject(parent),
      http_(http),
      preferences_(preferences),
      baseUrl_(baseUrl ? std::move(*baseUrl) : configuredBase()) {
    // The remembered balance shows at once on the next start, before any request.
    if (const std::optional<qint64> remembered = preferences_.getInt(kBalanceKey)) {
        // Set directly and not through `store`, since the value has just been read from the
        // preferences and need not be saved again.
        balance_ = remembered;
        notifier_.setValue(remembered);
    }
}

// `balance_` changes before the notifier speaks, so a directly connected slot that asks the
// service gets the new value. The preference is saved after such slots have run.
void CreditsService::store(qint64 value) {
    ++writes_;
    balance_ = value;
    notifier_.setValue(value);
    preferences_.setInt(kBalanceKey, value);
}

// Changes the value in memory alone: the notifier and the saved preference keep what they had. It
// still counts as a write, so a `getBalance` already under way will not replace it.
void CreditsService::setBalance(std::optional<qint64> balance) {
    ++writes_;
    balance_ = balance;
}

void CreditsService::applyBalance(qint64 value) {
    store(value);
}

void CreditsService::reset() {
    // Counted like a new balance, so that an answer still travelling is not stored after the reset
    // and the old balance does not return.
    ++writes_;
    balance_.reset();
    notifier_.setValue(std::nullopt);
    preferences_.remove(kBalanceKey);
}

// Falls back to the last known balance, or 0 when there is none, so a caller cannot tell a
// fallback from a fresh reading.
QCoro::Task<qint64> CreditsService::getBalance() {
    if (baseUrl().isEmpty()) {
        co_return 0;
    }
    // Must be read before the request is sent. If it is 4 here and a purchase stores its balance
    // meanwhile, the count is 5 when the answer comes, and the answer is not stored.
    const quint64 writesBefore = writes_;
    // Holds the exception alive beyond the catch block until it is logged below. The other
    // requests do the same.
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await http_.get(url(u"/balance"_s));
        if (response.statusCode != 200) {
            co_return balance_.value_or(0);
        }
        const std::optional<qint64> value = integerOf(objectOf(response.body).value("balance"_L1));
        if (!value) {
            throw Malformed("\"balance\" is not an integer");
        }
        // After a reset there is no newer balance to give, so the caller gets the number just
        // read, but it is still not stored.
        if (writes_ != writesBefore) {
            // A newer balance was written while this answer travelled: it stays.
            co_return balance_.value_or(*value);
        }
        store(*value);
        co_return *value;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"❌ Error fetching credit balance: "_s, failure);
    co_return balance_.value_or(0);
}

QCoro::Task<QList<CreditProduct>> CreditsService::getProducts() {
    QList<CreditProduct> products;
    if (baseUrl().isEmpty()) {
        co_return products;
    }
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await http_.get(url(u"/products"_s));
        if (response.statusCode != 200) {
            co_return products;
        }
        const QJsonValue list = objectOf(response.body).value("products"_L1);
        if (!list.isArray()) {
            throw Malformed("\"products\" is not a list");
        }
        for (const QJsonValue& entry : list.toArray()) {
            // `toObject` turns an entry of another type into an empty object, which `fromJson`
            // answers with nullopt, so the type check can follow the parsing.
            std::optional<CreditProduct> product = CreditProduct::fromJson(entry.toObject());
            if (!entry.isObject() || !product) {
                throw Malformed("a malformed product");
            }
            products.append(std::move(*product));
        }
        co_return products;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"❌ Error fetching products: "_s, failure);
    // `products` may already hold the entries that came before a malformed one. A fresh list keeps
    // a partial catalogue from being shown as the full one.
    co_return QList<CreditProduct>();
}

QCoro::Task<bool> CreditsService::checkoutAvailable() {
    if (baseUrl().isEmpty()) {
        co_return false;
    }
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await http_.get(url(u"/purchase/checkout"_s));
        if (response.statusCode != 200) {
            co_return false;
        }
        const QJsonValue available = objectOf(response.body).value("available"_L1);
        // Needs a JSON true: the text "true" or the number 1 counts as not available.
        co_return available.isBool() && available.toBool();
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"❌ Error checking card payments: "_s, failure);
    co_return false;
}

// The texts are taken by value because the coroutine outlives the call that starts it, and
// references to a caller's temporaries would dangle after the first suspension.
QCoro::Task<std::optional<CheckoutStart>> CreditsService::startCheckout(QString client, QString lang,
                                                                        QString productId) {
    if (baseUrl().isEmpty()) {
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        const QJsonObject body{{"product_id"_L1, productId}, {"lang"_L1, lang}, {"client"_L1, client}};
        const HttpResponse response = co_await http_.post(url(u"/purchase/checkout"_s), body);
        if (response.statusCode != 200) {
            qCWarning(lcCredits).noquote()
                << u"⚠️ Checkout not started: "_s + QString::number(response.statusCode);
            co_return std::nullopt;
        }
        const QJsonObject json = objectOf(response.body);
        const QJsonValue session = json.value("sessionId"_L1);
        const QJsonValue page = json.value("url"_L1);
        // The texts are checked for their type alone. Whether the address may be opened is decided
        // later by `CardCheckout::checkoutAddress`.
        if (!session.isString() || !page.isString()) {
            throw Malformed("\"sessionId\" and \"url\" must be texts");
        }
        co_return CheckoutStart{session.toString(), page.toString()};
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"❌ Error starting a checkout: "_s, failure);
    co_return std::nullopt;
}

// Nullopt means there was no usable answer, which `waitForPayment` takes as a reason to ask again.
// A readable paid answer also updates the balance before the caller sees the state.
QCoro::Task<std::optional<CheckoutState>> CreditsService::checkoutStatus(QString sessionId) {
    if (baseUrl().isEmpty()) {
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        const HttpResponse response =
            co_await http_.get(url(u"/purchase/checkout/"_s + HttpService::pathSegment(sessionId)));
        if (response.statusCode != 200) {
            co_return std::nullopt;
        }
        const QJsonObject json = objectOf(response.body);
        // A missing status, or one that is not a text, reads as an empty text. Like an unknown
        // name, it matches none of the branches and leaves the state's default in place.
        const QString status = json.value("status"_L1).toString();
        CheckoutState state;
        if (status == "processing"_L1) {
            state.status = CheckoutStatus::processing;
        } else if (status == "paid"_L1) {
            state.status = CheckoutStatus::paid;
        } else if (status == "expired"_L1) {
            state.status = CheckoutStatus::expired;
        }
        if (state.status == CheckoutStatus::paid) {
            // The purchase fields lie in the same object as the status, not in a nested one.
            state.result = PurchaseResult::fromJson(json);
            if (!state.result) {
                // The payment went through; only its purchase cannot be read. Asking again would
                // read the same answer until the wait gives up, so it is answered as paid without
                // a purchase, and the balance is read afresh for the credits it brought.
                logError(u"❌ Error checking a checkout: "_s,
                         std::make_exception_ptr(Malformed("a paid checkout without its purchase")));
                // The returned number is not needed, since `getBalance` stores what it reads. If
                // that request fails too, it is handled in there and the checkout is still
                // answered as paid.
                co_await getBalance();
                co_return state;
            }
            applyBalance(state.result->newBalance);
        }
        co_return state;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"❌ Error checking a checkout: "_s, failure);
    co_return std::nullopt;
}

// The `failed` mark lets a caller tell a page that could not be loaded from a history with no
// entries. A missing base URL gives the shared empty result instead.
QCoro::Task<TransactionHistoryResult> CreditsService::getTransactions(std::optional<QString> nextToken) {
    if (baseUrl().isEmpty()) {
        co_return TransactionHistoryResult::empty();
    }
    // Built ahead of the try, so that an unexpected status and a caught failure give the same
    // answer.
    TransactionHistoryResult failed;
    failed.failed = true;
    std::exception_ptr failure;
    try {
        QString address = url(u"/transactions?limit="_s + QString::number(kTransactionsPageSize));
        if (nextToken) {
            // The token goes as the service gave it.
            address += u"&next_token="_s + *nextToken;
        }
        const HttpResponse response = co_await http_.get(address);
        if (response.statusCode != 200) {
            co_return failed;
        }
        const QJsonObject json = objectOf(response.body);
        const QJsonValue list = json.value("transactions"_L1);
        if (!list.isArray()) {
            throw Malformed("\"transactions\" is not a list");
        }
        TransactionHistoryResult result;
        for (const QJsonValue& entry : list.toArray()) {
            std::optional<CreditTransactionRecord> record =
                CreditTransactionRecord::fromJson(entry.toObject());
            // One bad entry gives up the whole page, including the records already read, rather
            // than showing a history with a gap.
            if (!entry.isObject() || !record) {
                throw Malformed("a malformed transaction");
            }
            result.transactions.append(std::move(*record));
        }
        const QJsonValue token = json.value("next_token"_L1);
        // An absent, null or empty token leaves `nextToken` unset, so an empty text is never
        // offered as the next page.
        if (token.isString() && !token.toString().isEmpty()) {
            result.nextToken = token.toString();
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"❌ Error fetching transactions: "_s, failure);
    co_return failed;
}

QCoro::Task<PurchaseVerification> CreditsService::verifyPurchaseDetailed(QString platform, QString productId,
                                                                         QString receipt) {
    // The answer for whatever settles nothing about the purchase: no base URL, a status not listed
    // below, a failed request or an unreadable success.
    PurchaseVerification transient;
    if (baseUrl().isEmpty()) {
        co_return transient;
    }
    std::exception_ptr failure;
    try {
        const QJsonObject body{
            {"platform"_L1, platform}, {"receipt"_L1, receipt}, {"product_id"_L1, productId}};
        const HttpResponse response = co_await http_.post(url(u"/purchase/verify"_s), body);
        switch (response.statusCode) {
            case 200: {
                std::optional<PurchaseResult> result = PurchaseResult::fromJson(objectOf(response.body));
                if (!result) {
                    // A 200 without a readable result is not reported as a success: the throw
                    // leads to the transient answer, and the balance stays as it was.
                    throw Malformed("a verified purchase without its result");
                }
                // Stored before returning, so the balance is already current when the caller
                // resumes.
                store(result->newBalance);
                co_return PurchaseVerification{VerifyOutcome::success, result};
            }
            // These three statuses reject the receipt for good, and 409 says it was handled
            // before. Others, such as 401 or 503, fall to the default and leave the purchase
            // undecided.
            case 400:
            case 404:
            case 422:
                co_return PurchaseVerification{VerifyOutcome::rejected, std::nullopt};
            case 409:
                co_return PurchaseVerification{VerifyOutcome::alreadyProcessed, std::nullopt};
            default:
                qCWarning(lcCredits).noquote() << u"⚠️ Purchase verify returned "_s +
                                                      QString::number(response.statusCode) +
                                                      u" (transient)"_s;
                co_return transient;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"❌ Error verifying purchase: "_s, failure);
    co_return transient;
}

}  // namespace zt
