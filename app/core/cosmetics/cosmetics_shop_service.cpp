#include "core/cosmetics/cosmetics_shop_service.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/errors/error_messages.h"
#include "core/errors/format_exception.h"
#include "core/services/http_service.h"
#include "features/shop/commerce_services.h"
#include "libs/async/detach.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcCosmeticsShop, "zt.cosmetics.shop")

namespace {

[[noreturn]] void wrongType(const char* what) {
    throw FormatException(QStringLiteral("shop: %1 has a wrong type").arg(QLatin1String(what)));
}

std::optional<QString> optionalText(const QJsonValue& value) {
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A number truncated, `fallback` when absent; a value of another type fails the reading.
int number(const QJsonValue& value, int fallback, const char* what) {
    if (value.isUndefined() || value.isNull()) {
        return fallback;
    }
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        wrongType(what);
    }
    return int(std::trunc(value.toDouble()));
}

QStringList texts(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isString()) {
            list.append(element.toString());
        }
    }
    return list;
}

QStringList sorted(const QSet<QString>& ids) {
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

ShopOffer offerFromJson(const QJsonObject& json) {
    ShopOffer offer;
    offer.id = json.value(QStringLiteral("id")).toString();
    offer.credits = number(json.value(QStringLiteral("credits")), 0, "an offer's \"credits\"");
    offer.kind = optionalText(json.value(QStringLiteral("kind")));
    offer.name = optionalText(json.value(QStringLiteral("name")));
    offer.still = json.value(QStringLiteral("still")) == QJsonValue(true);
    offer.until = parseShopDate(json.value(QStringLiteral("until")));
    offer.added = parseShopDate(json.value(QStringLiteral("added")));
    const QJsonValue owners = json.value(QStringLiteral("owners"));
    if (!owners.isUndefined() && !owners.isNull()) {
        offer.owners = number(owners, 0, "an offer's \"owners\"");
    }
    return offer;
}

std::optional<ShopPack> packFromJson(const QJsonObject& json) {
    const QJsonValue id = json.value(QStringLiteral("id"));
    const QJsonValue items = json.value(QStringLiteral("items"));
    if (!id.isString() || !items.isArray()) {
        return std::nullopt;
    }
    ShopPack pack;
    pack.id = id.toString();
    pack.items = texts(items);
    const QJsonValue name = json.value(QStringLiteral("name"));
    if (!name.isUndefined() && !name.isNull() && !name.isString()) {
        wrongType("a pack's \"name\"");
    }
    pack.name = name.isString() ? name.toString() : pack.id;
    pack.discountPercent = number(json.value(QStringLiteral("discount_percent")), 30, "\"discount_percent\"");
    const QJsonValue owned = json.value(QStringLiteral("owned"));
    if (!owned.isUndefined() && !owned.isNull() && !owned.isArray()) {
        wrongType("a pack's \"owned\"");
    }
    const QStringList ownedIds = texts(owned);
    pack.owned = QSet<QString>(ownedIds.begin(), ownedIds.end());
    pack.creditsSingle = number(json.value(QStringLiteral("credits_single")), 0, "\"credits_single\"");
    pack.credits = number(json.value(QStringLiteral("credits")), 0, "a pack's \"credits\"");
    pack.creditsAll = number(json.value(QStringLiteral("credits_all")), 0, "\"credits_all\"");
    pack.until = parseShopDate(json.value(QStringLiteral("until")));
    return pack;
}

// The body's "error", else its "message", when that is a text.
std::optional<QString> detailOf(const HttpResponse& response) {
    const QJsonDocument json = QJsonDocument::fromJson(response.body.toUtf8());
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject body = json.object();
    for (const char* key : {"error", "message"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (value.isString()) {
            return value.toString();
        }
    }
    return std::nullopt;
}

QString cosmeticFailureName(CosmeticUnlockFailure failure) {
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

std::optional<QDateTime> parseShopDate(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString().trimmed();
    // A plain date; QDate would also take the date part of a date and time and drop its zone.
    QDate day = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!day.isValid()) {
        const QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!stamp.isValid()) {
            return std::nullopt;
        }
        day = stamp.timeSpec() == Qt::LocalTime ? stamp.date() : stamp.toUTC().date();
    }
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

QString shopDateText(const QDateTime& date) {
    const QDate day = date.date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QJsonObject ShopOffer::toJson() const {
    QJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("credits"), credits}};
    if (kind) {
        json.insert(QStringLiteral("kind"), *kind);
    }
    if (name) {
        json.insert(QStringLiteral("name"), *name);
    }
    if (still) {
        json.insert(QStringLiteral("still"), true);
    }
    if (until) {
        json.insert(QStringLiteral("until"), shopDateText(*until));
    }
    if (added) {
        json.insert(QStringLiteral("added"), shopDateText(*added));
    }
    if (owners) {
        json.insert(QStringLiteral("owners"), *owners);
    }
    return json;
}

PackQuote ShopPack::quote(const QSet<QString>& ownedIds,
                          const std::function<int(const QString&)>& priceOf) const {
    PackQuote result;
    QSet<QString> have;
    for (const QString& item : items) {
        (ownedIds.contains(item) ? (void)have.insert(item) : result.missing.append(item));
    }
    QSet<QString> sawOwned;
    for (const QString& item : items) {
        if (owned.contains(item)) {
            sawOwned.insert(item);
        }
    }
    if (have == sawOwned) {
        result.singleTotal = creditsSingle;
        result.price = result.missing.isEmpty() ? 0 : credits;
        return result;
    }
    for (const QString& item : result.missing) {
        result.singleTotal += priceOf(item);
    }
    result.price = ((100 - discountPercent) * result.singleTotal + 250) / 500 * 5;
    return result;
}

QJsonObject ShopPack::toJson() const {
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("items"), QJsonArray::fromStringList(items)},
                     {QStringLiteral("discount_percent"), discountPercent},
                     {QStringLiteral("owned"), QJsonArray::fromStringList(sorted(owned))},
                     {QStringLiteral("credits_single"), creditsSingle},
                     {QStringLiteral("credits"), credits},
                     {QStringLiteral("credits_all"), creditsAll}};
    if (until) {
        json.insert(QStringLiteral("until"), shopDateText(*until));
    }
    return json;
}

QList<ShopOffer> CosmeticsShop::offers() const {
    QList<ShopOffer> list;
    for (const QString& id : offerOrder) {
        list.append(offersById.at(id));
    }
    return list;
}

CosmeticsShop CosmeticsShop::fromJson(const QJsonObject& json) {
    CosmeticsShop shop;
    shop.shop = json.value(QStringLiteral("shop")) == QJsonValue(true);
    const QJsonValue offers = json.value(QStringLiteral("offers"));
    if (!offers.isUndefined() && !offers.isNull() && !offers.isArray()) {
        wrongType("\"offers\"");
    }
    for (const QJsonValue& element : offers.toArray()) {
        if (!element.isObject() || !element.toObject().value(QStringLiteral("id")).isString()) {
            continue;
        }
        const ShopOffer offer = offerFromJson(element.toObject());
        if (!shop.offersById.count(offer.id)) {
            shop.offerOrder.append(offer.id);
        }
        shop.offersById[offer.id] = offer;  // a later offer of the id replaces it in place
    }
    const QJsonValue packs = json.value(QStringLiteral("packs"));
    if (!packs.isUndefined() && !packs.isNull() && !packs.isArray()) {
        wrongType("\"packs\"");
    }
    for (const QJsonValue& element : packs.toArray()) {
        if (element.isObject()) {
            if (std::optional<ShopPack> pack = packFromJson(element.toObject())) {
                shop.packs.append(std::move(*pack));
            }
        }
    }
    return shop;
}

QJsonObject CosmeticsShop::toJson() const {
    QJsonArray offerList;
    for (const ShopOffer& offer : offers()) {
        offerList.append(offer.toJson());
    }
    QJsonArray packList;
    for (const ShopPack& pack : packs) {
        packList.append(pack.toJson());
    }
    return {{QStringLiteral("shop"), shop},
            {QStringLiteral("offers"), offerList},
            {QStringLiteral("packs"), packList}};
}

CosmeticUnlockException::CosmeticUnlockException(CosmeticUnlockFailure failure, std::optional<QString> detail)
    : failure_(failure), detail_(std::move(detail)), what_(toString().toUtf8()) {}

QString CosmeticUnlockException::toString() const {
    return QStringLiteral("CosmeticUnlockException(CosmeticUnlockFailure.") + cosmeticFailureName(failure_) +
           QStringLiteral(", ") + detail_.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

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
    for (const CosmeticItem& item : catalog_.items()) {
        prices_.insert(item.id, item.price);
    }
    const QStringList owned = preferences_.getStringList(kOwnedKey).value_or(QStringList());
    owned_ = QSet<QString>(owned.begin(), owned.end());
    if (const std::optional<QStringList> offered = preferences_.getStringList(kOfferedKey)) {
        offeredIds_ = QSet<QString>(offered->begin(), offered->end());
    }
    if (const std::optional<QString> stored = preferences_.getString(kShopKey)) {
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
    QJsonArray remembered;
    for (const ShopOffer& offer : shop_.offers()) {
        remembered.append(offer.toJson());
    }
    catalog_.addOffers(remembered);
}

QString CosmeticsShopService::url(const QString& path) const {
    return credits_.baseUrl() + path;
}

int CosmeticsShopService::priceOf(const QString& id) const {
    if (const auto offer = shop_.offersById.find(id); offer != shop_.offersById.end()) {
        return offer->second.credits;
    }
    if (const std::optional<CosmeticItem> item = catalog_.byId(id)) {
        return item->price;
    }
    return 0;
}

void CosmeticsShopService::setOwned(const QJsonValue& ids) {
    const QStringList list = texts(ids);
    owned_ = QSet<QString>(list.begin(), list.end());
    preferences_.setStringList(kOwnedKey, sorted(owned_));
    Q_EMIT ownedChanged();
}

void CosmeticsShopService::signedOut() {
    owned_.clear();
    preferences_.setStringList(kOwnedKey, {});
    Q_EMIT ownedChanged();
}

QCoro::Task<void> CosmeticsShopService::refresh() {
    if (credits_.baseUrl().isEmpty()) {
        co_return;
    }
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
        if (!offerValue.isUndefined() && !offerValue.isNull() && !offerValue.isArray()) {
            wrongType("\"offers\"");
        }
        const QJsonArray offers = offerValue.toArray();
        catalog_.addOffers(offers);
        if (!offers.isEmpty()) {
            QHash<QString, int> prices;
            for (const QJsonValue& element : offers) {
                const QJsonObject offer = element.toObject();
                if (offer.value(QStringLiteral("id")).isString()) {
                    prices.insert(
                        offer.value(QStringLiteral("id")).toString(),
                        number(offer.value(QStringLiteral("credits")), 0, "an offer's \"credits\""));
                }
            }
            prices_ = prices;
            offeredIds_ = QSet<QString>(prices.keyBegin(), prices.keyEnd());
            preferences_.setStringList(kOfferedKey, sorted(*offeredIds_));
            Q_EMIT pricesChanged();
        }
        CosmeticsShop next = CosmeticsShop::fromJson(answer);
        if (offers.isEmpty()) {
            next.offersById = shop_.offersById;
            next.offerOrder = shop_.offerOrder;
        }
        shop_ = next;
        preferences_.setString(
            kShopKey, QString::fromUtf8(QJsonDocument(shop_.toJson()).toJson(QJsonDocument::Compact)));
        Q_EMIT shopChanged();
        setOwned(answer.value(QStringLiteral("owned")));
        const QJsonValue balance = answer.value(QStringLiteral("balance"));
        if (balance.isDouble()) {
            credits_.applyBalance(qint64(std::trunc(balance.toDouble())));
        }
    } catch (const std::exception& e) {
        if (self) {
            qCDebug(lcCosmeticsShop).noquote() << "Cosmetics: could not refresh ownership:" << e.what();
        }
    }
}

QCoro::Task<void> CosmeticsShopService::unlock(QString id) {
    QPointer<CosmeticsShopService> self(this);
    HttpResponse response;
    try {
        const QString path =
            QStringLiteral("/cosmetics/") + HttpService::pathSegment(id) + QStringLiteral("/unlock");
        response = co_await http_.post(url(path));
    } catch (const std::exception& e) {
        throw CosmeticUnlockException(ErrorMessages::isNetworkError(e) ? CosmeticUnlockFailure::offline
                                                                       : CosmeticUnlockFailure::generic,
                                      QString::fromUtf8(e.what()));
    }
    if (!self) {
        co_return;
    }
    switch (response.statusCode) {
        case 200: {
            const QJsonObject body = QJsonDocument::fromJson(response.body.toUtf8()).object();
            setOwned(body.value(QStringLiteral("owned")));
            const QJsonValue balance = body.value(QStringLiteral("new_balance"));
            if (balance.isDouble()) {
                credits_.applyBalance(qint64(std::trunc(balance.toDouble())));
            }
            const QJsonValue spent = body.value(QStringLiteral("credits_spent"));
            Analytics::creditsSpent(CreditItem::cosmetic,
                                    spent.isDouble() ? qint64(spent.toDouble()) : priceOf(id));
            co_return;
        }
        case 402:
            throw CosmeticUnlockException(CosmeticUnlockFailure::insufficientCredits, detailOf(response));
        case 404:
            throw CosmeticUnlockException(CosmeticUnlockFailure::notForSale, detailOf(response));
        case 409: {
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
    const QJsonObject body = document.isObject() ? document.object() : QJsonObject();
    switch (response.statusCode) {
        case 200: {
            setOwned(body.value(QStringLiteral("owned")));
            const QJsonValue balance = body.value(QStringLiteral("new_balance"));
            if (balance.isDouble()) {
                credits_.applyBalance(qint64(std::trunc(balance.toDouble())));
            }
            const QJsonValue spent = body.value(QStringLiteral("credits_spent"));
            Analytics::creditsSpent(CreditItem::cosmeticPack,
                                    spent.isDouble() ? qint64(spent.toDouble()) : expectedCost);
            async::detach(refresh(), QStringLiteral("CosmeticsShop"));
            co_return texts(body.value(QStringLiteral("granted")));
        }
        case 402:
            throw PackUnlockException(PackUnlockFailure::insufficientCredits, std::nullopt,
                                      detailOf(response));
        case 404:
            async::detach(refresh(), QStringLiteral("CosmeticsShop"));
            throw PackUnlockException(PackUnlockFailure::notForSale, std::nullopt, detailOf(response));
        case 409: {
            if (body.value(QStringLiteral("code")) == QJsonValue(QStringLiteral("price_changed"))) {
                const QJsonValue credits = body.value(QStringLiteral("credits"));
                throw PackUnlockException(PackUnlockFailure::priceChanged,
                                          credits.isDouble()
                                              ? std::optional<int>(int(std::trunc(credits.toDouble())))
                                              : std::nullopt);
            }
            co_await refresh();
            co_return QStringList();
        }
        default:
            throw PackUnlockException(PackUnlockFailure::generic, std::nullopt,
                                      QStringLiteral("HTTP %1").arg(response.statusCode));
    }
}

}  // namespace zt
