#pragma once
// The client of the chat interface's pictures endpoint ("/chats/<id>/pictures"): the prices, the
// creation of an AI picture (of a message or of a described scene) and the typed failures.
//
//     HttpChatPictureClient client(chatService);
//     ChatPicturePrice price = co_await client.price(chatId);        // 15 / 60 until it answers
//     ChatPictureResult made = co_await client.create(ChatPictureRequest{chatId, text, tier, cost});
//
// Contract:
// - `create` fails only with ChatPictureException (its kind says why); it gives up after 35 s as a
//   network failure. `price` passes transport failures on and answers the default price for any
//   status but 200.
// - A request keeps its request id for all its retries (the flow rebuilds it with `withCost`).
// - The result's balance is absent when the answer carried none: the caller then forgets the balance
//   it knows instead of showing 0.
// - The chat id goes into the path through HttpService::pathSegment. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "features/chat/domain/attachment.h"

namespace zt::async {
class Clock;
}

namespace zt {

class AppLocalizations;
class ChatService;

enum class ChatPictureTier { standard, detailed };
// "standard", "detailed".
QString chatPictureQuality(ChatPictureTier tier);

enum class ChatPictureRefusal { sexual, realPerson, other };

struct ChatPicturePrice {
    int standard = 15;
    int detailed = 60;
    std::optional<int> balance;

    int of(ChatPictureTier tier) const { return tier == ChatPictureTier::standard ? standard : detailed; }
    ChatPicturePrice withBalance(std::optional<int> value) const;
    ChatPicturePrice withPrice(ChatPictureTier tier, int price) const;
    bool operator==(const ChatPicturePrice&) const = default;
};

struct ChatPictureRequest {
    QString chatId;
    QString description;
    ChatPictureTier tier = ChatPictureTier::standard;
    int expectedCost = 0;
    std::optional<QString> messageId;
    QString requestId;  // a new random UUID when left empty

    static ChatPictureRequest make(QString chatId, QString description, ChatPictureTier tier,
                                   int expectedCost, std::optional<QString> messageId = std::nullopt,
                                   QString requestId = {});
    // The same request (same request id) at another price.
    ChatPictureRequest withCost(int cost) const;
    // "description", "message_id" (when there is one), "quality", "request_id", "expected_cost".
    QJsonObject toJson() const;
    bool operator==(const ChatPictureRequest&) const = default;
};

struct ChatPictureResult {
    Attachment attachment;       // always marked generated
    std::optional<int> balance;  // none when the answer had no "balance"

    // Throws std::exception when the answer cannot be read.
    static ChatPictureResult fromJson(const QJsonObject& json);
};

enum class ChatPictureFailureKind {
    refused,
    nothingToDraw,
    messageHasPicture,
    insufficientCredits,
    notYourMessage,
    notMember,
    notFound,
    priceChanged,
    rateLimited,
    failed,
};

class ChatPictureException : public std::exception {
public:
    explicit ChatPictureException(ChatPictureFailureKind kind) : kind_(kind) {}
    ChatPictureFailureKind kind() const { return kind_; }
    const char* what() const noexcept override;

    ChatPictureRefusal refusal = ChatPictureRefusal::other;  // refused
    int credits = 0;                                         // credits needed, or the new price
    bool network = false;                                    // failed: a transport failure

private:
    ChatPictureFailureKind kind_;
};

// The kinds by their names, for readers and tests.
struct ChatPictureRefused : ChatPictureException {
    explicit ChatPictureRefused(ChatPictureRefusal r)
        : ChatPictureException(ChatPictureFailureKind::refused) {
        refusal = r;
    }
};
struct ChatPictureInsufficientCredits : ChatPictureException {
    explicit ChatPictureInsufficientCredits(int needed)
        : ChatPictureException(ChatPictureFailureKind::insufficientCredits) {
        credits = needed;
    }
};
struct ChatPicturePriceChanged : ChatPictureException {
    explicit ChatPicturePriceChanged(int price) : ChatPictureException(ChatPictureFailureKind::priceChanged) {
        credits = price;
    }
};
struct ChatPictureFailed : ChatPictureException {
    explicit ChatPictureFailed(bool isNetwork) : ChatPictureException(ChatPictureFailureKind::failed) {
        network = isNetwork;
    }
};

// The failure of an answer: by status first, by its "error" second.
ChatPictureException chatPictureErrorFor(int status, const QJsonObject& body, int expectedCost);
QString chatPictureErrorText(const AppLocalizations& texts, const ChatPictureException& failure);

class ChatPictureClient {
public:
    virtual ~ChatPictureClient();
    virtual QCoro::Task<ChatPicturePrice> price(QString chatId) = 0;
    virtual QCoro::Task<ChatPictureResult> create(ChatPictureRequest request) = 0;

    // A new HttpChatPictureClient over the registered ChatService.
    static std::shared_ptr<ChatPictureClient> instance();
};

class HttpChatPictureClient : public ChatPictureClient {
public:
    static constexpr qint64 kCreateLimitMs = 35'000;

    // `clock` (the 35 s limit) defaults to the default clock.
    explicit HttpChatPictureClient(ChatService& chats, async::Clock* clock = nullptr);

    QCoro::Task<ChatPicturePrice> price(QString chatId) override;
    QCoro::Task<ChatPictureResult> create(ChatPictureRequest request) override;

private:
    QString picturesUrl(const QString& chatId) const;

    ChatService& chats_;
    async::Clock& clock_;
};

}  // namespace zt
