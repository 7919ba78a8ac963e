/*
 * Turns the service's slot reports and purchase answers into values, works out what a number of
 * packs adds and costs, and maps failed requests to a SlotException with a kind. packsLeftCount()
 * decides how many packs remain, and isAtMax() and addedBy() build on it. costOf() and
 * afterPurchase() do their sums in 64 bits through times(), plus() and asInt(), where an empty
 * optional stands for a price that does not fit. A report is not changed in place: copyWith() and
 * afterPurchase() return a changed copy.
 */
#include "core/purchases/slot_purchase.h"

#include <QJsonDocument>
#include <algorithm>
#include <limits>

#include "core/errors/error_messages.h"
#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts and prices are whole numbers from 0 up within 32 bits; anything else fails the read.
int countOr(const QJsonObject& json, QLatin1StringView key, int fallback) {
    return wire::optCount(json, key).value_or(fallback);
}

// 64-bit arithmetic that reports an overflow instead of wrapping.
std::optional<qint64> times(qint64 a, qint64 b) {
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
        return std::nullopt;
    }
    return r;
}

// Takes optionals so that an overflow in times() passes through to asInt() without a check at each
// step.
std::optional<qint64> plus(std::optional<qint64> a, std::optional<qint64> b) {
    qint64 r = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &r)) {
        return std::nullopt;
    }
    return r;
}

std::optional<int> asInt(std::optional<qint64> v) {
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(*v);
}

}  // namespace

SlotInfo SlotInfo::fromJson(const QJsonObject& json) {
    SlotInfo s;
    s.used = countOr(json, "used"_L1, 0);
    s.limit = countOr(json, "limit"_L1, 0);
    // A missing pack size counts as 1, but a sent 0 stays 0, so code that divides by packSize has
    // to test it first.
    s.packSize = countOr(json, "pack_size"_L1, 1);
    s.packCost = countOr(json, "pack_cost_credits"_L1, 0);
    s.priceStep = countOr(json, "price_step"_L1, 0);
    s.max = countOr(json, "max"_L1, 0);
    // The one field that may be negative (it then means none left).
    s.packsLeft = wire::optInt(json, "packs_left"_L1);
    return s;
}

int SlotInfo::packsLeftCount() const {
    if (packsLeft) {
        return std::max(0, *packsLeft);
    }
    if (limit < max && packSize > 0) {
        // Rounds up, since a last pack that fits only in part still counts: limit 10, max 21 and
        // packs of 5 leave 11 slots, and (11 + 4) / 5 = 3 packs.
        return int((qint64(max) - limit + packSize - 1) / packSize);
    }
    return 0;
}

bool SlotInfo::isAtMax() const {
    return limit >= max || packsLeftCount() == 0;
}

int SlotInfo::addedBy(int packs) const {
    if (packs <= 0 || isAtMax()) {
        return 0;
    }
    // With limit 10, max 21 and packs of 5, three packs add 11 slots, not 15. The product is made
    // in 64 bits so that it cannot wrap before the cap.
    return static_cast<int>(std::min<qint64>(qint64(packs) * packSize, max - limit));
}

std::optional<int> SlotInfo::costOf(int packs) const {
    if (packs <= 0) {
        return 0;
    }
    // packs × cost + step × packs × (packs − 1) / 2; packs × (packs − 1) is even, so halving it first
    // keeps the sum exact. Any step past 64 bits or a total past 32 bits is no price.
    const qint64 pairs = qint64(packs) * (packs - 1) / 2;
    const std::optional<qint64> stepped = times(priceStep, pairs);
    // With a cost of 10 and a step of 5, three packs give 30 + 5 × 3 = 45, which is 10 + 15 + 20.
    return asInt(plus(times(packs, packCost), stepped));
}

SlotInfo SlotInfo::copyWith(int newUsed) const {
    SlotInfo copy = *this;
    copy.used = newUsed;
    return copy;
}

SlotInfo SlotInfo::afterPurchase(const SlotPurchaseResult& result) const {
    // The answer counts slots, not packs, so a capped last pack is rounded up to a whole one: 11
    // slots in packs of 5 are 3 packs. A pack size of 0 gives 0 packs and leaves the price as it
    // was.
    const int bought = packSize >= 1 ? int((qint64(result.added) + packSize - 1) / packSize) : 0;
    SlotInfo next = *this;
    next.limit = result.limit;
    // A next price past 32 bits is no price the client knows: nothing more is offered until the
    // service is asked again.
    const auto unpriced = [&] {
        next.packsLeft = 0;
        return next;
    };
    if (packsLeft && bought > 0 && qint64(*packsLeft) - bought < 1 && result.limit < max) {
        // The last pack bought cost packCost + step × (bought − 1): 10 + 5 × 2 = 20 after three
        // packs. With the step at 0 that price holds for later packs, and with packsLeft empty
        // their number follows from limit and max.
        const std::optional<int> last = asInt(plus(packCost, times(priceStep, qint64(bought) - 1)));
        if (!last) {
            return unpriced();
        }
        next.packCost = *last;
        next.priceStep = 0;
        next.packsLeft.reset();
        return next;
    }
    // The next pack costs one step more for each pack bought: 10 + 5 × 3 = 25 after three.
    const std::optional<int> cost = asInt(plus(packCost, times(priceStep, bought)));
    if (!cost) {
        return unpriced();
    }
    next.packCost = *cost;
    if (packsLeft) {
        next.packsLeft = int(std::max<qint64>(0, qint64(*packsLeft) - bought));
    }
    return next;
}

SlotPurchaseResult SlotPurchaseResult::fromJson(const QJsonObject& json) {
    SlotPurchaseResult r;
    r.limit = countOr(json, "limit"_L1, 0);
    r.added = countOr(json, "added"_L1, 0);
    r.creditsSpent = countOr(json, "credits_spent"_L1, 0);
    r.newBalance = countOr(json, "new_balance"_L1, 0);
    return r;
}

QJsonObject slotPurchaseBody(int expectedCost, int packs) {
    // Both arguments are int, so swapping them would still compile: the cost comes first, then the
    // packs.
    return QJsonObject{{"packs"_L1, packs}, {"expected_cost"_L1, expectedCost}};
}

QString serverErrorMessage(const HttpResponse& response, const QString& fallback) {
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
    // A body that does not parse gives a null document, which is no object, and so ends at the
    // fallback.
    if (doc.isObject()) {
        const QJsonValue error = doc.object().value("error"_L1);
        if (error.isString()) {
            const QString text = error.toString().trimmed();
            if (!text.isEmpty()) {
                return text;
            }
        }
    }
    return fallback;
}

SlotException slotExceptionFor(const HttpResponse& response, const QString& action) {
    switch (response.statusCode) {
        case 402:
            return {serverErrorMessage(response, u"Not enough credits."_s),
                    SlotErrorKind::insufficientCredits};
        case 403:
            return {serverErrorMessage(response, u"You can't change this."_s), SlotErrorKind::notOwner};
        case 404:
            return {u"Not found."_s, SlotErrorKind::notFound};
        case 409:
            return {serverErrorMessage(response, u"This limit changed — try again."_s),
                    SlotErrorKind::conflict};
        case 429:
            return {u"You are acting too fast — please slow down."_s, SlotErrorKind::rateLimited};
        default:
            return {u"Failed to %1 (%2)"_s.arg(action).arg(response.statusCode), SlotErrorKind::generic};
    }
}

SlotException slotTransportException(const std::exception_ptr& failure, const QString& action) {
    return {u"Failed to "_s + action,
            ErrorMessages::isNetworkError(failure) ? SlotErrorKind::offline : SlotErrorKind::generic};
}

}  // namespace zt
