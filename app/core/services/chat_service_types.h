#pragma once
// The typed failures of the chat service and the small values its seat and join-request calls take
// and give. Callers act on these; every other failure of the chat service is a zt::Exception whose
// message names the operation (see chat_service.h).
//
// Text forms (what()/failureText): "Chat gone: <id>", "Failed to join chat: <status>",
// "Participant action refused: <status>", "ChannelException(ChannelErrorKind.<kind>, <status>)".

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

#include "core/errors/app_exception.h"
#include "core/services/http_response.h"
#include "features/chat/domain/channels.h"
#include "features/chat/domain/chat_records.h"
#include "features/chat/domain/content_refusal.h"

namespace zt {

// The chat is full (invitations, approvals, threads): the service's text or a fallback with the status.
class ChatFullException : public Exception {
public:
    explicit ChatFullException(QString message) : Exception(std::move(message), FailureKind::service) {}
    QString typeName() const override { return QStringLiteral("ChatFullException"); }
};

// The chat no longer exists on the service (its messages answered 404).
class ChatGoneException : public std::runtime_error {
public:
    explicit ChatGoneException(const QString& chatId)
        : std::runtime_error("Chat gone: " + chatId.toStdString()), chatId_(chatId) {}
    const QString& chatId() const { return chatId_; }

private:
    QString chatId_;
};

class JoinChatException : public std::runtime_error {
public:
    explicit JoinChatException(int status)
        : std::runtime_error("Failed to join chat: " + std::to_string(status)), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Kick, block or unblock refused; the answer's text is not kept.
class ParticipantActionException : public std::runtime_error {
public:
    explicit ParticipantActionException(int status)
        : std::runtime_error("Participant action refused: " + std::to_string(status)), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

QString channelErrorKindName(ChannelErrorKind kind);

// A refused channel call. `newPrice` is set for a price change (409 "price_changed" with "credits"),
// `refusal` for a moderation refusal (422).
class ChannelException : public std::runtime_error {
public:
    ChannelException(ChannelErrorKind kind, int status, std::optional<int> newPrice = std::nullopt,
                     std::optional<ContentRefusal> refusal = std::nullopt);

    // The failure of a channel answer: a 422 refusal reads as other with the refusal; 402
    // insufficientCredits; 409 priceChanged with a new price, else conflict; 400 nameRefused; 403
    // notAllowed; 404 gone; anything else other.
    static ChannelException of(const HttpResponse& response);

    ChannelErrorKind kind() const { return kind_; }
    int status() const { return status_; }
    std::optional<int> newPrice() const { return newPrice_; }
    const std::optional<ContentRefusal>& refusal() const { return refusal_; }

private:
    ChannelErrorKind kind_;
    int status_;
    std::optional<int> newPrice_;
    std::optional<ContentRefusal> refusal_;
};

// The service has no route for the requests to all of the user's chats (404): read them per chat.
class IncomingJoinRequestsUnavailable : public std::runtime_error {
public:
    IncomingJoinRequestsUnavailable() : std::runtime_error("IncomingJoinRequestsUnavailable") {}
};

// One pack of seats the service offers next.
struct SeatPack {
    int seatsAdded = 0;
    int credits = 0;
    int seatCredits = 0;  // per seat; "seat_credits", else credits ÷ seats rounded up

    // None unless an object whose "seats_added" is a whole number above 0 within 32 bits and whose
    // "credits", when given, a whole count within 32 bits (a price that does not read is no offer).
    static std::optional<SeatPack> fromJson(const QJsonValue& json);
    bool operator==(const SeatPack&) const = default;
};

// A chat's seats and what more would cost.
struct SeatOffer {
    int maxParticipants = 0;
    int max = 0;  // the most seats a chat can have; "max", else maxParticipants
    std::optional<SeatPack> next;
    QList<int> costs;  // empty without a next pack or when "costs" is not a list

    static SeatOffer fromJson(const QJsonObject& json);
    // Any number of seats up to the costs' length can be bought, not only whole packs.
    bool sellsAnyNumber() const { return !costs.isEmpty(); }
    bool operator==(const SeatOffer&) const = default;
};

// "Failed to reach seats", offline for a lost connection, else generic.
SeatPurchaseException seatTransportException(const std::exception_ptr& failure);
// By status: 404, 403, 402, 409 (the server's text where it has one), 429, else generic
// "Failed to <action> (<status>)".
SeatPurchaseException seatExceptionFor(const HttpResponse& response, const QString& action);

// Where an approved join request goes: "new" (a new thread), "starter" (the chat itself) or the chat id
// of an existing thread.
class ApproveInto {
public:
    static ApproveInto newThread() { return ApproveInto(QStringLiteral("new")); }
    static ApproveInto starter() { return ApproveInto(QStringLiteral("starter")); }
    static ApproveInto thread(const QString& chatId) { return ApproveInto(chatId); }

    const QString& value() const { return value_; }
    bool isNew() const { return value_ == QLatin1String("new"); }
    bool operator==(const ApproveInto&) const = default;

private:
    explicit ApproveInto(QString value) : value_(std::move(value)) {}
    QString value_;
};

}  // namespace zt
