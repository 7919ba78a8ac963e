#pragma once
// What every kind of slot (chats, characters, character images, emojis) shares: the slot report the
// service answers, the answer of a purchase, the purchase body, and how failed answers become a
// SlotException with a kind callers act on.
//
//     try { co_await chats.purchaseChatSlot(cost, 1); }
//     catch (const SlotException& e) { if (e.kind() == SlotErrorKind::insufficientCredits) … }
//
// Values without state; reading never looks at anything but the given answer.

#include <QJsonObject>
#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

#include "core/services/http_response.h"

namespace zt {

struct SlotPurchaseResult;

// A slot report. Every key is a whole JSON number within 32 bits, from 0 up but for "packs_left";
// absent or null gives the default.
struct SlotInfo {
    int used = 0;
    int limit = 0;
    int packSize = 1;
    int packCost = 0;
    int priceStep = 0;
    int max = 0;
    std::optional<int> packsLeft;

    // "used", "limit", "pack_size", "pack_cost_credits", "price_step", "max", "packs_left". Throws
    // JsonTypeError for a present value that is no such number.
    static SlotInfo fromJson(const QJsonObject& json);

    // `packs_left` when sent (a negative count as 0); otherwise the packs that still fit below max.
    int packsLeftCount() const;
    // Nothing more can be bought: limit at max, or no pack left.
    bool isAtMax() const;
    // Slots that buying `packs` packs adds, capped at max; 0 at the maximum.
    int addedBy(int packs) const;
    int nextPackSize() const { return addedBy(1); }
    // The price of `packs` packs in one purchase: each pack costs `priceStep` more than the one before.
    // None when the price does not fit 32 bits: no purchase can be asked for at it.
    std::optional<int> costOf(int packs) const;
    SlotInfo copyWith(int used) const;
    // The report right after `result`, before the service is asked again. When a purchase used up
    // the stepped packs while slots remain below max, further packs cost the last price paid.
    SlotInfo afterPurchase(const SlotPurchaseResult& result) const;

    bool operator==(const SlotInfo&) const = default;
};

struct SlotPurchaseResult {
    int limit = 0;  // slots owned after the purchase
    int added = 0;
    int creditsSpent = 0;
    int newBalance = 0;
    // Not on the wire: the slots asked for, set only when more than one pack was bought.
    std::optional<int> requested;

    // "limit", "added", "credits_spent", "new_balance", each 0 when absent; throws JsonTypeError for
    // a present value that is not a count.
    static SlotPurchaseResult fromJson(const QJsonObject& json);

    bool operator==(const SlotPurchaseResult&) const = default;
};

// {"packs": packs, "expected_cost": expectedCost}.
QJsonObject slotPurchaseBody(int expectedCost, int packs);

enum class SlotErrorKind { notFound, notOwner, insufficientCredits, conflict, rateLimited, offline, generic };

class SlotException : public std::runtime_error {
public:
    SlotException(const QString& message, SlotErrorKind kind)
        : std::runtime_error(message.toStdString()), message_(message), kind_(kind) {}
    const QString& message() const { return message_; }
    SlotErrorKind kind() const { return kind_; }

private:
    QString message_;
    SlotErrorKind kind_;
};

// The answer's "error" text, trimmed, when the body is a JSON object whose "error" is a text that is
// not blank; otherwise `fallback`. Never throws.
QString serverErrorMessage(const HttpResponse& response, const QString& fallback);

// By status: 402 insufficientCredits, 403 notOwner, 409 conflict (each the server's text or a default),
// 404 notFound, 429 rateLimited, anything else generic "Failed to <action> (<status>)".
SlotException slotExceptionFor(const HttpResponse& response, const QString& action);

// "Failed to <action>", offline when the failure is a lost connection, else generic.
SlotException slotTransportException(const std::exception_ptr& failure, const QString& action);

}  // namespace zt
