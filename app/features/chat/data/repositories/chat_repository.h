#pragma once
// Chats as Chat values for screens and state holders: the chat service's rows read with
// ChatModel::fromJson, each operation's failure given its own text ("Failed to get chats: " followed
// by the service's failure text), while the typed failures callers act on pass unchanged (slot
// limits, content refusals, join refusals; slots and seats pass every failure). Keeps no state.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/purchases/slot_purchase.h"
#include "core/services/chat_service_types.h"
#include "core/utils/picked_file.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_participant.h"

namespace zt {

class ChatService;
struct ChatUpdate;

class ChatRepository {
public:
    explicit ChatRepository(ChatService& chatService) : chatService_(chatService) {}

    QCoro::Task<QList<Chat>> getChats();
    QCoro::Task<Chat> getChat(QString chatId);
    // The chat for its owner, or for a participant whose "is_active" is not false; else none. Only
    // the fetch is wrapped; a row that cannot be read fails as it is.
    QCoro::Task<std::optional<Chat>> getChatAsMember(QString chatId, QString userId);
    QCoro::Task<Chat> createChat(QString title, QString description = {}, QString background = {},
                                 QJsonObject settings = {});
    QCoro::Task<Chat> updateChat(QString chatId, ChatUpdate update);
    QCoro::Task<void> deleteChat(QString chatId);
    QCoro::Task<Chat> joinChat(QString chatId);
    QCoro::Task<void> leaveChat(QString chatId);
    QCoro::Task<Chat> duplicateChat(QString chatId, QString requestId, QString title);
    // The people of the chat as the service lists them now.
    QCoro::Task<QList<ChatParticipant>> getChatParticipantsFull(QString chatId);
    QCoro::Task<void> uploadChatImages(QString chatId, std::optional<QJsonObject> settings = std::nullopt,
                                       QList<std::optional<PickedFile>> backgrounds = {},
                                       QStringList existingBackgroundImages = {},
                                       std::optional<PickedFile> thumbnail = std::nullopt);
    QCoro::Task<SlotInfo> getChatSlots();
    QCoro::Task<SlotPurchaseResult> purchaseChatSlot(int expectedCost, int packs);
    QCoro::Task<SeatOffer> getSeatOffer(QString chatId);
    QCoro::Task<SeatPurchaseResult> purchaseSeats(QString chatId, int expectedCost,
                                                  std::optional<int> seats = std::nullopt);

private:
    ChatService& chatService_;
};

}  // namespace zt
