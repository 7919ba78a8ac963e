#include "features/games/data/game_history.h"

#include "core/services/chat_service.h"
#include "features/chat/data/models/message_model.h"

namespace zt {

QList<Message> gameMessagesOf(const QList<QJsonObject>& rows) {
    QList<Message> out;
    for (const QJsonObject& row : rows) {
        try {
            Message m = MessageModel::fromJson(row);
            if (m.game) {
                out.append(std::move(m));
            }
        } catch (...) {
            // A row that is not a message takes down only itself.
        }
    }
    return out;
}

namespace {
// A free coroutine: its arguments live in its frame, whatever becomes of the loader that called it.
QCoro::Task<GameHistoryMessages> loadPage(ChatService* service, QString chatId,
                                          std::optional<qint64> before) {
    QCoro::Task<GameHistoryPage> asking = service->getGameHistory(chatId, before);
    const GameHistoryPage page = co_await std::move(asking);
    co_return GameHistoryMessages{gameMessagesOf(page.games), page.nextBefore};
}
}  // namespace

GameHistoryLoader gameHistoryOf(ChatService& chats, QString chatId) {
    return [service = &chats, chatId](std::optional<qint64> before) {
        return loadPage(service, chatId, before);
    };
}

}  // namespace zt
