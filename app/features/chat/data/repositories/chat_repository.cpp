/*
 * Fetches chat rows through the chat service and turns them into domain values, holding nothing
 * between calls. Most operations await the service inside a try and hand a failure to
 * rethrowGuarded, which puts the operation's own text before it; the exception types named as
 * template arguments pass through unchanged. Duplicating, slots and seats have no try, so their
 * callers get the service's failure as it was thrown. The membership lookup decides on the raw row
 * before building a chat from it.
 */
#include "features/chat/data/repositories/chat_repository.h"

#include <QJsonArray>

#include "core/services/chat_service.h"
#include "core/services/chat_service_wire.h"
#include "core/services/slot_limit_reached_exception.h"
#include "features/chat/data/models/chat_model.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using chatwire::rethrowGuarded;

namespace {

// The owner, or a participant whose "is_active" is not false. An empty id is nobody: a row without
// an owner or a participant without an id must not hand the chat out.
bool isMember(const QJsonObject& row, const QString& userId) {
    if (userId.isEmpty()) {
        return false;
    }
    if (row.value("created_by"_L1).toString() == userId) {
        return true;
    }
    // A missing or non-array "participants" reads as an empty array, so the loop is skipped and
    // the answer is no.
    for (const QJsonValue& v : row.value("participants"_L1).toArray()) {
        const QJsonObject p = v.toObject();
        // Only a literal false excludes a participant: a missing or null "is_active" differs from
        // false and counts as active.
        if (p.value("user_id"_L1).toString() == userId && p.value("is_active"_L1) != QJsonValue(false)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Rows are converted inside the same try as the fetch, so a single row that fromJson refuses fails
// the whole list under this operation's text; no partial list is returned.
QCoro::Task<QList<Chat>> ChatRepository::getChats() {
    try {
        const QList<QJsonObject> rows = co_await chatService_.getChats();
        QList<Chat> chats;
        chats.reserve(rows.size());
        for (const QJsonObject& row : rows) {
            chats.append(ChatModel::fromJson(row));
        }
        co_return chats;
    } catch (...) {
        // There is no co_return after this call, here or in the other handlers that return a
        // value: the code relies on rethrowGuarded always throwing.
        rethrowGuarded<>(u"Failed to get chats: "_s);
    }
}

QCoro::Task<Chat> ChatRepository::getChat(QString chatId) {
    try {
        const QJsonObject row = co_await chatService_.getChat(chatId);
        co_return ChatModel::fromJson(row);
    } catch (...) {
        rethrowGuarded<>(u"Failed to get chat: "_s);
    }
}

QCoro::Task<std::optional<Chat>> ChatRepository::getChatAsMember(QString chatId, QString userId) {
    // Declared outside the try so that the membership test and the conversion run after it, beyond
    // the reach of the wrapping handler.
    QJsonObject row;
    try {
        row = co_await chatService_.getChat(chatId);
    } catch (...) {
        rethrowGuarded<>(u"Failed to get chat: "_s);
    }
    // Tested before the conversion, so someone who is not a member gets none even when the row
    // could not have been read as a chat.
    if (!isMember(row, userId)) {
        co_return std::nullopt;
    }
    co_return Chat(ChatModel::fromJson(row));
}

QCoro::Task<Chat> ChatRepository::createChat(QString title, QString description, QString background,
                                             QJsonObject settings) {
    try {
        const QJsonObject row = co_await chatService_.createChat(title, description, background, settings);
        co_return ChatModel::fromJson(row);
    } catch (...) {
        // These two types keep their identity so a caller can still catch them by type; any other
        // failure is wrapped in text.
        rethrowGuarded<SlotLimitReachedException, ContentRefusalException>(u"Failed to create chat: "_s);
    }
}

QCoro::Task<Chat> ChatRepository::updateChat(QString chatId, ChatUpdate update) {
    try {
        const QJsonObject row = co_await chatService_.updateChat(chatId, update);
        co_return ChatModel::fromJson(row);
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to update chat: "_s);
    }
}

QCoro::Task<void> ChatRepository::deleteChat(QString chatId) {
    try {
        co_await chatService_.deleteChat(chatId);
    } catch (...) {
        rethrowGuarded<>(u"Failed to delete chat: "_s);
    }
}

QCoro::Task<Chat> ChatRepository::joinChat(QString chatId) {
    try {
        const QJsonObject row = co_await chatService_.joinChat(chatId);
        co_return ChatModel::fromJson(row);
    } catch (...) {
        // A join refusal stays a JoinChatException for the caller to catch; the rest are wrapped.
        rethrowGuarded<JoinChatException>(u"Failed to join chat: "_s);
    }
}

QCoro::Task<void> ChatRepository::leaveChat(QString chatId) {
    try {
        co_await chatService_.leaveChat(chatId);
    } catch (...) {
        rethrowGuarded<>(u"Failed to leave chat: "_s);
    }
}

QCoro::Task<Chat> ChatRepository::duplicateChat(QString chatId, QString requestId, QString title) {
    // No try here: a failure of the service or of the conversion reaches the caller without added
    // text.
    const QJsonObject row = co_await chatService_.duplicateChat(chatId, requestId, title);
    co_return ChatModel::fromJson(row);
}

QCoro::Task<QList<ChatParticipant>> ChatRepository::getChatParticipantsFull(QString chatId) {
    try {
        // The await has to stay inside the try, because the service's failure is thrown where the
        // await resumes.
        co_return co_await chatService_.getChatParticipantsFull(chatId, true);
    } catch (...) {
        rethrowGuarded<>(u"Failed to get chat participants: "_s);
    }
}

QCoro::Task<void> ChatRepository::uploadChatImages(QString chatId, std::optional<QJsonObject> settings,
                                                   QList<std::optional<PickedFile>> backgrounds,
                                                   QStringList existingBackgroundImages,
                                                   std::optional<PickedFile> thumbnail) {
    try {
        // The service takes the arguments in another order than this method: backgrounds first,
        // then the chat id, the existing images, the settings and the thumbnail.
        co_await chatService_.uploadChatImages(backgrounds, chatId, existingBackgroundImages, settings,
                                               thumbnail);
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to upload chat images: "_s);
    }
}

QCoro::Task<SlotInfo> ChatRepository::getChatSlots() {
    co_return co_await chatService_.getChatSlots();
}

// The expected cost is passed on unchecked, and a refusal comes back with its own type and text,
// as it does for purchaseSeats.
QCoro::Task<SlotPurchaseResult> ChatRepository::purchaseChatSlot(int expectedCost, int packs) {
    co_return co_await chatService_.purchaseChatSlot(expectedCost, packs);
}

QCoro::Task<SeatOffer> ChatRepository::getSeatOffer(QString chatId) {
    co_return co_await chatService_.getSeatOffer(chatId);
}

QCoro::Task<SeatPurchaseResult> ChatRepository::purchaseSeats(QString chatId, int expectedCost,
                                                              std::optional<int> seats) {
    co_return co_await chatService_.purchaseSeats(chatId, expectedCost, seats);
}

}  // namespace zt
