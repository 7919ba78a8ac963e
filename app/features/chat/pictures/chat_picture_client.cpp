/*
 * Fetches picture prices and orders new pictures over the chat service's HTTP client, then turns
 * the answers into value types or exceptions. The cost the caller expects travels in a
 * ChatPictureRequest; create posts it under a time limit, ChatPictureResult::fromJson reads a
 * success, and chatPictureErrorFor sorts the other answers by status and error word.
 * chatPictureErrorText finally turns such an exception into a message for the user.
 */
#include "features/chat/pictures/chat_picture_client.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>
#include <cmath>

#include "core/errors/error_messages.h"
#include "core/services/chat_service.h"
#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/locator/locator.h"

Q_LOGGING_CATEGORY(lcChatPicture, "zt.chat.pictures")

namespace zt {

namespace {

// A whole number within 32 bits; a fraction or a larger number reads as not sent.
std::optional<int> integerOf(const QJsonValue& value) {
    return wire::wholeInt(value);
}

// Unreadable text or a non-object gives an empty object, so an error answer can still be sorted by
// its status alone: a 429 with a plain-text body still means rate limited.
QJsonObject objectOf(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject{};
}

}  // namespace

// These words are what toJson sends as "quality".
QString chatPictureQuality(ChatPictureTier tier) {
    return tier == ChatPictureTier::standard ? QStringLiteral("standard") : QStringLiteral("detailed");
}

// The balance is replaced even by none, which clears it.
ChatPicturePrice ChatPicturePrice::withBalance(std::optional<int> value) const {
    ChatPicturePrice copy = *this;
    copy.balance = value;
    return copy;
}

// The conditional selects a field of the copy itself, so the assignment changes that tier's price
// and leaves the other alone.
ChatPicturePrice ChatPicturePrice::withPrice(ChatPictureTier tier, int price) const {
    ChatPicturePrice copy = *this;
    (tier == ChatPictureTier::standard ? copy.standard : copy.detailed) = price;
    return copy;
}

ChatPictureRequest ChatPictureRequest::make(QString chatId, QString description, ChatPictureTier tier,
                                            int expectedCost, std::optional<QString> messageId,
                                            QString requestId) {
    // An id passed in is kept, so a caller can repeat a request under the same id; only an empty
    // one gets a fresh UUID.
    if (requestId.isEmpty()) {
        requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return ChatPictureRequest{std::move(chatId), std::move(description), tier,
                              expectedCost,      std::move(messageId),   std::move(requestId)};
}

// Everything else stays, the request id included, so the same request can go out again at another
// price.
ChatPictureRequest ChatPictureRequest::withCost(int cost) const {
    ChatPictureRequest copy = *this;
    copy.expectedCost = cost;
    return copy;
}

QJsonObject ChatPictureRequest::toJson() const {
    QJsonObject body{{QStringLiteral("description"), description}};
    // Left out entirely when there is no message, not sent as null.
    if (messageId) {
        body.insert(QStringLiteral("message_id"), *messageId);
    }
    body.insert(QStringLiteral("quality"), chatPictureQuality(tier));
    body.insert(QStringLiteral("request_id"), requestId);
    body.insert(QStringLiteral("expected_cost"), expectedCost);
    return body;
}

// Throws std::runtime_error when the answer does not have the expected shape; create catches that
// and reports a failed picture.
ChatPictureResult ChatPictureResult::fromJson(const QJsonObject& json) {
    const QJsonValue raw = json.value(QStringLiteral("attachment"));
    if (!raw.isObject()) {
        throw std::runtime_error("the answer has no attachment");
    }
    const QJsonValue messageId = json.value(QStringLiteral("message_id"));
    // A missing id passes, but JSON null does not, as it is neither undefined nor a string. The id
    // is only checked here and does not enter the result.
    if (!messageId.isUndefined() && !messageId.isString()) {
        throw std::runtime_error("message_id is not a text");
    }
    QJsonObject attachment = raw.toObject();
    const QJsonValue fileType = attachment.value(QStringLiteral("file_type"));
    // Gaps are filled before Attachment::fromJson reads the object, with null counting as missing.
    // The file type comes from "type" if that is there, else it becomes "image".
    if (fileType.isUndefined() || fileType.isNull()) {
        const QJsonValue type = attachment.value(QStringLiteral("type"));
        attachment.insert(QStringLiteral("file_type"),
                          type.isUndefined() || type.isNull() ? QJsonValue(QStringLiteral("image")) : type);
    }
    const QJsonValue fileName = attachment.value(QStringLiteral("file_name"));
    if (fileName.isUndefined() || fileName.isNull()) {
        attachment.insert(QStringLiteral("file_name"), QStringLiteral("picture.webp"));
    }
    // Overwrites whatever the service sent under this key. The field is set again after parsing,
    // so the mark does not depend on how the parser treats the key.
    attachment.insert(QStringLiteral("generated"), true);
    ChatPictureResult result{Attachment::fromJson(attachment),
                             integerOf(json.value(QStringLiteral("balance")))};
    result.attachment.generated = true;
    return result;
}

const char* ChatPictureException::what() const noexcept {
    return "ChatPictureException";
}

// Whatever a case builds reaches the caller as a plain ChatPictureException, so failures are told
// apart by kind(), refusal and credits. A status or error word without a case of its own ends in
// the general failure at the bottom.
ChatPictureException chatPictureErrorFor(int status, const QJsonObject& body, int expectedCost) {
    const QString error = body.value(QStringLiteral("error")).toString();
    switch (status) {
        case 400:
            if (error == QLatin1String("refused")) {
                const QString reason = body.value(QStringLiteral("reason")).toString();
                // A missing or unknown reason counts as other, so the refusal is still reported as
                // one.
                return ChatPictureRefused(reason == QLatin1String("sexual") ? ChatPictureRefusal::sexual
                                          : reason == QLatin1String("real_person")
                                              ? ChatPictureRefusal::realPerson
                                              : ChatPictureRefusal::other);
            }
            if (error == QLatin1String("nothing_to_draw")) {
                return ChatPictureException(ChatPictureFailureKind::nothingToDraw);
            }
            if (error == QLatin1String("message_has_picture")) {
                return ChatPictureException(ChatPictureFailureKind::messageHasPicture);
            }
            break;
        case 402:
            // Without a readable "credits" the cost the request carried stands in: with an
            // expected cost of 15 and an empty body, the result holds 15.
            return ChatPictureInsufficientCredits(
                integerOf(body.value(QStringLiteral("credits"))).value_or(expectedCost));
        case 403:
            // Any other error word with a 403, or none, reads as not being a member.
            return ChatPictureException(error == QLatin1String("not_your_message")
                                            ? ChatPictureFailureKind::notYourMessage
                                            : ChatPictureFailureKind::notMember);
        case 404:
            // The status alone is not enough here: a 404 without this word becomes the general
            // failure.
            if (error == QLatin1String("not_found")) {
                return ChatPictureException(ChatPictureFailureKind::notFound);
            }
            break;
        case 409:
            if (error == QLatin1String("price_changed")) {
                // The message for this kind shows the new price, so an answer without a whole
                // number falls through to the general failure.
                if (std::optional<int> price = integerOf(body.value(QStringLiteral("credits")))) {
                    return ChatPicturePriceChanged(*price);
                }
            }
            break;
        case 429:
            return ChatPictureException(ChatPictureFailureKind::rateLimited);
        default:
            break;
    }
    // False because an answer did arrive, so the user is not told to check the connection.
    return ChatPictureFailed(false);
}

QString chatPictureErrorText(const AppLocalizations& t, const ChatPictureException& failure) {
    switch (failure.kind()) {
        case ChatPictureFailureKind::refused:
            switch (failure.refusal) {
                case ChatPictureRefusal::sexual:
                    return t.chatPictureRefusedSexual();
                case ChatPictureRefusal::realPerson:
                    return t.chatPictureRefusedRealPerson();
                case ChatPictureRefusal::other:
                    return t.chatPictureRefusedOther();
            }
            break;
        case ChatPictureFailureKind::nothingToDraw:
            return t.chatPictureNothingToDraw();
        case ChatPictureFailureKind::messageHasPicture:
            return t.chatPictureHasPicture();
        case ChatPictureFailureKind::insufficientCredits:
            return t.chatPictureNoCredits();
        case ChatPictureFailureKind::notYourMessage:
            return t.chatPictureNotYours();
        case ChatPictureFailureKind::notMember:
            return t.chatPictureNotMember();
        case ChatPictureFailureKind::notFound:
            return t.chatPictureGone();
        case ChatPictureFailureKind::priceChanged:
            return t.chatPicturePriceChanged(failure.credits);
        case ChatPictureFailureKind::rateLimited:
            return t.chatPictureRateLimited();
        case ChatPictureFailureKind::failed:
            break;
    }
    // Reached by the general failure and by any value the switches do not return for; the network
    // flag picks the text.
    return failure.network ? t.noInternetConnectionPleaseCheck() : t.chatPictureFailed();
}

ChatPictureClient::~ChatPictureClient() = default;

// Each call makes a new client, which holds the located ChatService by reference, so that service
// must outlive it.
std::shared_ptr<ChatPictureClient> ChatPictureClient::instance() {
    return std::make_shared<HttpChatPictureClient>(locator::locator().get<ChatService>());
}

HttpChatPictureClient::HttpChatPictureClient(ChatService& chats, async::Clock* clock)
    : chats_(chats), clock_(clock ? *clock : async::defaultClock()) {}

QString HttpChatPictureClient::picturesUrl(const QString& chatId) const {
    return chats_.baseUrl() + QStringLiteral("/chats/") + HttpService::pathSegment(chatId) +
           QStringLiteral("/pictures");
}

// A status other than 200 gives a default-constructed price and no error, while a 200 whose body
// is not an object throws. Exceptions from the request itself pass through unchanged.
QCoro::Task<ChatPicturePrice> HttpChatPictureClient::price(QString chatId) {
    const QString address = picturesUrl(chatId);
    const HttpResponse r = co_await chats_.httpService().get(address);
    if (r.statusCode != 200) {
        co_return ChatPicturePrice{};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(r.body.toUtf8());
    if (!doc.isObject()) {
        throw std::runtime_error("unreadable picture prices");
    }
    const QJsonObject json = doc.object();
    // Each value falls back by itself: {"credits": 20} gives 20, 60 and no balance, and a
    // fractional price counts as not sent.
    co_return ChatPicturePrice{integerOf(json.value(QStringLiteral("credits"))).value_or(15),
                               integerOf(json.value(QStringLiteral("detailed_credits"))).value_or(60),
                               integerOf(json.value(QStringLiteral("balance")))};
}

QCoro::Task<ChatPictureResult> HttpChatPictureClient::create(ChatPictureRequest request) {
    auto abort = std::make_shared<HttpAbort>();
    // The callback shares ownership of the abort handle that is also given to the request, so the
    // handle is valid whenever the timer fires.
    const std::unique_ptr<async::Timer> limit = clock_.createTimer([abort] { abort->abort(); });
    limit->startSingleShot(kCreateLimitMs);
    HttpResponse r;
    try {
        const QString address = picturesUrl(request.chatId);
        const QJsonValue body = request.toJson();
        r = co_await chats_.httpService().post(address, body, abort);
    } catch (...) {
        // Running out of time counts as a network failure, just like a lost connection, so both
        // lead to the text about the connection.
        throw ChatPictureFailed(abort->isAborted() ||
                                ErrorMessages::isNetworkError(std::current_exception()));
    }
    // The limit covers the request only; reading the answer below is no longer timed.
    limit->cancel();
    if (r.statusCode == 200 || r.statusCode == 201) {
        try {
            const QJsonDocument doc = QJsonDocument::fromJson(r.body.toUtf8());
            if (!doc.isObject()) {
                throw std::runtime_error("the answer is not an object");
            }
            co_return ChatPictureResult::fromJson(doc.object());
        } catch (const std::exception& e) {
            qCWarning(lcChatPicture).noquote()
                << QStringLiteral("⚠️ Chat picture: unreadable answer: ") + QString::fromUtf8(e.what());
            // The detail goes to the log only; the caller gets the general failure, not marked as
            // a network one.
            throw ChatPictureFailed(false);
        }
    }
    const QJsonObject body = objectOf(r.body.toUtf8());
    qCWarning(lcChatPicture).noquote() << QStringLiteral("⚠️ Chat picture → %1 %2")
                                              .arg(r.statusCode)
                                              .arg(body.value(QStringLiteral("error")).toString());
    // The expected cost goes along for the 402 case, which needs a number when the body has none.
    throw chatPictureErrorFor(r.statusCode, body, request.expectedCost);
}

}  // namespace zt
