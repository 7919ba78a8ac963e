/*
 * Turns answers of the chat service into typed failures and seat offers. Channel and seat failures
 * are chosen by HTTP status, with the body adding detail such as a new price, a refusal or the
 * server's own text. Seat offers are read leniently at the top, where missing numbers have
 * fallbacks, but strictly for the pack on sale, which is dropped as a whole if its seats or price
 * do not read. Nothing here sends requests or keeps state; each function depends on its arguments
 * alone.
 */
#include "core/services/chat_service_types.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/errors/error_messages.h"
#include "core/purchases/slot_purchase.h"
#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// These names become part of what() in ChannelException, so changing one changes that text. The
// switch has no default, which lets a compiler warn about a kind that was not handled; other
// leaves the switch and meets the final return.
QString channelErrorKindName(ChannelErrorKind kind) {
    switch (kind) {
        case ChannelErrorKind::insufficientCredits:
            return u"insufficientCredits"_s;
        case ChannelErrorKind::priceChanged:
            return u"priceChanged"_s;
        case ChannelErrorKind::conflict:
            return u"conflict"_s;
        case ChannelErrorKind::nameRefused:
            return u"nameRefused"_s;
        case ChannelErrorKind::notAllowed:
            return u"notAllowed"_s;
        case ChannelErrorKind::gone:
            return u"gone"_s;
        case ChannelErrorKind::other:
            break;
    }
    return u"other"_s;
}

ChannelException::ChannelException(ChannelErrorKind kind, int status, std::optional<int> newPrice,
                                   std::optional<ContentRefusal> refusal)
    : std::runtime_error(u"ChannelException(ChannelErrorKind.%1, %2)"_s.arg(channelErrorKindName(kind))
                             .arg(status)
                             .toStdString()),
      kind_(kind),
      status_(status),
      newPrice_(newPrice),
      refusal_(std::move(refusal)) {}

// Looks for a content refusal first, because the status switch below knows nothing of the body and
// would lose it.
ChannelException ChannelException::of(const HttpResponse& response) {
    const int status = response.statusCode;
    if (auto refusal = ContentRefusal::fromResponse(status, response.body.toUtf8())) {
        return ChannelException(ChannelErrorKind::other, status, std::nullopt, refusal);
    }
    std::optional<int> price;
    // The price decides between the two meanings of 409. {"error": "price_changed", "credits": 50}
    // gives priceChanged with 50; if credits is the string "50" or the fraction 12.5, price stays
    // empty and the kind is conflict.
    if (status == 409) {
        const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
        const QJsonObject body = doc.object();
        if (doc.isObject() && body.value("error"_L1).toString() == "price_changed"_L1 &&
            body.value("credits"_L1).isDouble()) {
            price = wire::countInt(body.value("credits"_L1));
        }
    }
    ChannelErrorKind kind = ChannelErrorKind::other;
    switch (status) {
        case 402:
            kind = ChannelErrorKind::insufficientCredits;
            break;
        case 409:
            kind = price ? ChannelErrorKind::priceChanged : ChannelErrorKind::conflict;
            break;
        case 400:
            kind = ChannelErrorKind::nameRefused;
            break;
        case 403:
            kind = ChannelErrorKind::notAllowed;
            break;
        case 404:
            kind = ChannelErrorKind::gone;
            break;
        default:
            break;
    }
    // A price is read only for a 409 and always selects priceChanged there, so the exceptions
    // built here have newPrice exactly when their kind is priceChanged.
    return ChannelException(kind, status, price);
}

std::optional<SeatPack> SeatPack::fromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const std::optional<int> seats = wire::wholeInt(o.value("seats_added"_L1));
    // Besides refusing an empty pack, this keeps the division by seatsAdded further down from
    // dividing by zero.
    if (!seats || *seats <= 0) {
        return std::nullopt;
    }
    // A price that does not read (a fraction, below 0, past 32 bits, another type) is no offer: the
    // client never asks for a pack at a price it made up.
    const QJsonValue credits = o.value("credits"_L1);
    // An absent price means 0, a pack that costs nothing. A price that is present but unreadable
    // leaves this empty, and the pack is dropped just below.
    const std::optional<int> price =
        wire::isAbsent(credits) ? std::optional<int>(0) : wire::countInt(credits);
    if (!price) {
        return std::nullopt;
    }
    SeatPack pack;
    pack.seatsAdded = *seats;
    // For 100 credits and 3 seats without "seat_credits", the price per seat below is (100 + 3 -
    // 1) / 3 = 34, so three single seats never add up to less than the pack.
    pack.credits = *price;
    // Else the price per seat rounded up, in 64 bits so that a price near the limit cannot overflow.
    pack.seatCredits = wire::countInt(o.value("seat_credits"_L1))
                           .value_or(int((qint64(pack.credits) + pack.seatsAdded - 1) / pack.seatsAdded));
    return pack;
}

SeatOffer SeatOffer::fromJson(const QJsonObject& json) {
    SeatOffer offer;
    offer.maxParticipants = wire::wholeInt(json.value("max_participants"_L1)).value_or(0);
    offer.max = wire::wholeInt(json.value("max"_L1)).value_or(offer.maxParticipants);
    offer.next = SeatPack::fromJson(json.value("next"_L1));
    const QJsonValue costs = json.value("costs"_L1);
    // Costs are read only beside a readable next pack, so sellsAnyNumber() is false whenever there
    // is no pack to buy.
    if (offer.next && costs.isArray()) {
        for (const QJsonValue& c : costs.toArray()) {
            if (const std::optional<int> credits = wire::countInt(c)) {
                offer.costs.append(*credits);
            }
        }
    }
    return offer;
}

// For requests that got no answer at all, and so have no status to go by; seatExceptionFor handles
// those that did.
SeatPurchaseException seatTransportException(const std::exception_ptr& failure) {
    return {u"Failed to reach seats"_s, ErrorMessages::isNetworkError(failure)
                                            ? SeatPurchaseErrorKind::offline
                                            : SeatPurchaseErrorKind::generic};
}

// The texts for 404 and 429 are fixed, while 403, 402 and 409 pass the answer to
// serverErrorMessage with a fallback. The action appears only in the default case: "add seats"
// with status 500 gives "Failed to add seats (500)".
SeatPurchaseException seatExceptionFor(const HttpResponse& response, const QString& action) {
    switch (response.statusCode) {
        case 404:
            return {u"Chat not found."_s, SeatPurchaseErrorKind::notFound};
        case 403:
            return {serverErrorMessage(response, u"Only the chat owner can add seats."_s),
                    SeatPurchaseErrorKind::notOwner};
        case 402:
            return {serverErrorMessage(response, u"Not enough credits to add seats."_s),
                    SeatPurchaseErrorKind::insufficientCredits};
        case 409:
            return {serverErrorMessage(response, u"This chat's seats changed."_s),
                    SeatPurchaseErrorKind::conflict};
        case 429:
            return {u"You are acting too fast."_s, SeatPurchaseErrorKind::rateLimited};
        default:
            return {u"Failed to %1 (%2)"_s.arg(action).arg(response.statusCode),
                    SeatPurchaseErrorKind::generic};
    }
}

}  // namespace zt
