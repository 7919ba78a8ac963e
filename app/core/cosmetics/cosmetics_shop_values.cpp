// The shop's answer and cache as values: dates, offers, packs and their quotes. Kept apart from the
// service so that the readers build and run on their own (the sanitizer build of the wire readers).

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/cosmetics/cosmetics_shop_json.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/errors/format_exception.h"
#include "features/chat/domain/json_values.h"

namespace zt {

namespace shop_json {

void wrongType(const char* what) {
    // Callers put the JSON quotes into `what` themselves, giving for example: shop: "offers" has a
    // wrong type.
    throw FormatException(QStringLiteral("shop: %1 has a wrong type").arg(QLatin1String(what)));
}

std::optional<QString> optionalText(const QJsonValue& value) {
    // A value of another type reads as absent instead of throwing, which suits fields the shop can
    // do without.
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

int number(const QJsonValue& value, int fallback, const char* what) {
    if (wire::isAbsent(value)) {
        return fallback;
    }
    const std::optional<int> n = wire::countInt(value);
    if (!n) {
        // wrongType does not return, so the dereference below is reached only with a value. 250
        // passes, while "250" as a text throws.
        wrongType(what);
    }
    return *n;
}

QStringList texts(const QJsonValue& value) {
    QStringList list;
    // toArray gives an empty list for anything that is no array, so callers that must refuse a
    // wrong type check it beforehand. Order and duplicates are kept.
    for (const QJsonValue& element : value.toArray()) {
        if (element.isString()) {
            list.append(element.toString());
        }
    }
    return list;
}

QStringList sorted(const QSet<QString>& ids) {
    // A QSet has no dependable order; sorting makes equal sets produce equal stored lists.
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace shop_json

namespace {

using shop_json::number;
using shop_json::optionalText;
using shop_json::sorted;
using shop_json::texts;
using shop_json::wrongType;

// Expects the caller to have checked that "id" is a text, as CosmeticsShop::fromJson does. Bad
// numbers throw, whereas bad texts and dates merely leave their field unset.
ShopOffer offerFromJson(const QJsonObject& json) {
    ShopOffer offer;
    offer.id = json.value(QStringLiteral("id")).toString();
    offer.credits = number(json.value(QStringLiteral("credits")), 0, "an offer's \"credits\"");
    offer.kind = optionalText(json.value(QStringLiteral("kind")));
    offer.name = optionalText(json.value(QStringLiteral("name")));
    // Only a JSON true counts; 1 or "true" reads as false.
    offer.still = json.value(QStringLiteral("still")) == QJsonValue(true);
    offer.until = parseShopDate(json.value(QStringLiteral("until")));
    offer.added = parseShopDate(json.value(QStringLiteral("added")));
    const QJsonValue owners = json.value(QStringLiteral("owners"));
    // Tested here and not left to number's fallback, so that an unknown owner count stays none and
    // differs from a count of 0.
    if (!owners.isUndefined() && !owners.isNull()) {
        offer.owners = number(owners, 0, "an offer's \"owners\"");
    }
    return offer;
}

// Faults have two grades: without a text id or an item list the pack is skipped, but a wrong type
// in a checked key throws and so refuses the whole answer.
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
    // A pack without a name shows its id.
    pack.name = name.isString() ? name.toString() : pack.id;
    pack.discountPercent = number(json.value(QStringLiteral("discount_percent")), 30, "\"discount_percent\"");
    // number() only rules out negatives, so the upper end is checked here: 100 passes and makes
    // the rest free, 101 throws.
    if (pack.discountPercent > 100) {
        wrongType("\"discount_percent\"");  // a percentage off: 0 to 100
    }
    const QJsonValue owned = json.value(QStringLiteral("owned"));
    if (!owned.isUndefined() && !owned.isNull() && !owned.isArray()) {
        wrongType("a pack's \"owned\"");
    }
    const QStringList ownedIds = texts(owned);
    // The ownership the service's figures were computed for; quote uses those figures only while
    // it still matches.
    pack.owned = QSet<QString>(ownedIds.begin(), ownedIds.end());
    pack.creditsSingle = number(json.value(QStringLiteral("credits_single")), 0, "\"credits_single\"");
    pack.credits = number(json.value(QStringLiteral("credits")), 0, "a pack's \"credits\"");
    pack.creditsAll = number(json.value(QStringLiteral("credits_all")), 0, "\"credits_all\"");
    pack.until = parseShopDate(json.value(QStringLiteral("until")));
    return pack;
}

// A plain date whose year has more or fewer than four digits, as shopDateText writes a day that a zone
// moved past year 9999 (or before year 1): "10000-01-01", "-0001-12-31".
QDate expandedYearDate(const QString& text) {
    // At most nine year digits, so that toInt cannot overflow. The anchors reject a date followed
    // by a time.
    static const QRegularExpression form(QStringLiteral("^([+-]?\\d{1,9})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return QDate();
    }
    // A month or day out of range, as in "10000-13-01", gives an invalid date, which the caller
    // treats as not matched.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

}  // namespace

std::optional<QDateTime> parseShopDate(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString().trimmed();
    // A plain date; QDate would also take the date part of a date and time and drop its zone.
    QDate day = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : expandedYearDate(text);
    // Reached by dates with a time and by texts that are no date. "2025-01-31" has ten characters
    // and is settled above, as is "10000-01-01" through expandedYearDate.
    if (!day.isValid()) {
        const QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!stamp.isValid()) {
            return std::nullopt;
        }
        // A stamp with a zone takes its day from UTC: "2025-01-31T23:30:00-02:00" is 01:30 on the
        // next day there and gives 1 February. Without a zone the written day stands.
        day = stamp.timeSpec() == Qt::LocalTime ? stamp.date() : stamp.toUTC().date();
    }
    // Only the calendar day is carried over, placed at local midnight, so shopDateText writes the
    // same day back.
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

QString shopDateText(const QDateTime& date) {
    const QDate day = date.date();
    // Years outside 1 … 9999 keep their sign and digits, which parseShopDate reads back.
    const int year = day.year();
    // The sign is set apart so that the padding to four applies to the digits alone: year -1 gives
    // "-0001", year 10000 stays "10000".
    const QString yearText = (year < 0 ? QStringLiteral("-") : QString()) +
                             QStringLiteral("%1").arg(std::abs(year), 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3")
        .arg(yearText)
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Writes the keys offerFromJson reads, since the cached shop is parsed by the same reader. Unset
// fields are left out and so come back unset.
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

// Splits the pack's items into owned and missing, then picks between the service's figures and its
// own sum. Both sides of the comparison are limited to the pack's items, so owning other cosmetics
// does not matter.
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
    // If the service saw A as owned in a pack of A, B and C, an account with just A gets the
    // service's figures; once it also owns B, the price of C is computed here.
    if (have == sawOwned) {
        result.singleTotal = creditsSingle;
        // A complete pack costs nothing, whatever figure the service sent.
        result.price = result.missing.isEmpty() ? 0 : credits;
        return result;
    }
    // Summed in 64 bits: item prices and the percentage are bounded by their readers, so neither the
    // sum nor the discounted product can overflow; a total past 32 bits is no price to ask for.
    qint64 single = 0;
    for (const QString& item : result.missing) {
        // A negative price counts as 0, so that it cannot lower the total.
        single += std::max(0, priceOf(item));
    }
    // Integer rounding to the nearest multiple of 5, halves upwards. With 30 percent off, 130
    // gives (9100 + 250) / 500 = 18, times 5 is 90; 125 gives 87.5 before rounding and also ends
    // at 90. A sum of 0 stays 0.
    const qint64 price = ((100 - std::clamp(discountPercent, 0, 100)) * single + 250) / 500 * 5;
    // Both totals stay 0 here, so callers must look at `priced` before taking the price as free;
    // `missing` is filled all the same.
    if (single > std::numeric_limits<int>::max()) {
        result.priced = false;
        return result;
    }
    result.singleTotal = int(single);
    result.price = int(price);
    return result;
}

QJsonObject ShopPack::toJson() const {
    // Items keep their order, while the owned set is sorted so that an unchanged pack is written
    // the same way each time.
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
        // at() throws for an id missing from the map, so offerOrder and offersById must be changed
        // together.
        list.append(offersById.at(id));
    }
    return list;
}

// Builds a fresh value from a server answer or from the cache, which share one format. An
// exception leaves the caller's current shop untouched.
CosmeticsShop CosmeticsShop::fromJson(const QJsonObject& json) {
    CosmeticsShop shop;
    shop.shop = json.value(QStringLiteral("shop")) == QJsonValue(true);
    const QJsonValue offers = json.value(QStringLiteral("offers"));
    if (!offers.isUndefined() && !offers.isNull() && !offers.isArray()) {
        wrongType("\"offers\"");
    }
    for (const QJsonValue& element : offers.toArray()) {
        // An element without a text id cannot be looked up and is skipped, but a bad number in one
        // that has an id throws.
        if (!element.isObject() || !element.toObject().value(QStringLiteral("id")).isString()) {
            continue;
        }
        const ShopOffer offer = offerFromJson(element.toObject());
        // The position of the first occurrence is kept: A at 100, B, then A at 80 gives the order
        // A, B with A at 80.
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
    // Written in answer order and not in the map's order by id, so a restored shop lists its
    // offers as before.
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

}  // namespace zt
