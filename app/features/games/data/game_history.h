#pragma once
// A chat's game history, page by page, newest first: the loader the history sheet asks with an
// optional cursor. Only answers' elements that read as messages holding a game are kept.
//
//     GameHistoryLoader load = gameHistoryOf(chatService, chatId);
//     const GameHistoryMessages page = co_await load(std::nullopt);   // then load(page.nextBefore)

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/domain/message.h"

namespace zt {

class ChatService;

struct GameHistoryMessages {
    QList<Message> games;              // in the answer's order, newest first
    std::optional<qint64> nextBefore;  // the cursor of the next, older page; none at the end
};

using GameHistoryLoader = std::function<QCoro::Task<GameHistoryMessages>(std::optional<qint64> before)>;

// The loader of a chat's history through the chat service; a failure of the service passes on.
GameHistoryLoader gameHistoryOf(ChatService& chats, QString chatId);

// The messages of one answer's game rows: rows that do not read as a message or hold no game are
// dropped.
QList<Message> gameMessagesOf(const QList<QJsonObject>& rows);

}  // namespace zt
