#pragma once
// The chat characters repository, the remembered speaker per chat, and the root's chat-settings
// follower. Until the chat-services layer fills them in they answer nothing: the speaker is always
// the user themself, and no settings update is followed. (The chat and messages repositories live
// in features/chat/data/repositories.)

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

// Follows chat-settings updates of the chats the root cares about: refetches such a chat (after a
// short per-chat pause) and hands the fresh chat to the apply action.
class ChatSettingsSync : public QObject {
    Q_OBJECT
public:
    using ChatGetter = std::function<QCoro::Task<Chat>(QString chatId)>;
    using InterestTest = std::function<bool(const QString& chatId)>;
    using Apply = std::function<void(const Chat& chat)>;

    ChatSettingsSync(WebSocketService& events, ChatGetter getChat, InterestTest interested, Apply apply,
                     QObject* parent = nullptr);
    ~ChatSettingsSync() override;

    // Starts listening (once).
    void start();
    bool isStarted() const { return started_; }
    // Stops listening.
    void dispose();

private:
    WebSocketService& events_;
    ChatGetter getChat_;
    InterestTest interested_;
    Apply apply_;
    bool started_ = false;
};

}  // namespace zt
