#pragma once
// The chat characters repository and the remembered speaker per chat. Until the chat-services layer
// fills them in they answer nothing: the speaker is always the user themself. (The chat and messages
// repositories live in features/chat/data/repositories.)

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/repositories/messages_repository_impl.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/repositories/character_selection_repository.h"

namespace zt {

class ChatService;
class WebSocketService;
class MessageCacheDataSource;
class SqliteChatCharacterStore;
class CharacterSelectionStorageService;

class ChatCharactersRepository {
public:
    ChatCharactersRepository(ChatService&, SqliteChatCharacterStore&) {}
};

class CharacterSelectionRepositoryImpl final : public CharacterSelectionRepository {
public:
    explicit CharacterSelectionRepositoryImpl(CharacterSelectionStorageService&) {}

    bool remembersSpeaker() const override { return true; }
    Speaker loadSpeaker(const QString&) const override { return Speaker::yourself(); }
    // Binds the remembered speakers to the account (none: signed out).
    void useAccount(const std::optional<QString>& userId) { account_ = userId; }
    const std::optional<QString>& account() const { return account_; }

private:
    std::optional<QString> account_;
};

}  // namespace zt
