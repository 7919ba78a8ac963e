#pragma once
// The characters taking part in a chat, as the chat's state holders read and change them.
// ChatCharactersRepositoryImpl (features/chat/data/services/chat_repositories.h) joins the chat service
// with the per-chat character cache; tests give their own.
//
// Reads ask the service and fall back to the cache when it holds the chat's characters. Writes go to the
// service only (the holder reloads afterwards); their failures arrive wrapped in a zt::Exception that
// names the operation and keeps the failure's kind, except the typed refusals each call names, which
// arrive unchanged. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/chat/domain/chat_character.h"

namespace zt {

class ChatCharactersRepository {
public:
    virtual ~ChatCharactersRepository() = default;

    // The service's list (then written to the cache); the cached list when the service fails and the
    // cache has some; else fails with "Failed to get chat characters: " and the failure's text.
    virtual QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString chatId) = 0;
    // The cached list; empty on any failure.
    virtual QCoro::Task<QList<ChatCharacter>> getCachedCharacters(QString chatId) = 0;
    // A ContentRefusalException arrives unchanged.
    virtual QCoro::Task<void> addCharactersToChat(QString chatId, QStringList characterIds) = 0;
    virtual QCoro::Task<void> removeCharactersFromChat(QString chatId, QStringList characterIds) = 0;
    // Only the given fields change; an empty prompt clears the instructions.
    virtual QCoro::Task<void> updateCharacter(QString chatId, QString characterId,
                                              ChatCharacter::Changes changes) = 0;
    // A ContentRefusalException and AiCharactersFull arrive unchanged.
    virtual QCoro::Task<void> addAiCharacterToChat(QString chatId, QString characterId,
                                                   std::optional<QString> aiPrompt) = 0;
};

}  // namespace zt
