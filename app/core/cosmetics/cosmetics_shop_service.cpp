/*
 * Restores the last known shop, offered ids and ownership from the preferences, then replaces them
 * from the server's answers and buys items or packs over HTTP. A purchase applies the owned list
 * and balance of its answer directly, and falls back on refresh when the server reports a
 * conflict. Failed purchases surface as typed exceptions built from the status code, while refresh
 * swallows its own failures. Each coroutine holds a QPointer to the service and checks it after
 * the request, because the object can be destroyed while the answer is pending.
 */
#include "core/cosmetics/cosmetics_shop_service.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/analytics/analytics.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_json.h"
#include "core/errors/error_messages.h"
#include "core/errors/format_exception.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "features/shop/commerce_services.h"
#include "libs/async/detach.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcCosmeticsShop, "zt.cosmetics.shop")

namespace {

// An amount in an unlock answer: a whole number within 64 bits, else none.
std::optional<qint64> amount(const QJsonValue& value) {
    return wire::wholeNumber(value);
}

// The body's "error", else its "message", when that is a text.
std::optional<QString> detailOf(const HttpResponse& response) {
    // A body that is not JSON parses to a null document, which is no object either, so plain text
    // or HTML error pages give no detail.
    const QJsonDocument json = QJsonDocument::fromJson(response.body.toUtf8());
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject body = json.object();
    // The order is the preference: {"error": {"x": 1}, "message": "Sold out"} skips the object
    // under "error" and gives "Sold out".
    for (const char* key : {"error", "message"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (value.isString()) {
            return value.toString();
        }
    }
    return std::nullopt;
}

QString cosmeticFailureName(CosmeticUnlockFailure failure) {
    // Without a default label a compiler can warn when an enumerator is added but not named here;
    // the empty text after the switch covers values outside the enumeration.
    switch (failure) {
        case CosmeticUnlockFailure::insufficientCredits:
            return QStringLiteral("insufficientCredits");
        case CosmeticUnlockFailure::notForSale:
            return QStringLiteral("notForSale");
        case CosmeticUnlockFailure::offline:
            return QStringLiteral("offline");
        case CosmeticUnlockFailure::generic:
            return QStringLiteral("generic");
    }
    return {};
}

QString packFailureName(PackUnlockFailure failure) {
    switch (failure) {
        case PackUnlockFailure::insufficientCredits:
            return QStringLiteral("insufficientCredits");
        case PackUnlockFailure::notForSale:
            return QStringLiteral("notForSale");
        case PackUnlockFailure::priceChanged:
            return QStringLiteral("priceChanged");
        case PackUnlockFailure::offline:
            return QStringLiteral("offline");
        case PackUnlockFailure::generic:
            return QStringLiteral("generic");
    }
    return {};
}

}  // namespace

// what_ is built by toString(), which reads failure_ and detail_, so those two must stay declared
// before what_ in the class. Keeping the UTF-8 bytes as a member lets what() return a pointer that
// lives as long as the exception.
CosmeticUnlockException::CosmeticUnlockException(CosmeticUnlockFailure failure, std::optional<QString> detail)
    : failure_(failure), detail_(std::move(detail)), what_(toString().toUtf8()) {}

QString CosmeticUnlockException::toString() const {
    // An offline failure without detail reads
    // "CosmeticUnlockException(CosmeticUnlockFailure.offline, null)".
    return QStringLiteral("CosmeticUnlockException(CosmeticUnlockFailure.") + cosmeticFailureName(failure_) +
           QStringLiteral(", ") + detail_.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

// As above, what_ has to be declared last, since toString() reads the other three members.
PackUnlockException::PackUnlockException(PackUnlockFailure failure, std::optional<int> credits,
                                         std::optional<QString> detail)
    : failure_(failure), credits_(credits), detail_(std::move(detail)), what_(toString().toUtf8()) {}

QString PackUnlockException::toString() const {
    return QStringLiteral("PackUnlockException(PackUnlockFailure.") + packFailureName(failure_) +
           QStringLiteral(", ") + (credits_ ? QString::number(*credits_) : QStringLiteral("null")) +
           QStringLiteral(", ") + detail_.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

CosmeticsShopService::CosmeticsShopService(CosmeticsCatalog& catalog, CreditsService& credits,
                                           HttpService& http, prefs::Preferences& preferences,
                                           QObject* parent)
    : QObject(parent), catalog_(catalog), credits_(credits), http_(http), preferences_(preferences) {
    // Seeds the price map from the catalogue until a refresh brings offers. priceOf does not read
    // this map; it asks the shop and the catalogue.
    for (const CosmeticItem& item : catalog_.items()) {
        prices_.insert(item.id, item.price);
    }
    const QStringList owned = preferences_.getStringList(kOwnedKey).value_or(QStringList());
    owned_ = QSet<QString>(owned.begin(), owned.end());
    // A missing key leaves offeredIds_ without a value, which callers can tell apart from a stored
    // but empty list.
    if (const std::optional<QStringList> offered = preferences_.getStringList(kOfferedKey)) {
        offeredIds_ = QSet<QString>(offered->begin(), offered->end());
    }
    if (const std::optional<QString> stored = preferences_.getString(kShopKey)) {
        // An unreadable cache must not stop the service from being built, so parse errors and
        // wrong types alike end in an empty shop that the next successful refresh fills.
        try {
            const QJsonDocument json = QJsonDocument::fromJson(stored->toUtf8());
            if (!json.isObject()) {
                throw FormatException(QStringLiteral("not a JSON object"));
            }
            shop_ = CosmeticsShop::fromJson(json.object());
        } catch (const std::exception&) {
            shop_ = CosmeticsShop{};
        }
    }
    // Goes through offers() so that the catalogue gets the restored offers in answer order, in the
    // same JSON form that refresh hands over.
    QJsonArray remembered;
    for (const ShopOffer& offer : shop_.offers()) {
        remembered.append(offer.toJson());
    }
    catalog_.addOffers(remembered);
}

QString CosmeticsShopService::url(const QString& path) const {
    // The base is read anew for each request, so a change in the credit service applies from the
    // next call.
    return credits_.baseUrl() + path;
}

int CosmeticsShopService::priceOf(const QString& id) const {
    // An offer wins even when it costs 0; the catalogue is asked only for ids the shop does not
    // offer.
    if (const auto offer = shop_.offersById.find(id); offer != shop_.offersById.end()) {
        return offer->second.credits;
    }
    if (const std::optional<CosmeticItem> item = catalog_.byId(id)) {
        return item->price;
    }
    return 0;
}

// Replaces the set instead of merging into it, so the list passed in must be the complete
// ownership. Memory and preferences are both up to date before the signal goes out.
void CosmeticsShopService::setOwned(const QJsonValue& ids) {
    const QStringList list = shop_json::texts(ids);
    owned_ = QSet<QString>(list.begin(), list.end());
    preferences_.setStringList(kOwnedKey, shop_json::sorted(owned_));
    Q_EMIT ownedChanged();
}

// The stored list is emptied as well, otherwise the next start would restore the previous
// account's items. Shop, prices and offered ids stay, as they are not cleared with the account.
void CosmeticsShopService::signedOut() {
    owned_.clear();
    preferences_.setStringList(kOwnedKey, {});
    Q_EMIT ownedChanged();
}

QCoro::Task<void> CosmeticsShopService::refresh() {
    // Without a base URL there is nowhere to ask, so the known state stands and no request is
    // made.
    if (credits_.baseUrl().isEmpty()) {
        co_return;
    }
    // Becomes null when the service is destroyed during the await; no member may be touched
    // afterwards before it has been checked.
    QPointer<CosmeticsShopService> self(this);
    try {
        const HttpResponse response = co_await http_.get(url(QStringLiteral("/cosmetics")));
        if (!self) {
            co_return;
        }
        if (response.statusCode != 200) {
            qCDebug(lcCosmeticsShop).noquote() << "Cosmetics: GET /cosmetics →" << response.statusCode;
            co_return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
        if (!document.isObject()) {
            throw FormatException(QStringLiteral("the answer is not a JSON object"));
        }
        const QJsonObject answer = document.object();
        const QJsonValue offerValue = answer.value(QStringLiteral("offers"));
        // An absent or null list counts as no offers, but another type is an error and is refused
        // before the catalogue sees anything.
        if (!offerValue.isUndefined() && !offerValue.isNull() && !offerValue.isArray()) {
            shop_json::wrongType("\"offers\"");
        }
        const QJsonArray offers = offerValue.toArray();
        catalog_.addOffers(offers);
        // An answer without offers keeps the known prices and offered ids, and pricesChanged is
        // not emitted.
        if (!offers.isEmpty()) {
            // Collected in a local map first: number() throws on a bad "credits", and prices_ then
            // still holds the previous prices.
            QHash<QString, int> prices;
            for (const QJsonValue& element : offers) {
                // An element that is no object turns into an empty one, has no "id" and is passed
                // over.
                const QJsonObject offer = element.toObject();
                if (offer.value(QStringLiteral("id")).isString()) {
                    prices.insert(offer.value(QStringLiteral("id")).toString(),
                                  shop_json::number(offer.value(QStringLiteral("credits")), 0,
                                                    "an offer's \"credits\""));
                }
            }
            prices_ = prices;
            offeredIds_ = QSet<QString>(prices.keyBegin(), prices.keyEnd());
            preferences_.setStringList(kOfferedKey, shop_json::sorted(*offeredIds_));
            Q_EMIT pricesChanged();
        }
        // Parsed into a local value, so a wrong type in the packs, for instance, leaves the last
        // shop, the ownership and the balance in place.
        CosmeticsShop next = CosmeticsShop::fromJson(answer);
        // Map and order are carried over together because offers() looks up each ordered id in the
        // map. The shop flag and the packs still come from the new answer.
        if (offers.isEmpty()) {
            next.offersById = shop_.offersById;
            next.offerOrder = shop_.offerOrder;
        }
        shop_ = next;
        preferences_.setString(
            kShopKey, QString::fromUtf8(QJsonDocument(shop_.toJson()).toJson(QJsonDocument::Compact)));
        Q_EMIT shopChanged();
        // Follows the assignment of shop_, so listeners of ownedChanged can quote packs against
        // the ownership snapshot of the same answer. Listeners of shopChanged run earlier and
        // still see the former owned set.
        setOwned(answer.value(QStringLiteral("owned")));
        // A missing or non-whole balance leaves the credit service's figure alone.
        if (const std::optional<qint64> balance = amount(answer.value(QStringLiteral("balance")))) {
            credits_.applyBalance(*balance);
        }
    } catch (const std::exception& e) {
        if (self) {
            qCDebug(lcCosmeticsShop).noquote() << "Cosmetics: could not refresh ownership:" << e.what();
        }
    }
}

// The id is taken by value so that the coroutine frame owns it; a reference could dangle once the
// caller moves on during an await.
QCoro::Task<void> CosmeticsShopService::unlock(QString id) {
    QPointer<CosmeticsShopService> self(this);
    HttpResponse response;
    try {
        const QString path =
            QStringLiteral("/cosmetics/") + HttpService::pathSegment(id) + QStringLiteral("/unlock");
        response = co_await http_.post(url(path));
    } catch (const std::exception& e) {
        // Whatever the request throws is turned into the one exception type callers expect, with
        // the original text as detail.
        throw CosmeticUnlockException(ErrorMessages::isNetworkError(e) ? CosmeticUnlockFailure::offline
                                                                       : CosmeticUnlockFailure::generic,
                                      QString::fromUtf8(e.what()));
    }
    if (!self) {
        // With the service gone there is no state to update, so the call ends quietly whatever the
        // status was.
        co_return;
    }
    switch (response.statusCode) {
        case 200: {
            const QJsonObject body = QJsonDocument::fromJson(response.body.toUtf8()).object();
            setOwned(body.value(QStringLiteral("owned")));
            if (const std::optional<qint64> balance = amount(body.value(QStringLiteral("new_balance")))) {
                credits_.applyBalance(*balance);
            }
            // When the answer names no whole "credits_spent", the known price is reported: an
            // offer at 120 counts as 120 spent.
            Analytics::creditsSpent(
                CreditItem::cosmetic,
                amount(body.value(QStringLiteral("credits_spent"))).value_or(priceOf(id)));
            co_return;
        }
        case 402:
            throw CosmeticUnlockException(CosmeticUnlockFailure::insufficientCredits, detailOf(response));
        case 404:
            throw CosmeticUnlockException(CosmeticUnlockFailure::notForSale, detailOf(response));
        case 409: {
            // A conflict may mean that the item is already owned, so the ownership is fetched
            // again and an owned item counts as success, with no spending reported. As refresh
            // does not throw, a failed one leaves the decision to the set known before.
            co_await refresh();
            if (self && isOwned(id)) {
                co_return;
            }
            throw CosmeticUnlockException(CosmeticUnlockFailure::generic);
        }
        default:
            throw CosmeticUnlockException(CosmeticUnlockFailure::generic,
                                          QStringLiteral("HTTP %1").arg(response.statusCode));
    }
}

QCoro::Task<QStringList> CosmeticsShopService::unlockPack(QString packId, int expectedCost) {
    QPointer<CosmeticsShopService> self(this);
    HttpResponse response;
    try {
        const QString path = QStringLiteral("/cosmetics/packs/") + HttpService::pathSegment(packId) +
                             QStringLiteral("/unlock");
        // Sends the price the caller showed, so that the server can answer "price_changed" instead
        // of charging another amount.
        const QJsonObject body{{QStringLiteral("expected_cost"), expectedCost}};
        response = co_await http_.post(url(path), body);
    } catch (const std::exception& e) {
        throw PackUnlockException(
            ErrorMessages::isNetworkError(e) ? PackUnlockFailure::offline : PackUnlockFailure::generic,
            std::nullopt, QString::fromUtf8(e.what()));
    }
    if (!self) {
        co_return QStringList();
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
    // Anything but an object becomes an empty body, whose values all read as undefined; the cases
    // below need no further check.
    const QJsonObject body = document.isObject() ? document.object() : QJsonObject();
    switch (response.statusCode) {
        case 200: {
            setOwned(body.value(QStringLiteral("owned")));
            if (const std::optional<qint64> balance = amount(body.value(QStringLiteral("new_balance")))) {
                credits_.applyBalance(*balance);
            }
            Analytics::creditsSpent(
                CreditItem::cosmeticPack,
                amount(body.value(QStringLiteral("credits_spent"))).value_or(expectedCost));
            // Runs detached so the caller gets the granted ids without waiting. Until its answer
            // arrives, ShopPack::quote can notice that ownership has moved on from the pack's
            // snapshot and compute the price itself.
            async::detach(refresh(), QStringLiteral("CosmeticsShop"));
            co_return shop_json::texts(body.value(QStringLiteral("granted")));
        }
        case 402:
            throw PackUnlockException(PackUnlockFailure::insufficientCredits, std::nullopt,
                                      detailOf(response));
        case 404:
            // The pack on display is no longer sold, so the shop is renewed in the background
            // while the caller gets the exception at once.
            async::detach(refresh(), QStringLiteral("CosmeticsShop"));
            throw PackUnlockException(PackUnlockFailure::notForSale, std::nullopt, detailOf(response));
        case 409: {
            // Only this code carries a new price; the exception passes it on, or none when
            // "credits" is not a valid count.
            if (body.value(QStringLiteral("code")) == QJsonValue(QStringLiteral("price_changed"))) {
                throw PackUnlockException(PackUnlockFailure::priceChanged,
                                          wire::countInt(body.value(QStringLiteral("credits"))));
            }
            co_await refresh();
            // Other conflicts end without an exception. The empty list tells the caller that this
            // call granted nothing, while the refreshed ownership shows what the account has.
            co_return QStringList();
        }
        default:
            throw PackUnlockException(PackUnlockFailure::generic, std::nullopt,
                                      QStringLiteral("HTTP %1").arg(response.statusCode));
    }
}

}  // namespace zt
