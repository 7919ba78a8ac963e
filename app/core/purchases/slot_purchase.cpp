#include "core/purchases/slot_purchase.h"

#include <QJsonDocument>
#include <algorithm>

#include "core/errors/error_messages.h"
#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

int wholeOr(const QJsonObject& json, QLatin1StringView key, int fallback) {
    const QJsonValue v = json.value(key);
    if (wire::isAbsent(v)) {
        return fallback;
    }
    if (!v.isDouble()) {
        wire::typeError(key, "number");
    }
    return wire::truncatedInt(v).value_or(fallback);
}

}  // namespace

SlotInfo SlotInfo::fromJson(const QJsonObject& json) {
    SlotInfo s;
    s.used = wholeOr(json, "used"_L1, 0);
    s.limit = wholeOr(json, "limit"_L1, 0);
    s.packSize = wholeOr(json, "pack_size"_L1, 1);
    s.packCost = wholeOr(json, "pack_cost_credits"_L1, 0);
    s.priceStep = wholeOr(json, "price_step"_L1, 0);
    s.max = wholeOr(json, "max"_L1, 0);
    if (!wire::isAbsent(json.value("packs_left"_L1))) {
        s.packsLeft = wholeOr(json, "packs_left"_L1, 0);
    }
    return s;
}

int SlotInfo::packsLeftCount() const {
    if (packsLeft) {
        return std::max(0, *packsLeft);
    }
    if (limit < max && packSize > 0) {
        return (max - limit + packSize - 1) / packSize;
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
    return static_cast<int>(std::min<qint64>(qint64(packs) * packSize, max - limit));
}

int SlotInfo::costOf(int packs) const {
    if (packs <= 0) {
        return 0;
    }
    return packs * packCost + priceStep * packs * (packs - 1) / 2;
}

SlotInfo SlotInfo::copyWith(int newUsed) const {
    SlotInfo copy = *this;
    copy.used = newUsed;
    return copy;
}

SlotInfo SlotInfo::afterPurchase(const SlotPurchaseResult& result) const {
    const int bought = packSize >= 1 ? (result.added + packSize - 1) / packSize : 0;
    SlotInfo next = *this;
    next.limit = result.limit;
    if (packsLeft && bought > 0 && *packsLeft - bought < 1 && result.limit < max) {
        next.packCost = packCost + priceStep * (bought - 1);
        next.priceStep = 0;
        next.packsLeft.reset();
        return next;
    }
    next.packCost = packCost + bought * priceStep;
    if (packsLeft) {
        next.packsLeft = std::max(0, *packsLeft - bought);
    }
    return next;
}

SlotPurchaseResult SlotPurchaseResult::fromJson(const QJsonObject& json) {
    SlotPurchaseResult r;
    r.limit = wholeOr(json, "limit"_L1, 0);
    r.added = wholeOr(json, "added"_L1, 0);
    r.creditsSpent = wholeOr(json, "credits_spent"_L1, 0);
    r.newBalance = wholeOr(json, "new_balance"_L1, 0);
    return r;
}

QJsonObject slotPurchaseBody(int expectedCost, int packs) {
    return QJsonObject{{"packs"_L1, packs}, {"expected_cost"_L1, expectedCost}};
}

QString serverErrorMessage(const HttpResponse& response, const QString& fallback) {
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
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
