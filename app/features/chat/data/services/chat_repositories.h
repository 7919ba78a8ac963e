#pragma once
// The chat characters repository and the remembered speaker per chat (kept by
// CharacterSelectionStorageService). The characters repository answers nothing yet. (The chat and
// messages repositories live in features/chat/data/repositories.)

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/repositories/messages_repository_impl.h"
#include "features/chat/data/services/character_selection_storage_service.h"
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

// Every call goes to the storage service, which keeps the speakers per account.
class CharacterSelectionRepositoryImpl final : public CharacterSelectionRepository {
public:
    explicit CharacterSelectionRepositoryImpl(CharacterSelectionStorageService& storage)
        : storage_(storage) {}

    bool remembersSpeaker() const override { return storage_.remembersSpeaker(); }
    Speaker loadSpeaker(const QString& chatId) const override { return storage_.loadSpeaker(chatId); }
    void saveSpeaker(const QString& chatId, const Speaker& speaker) override {
        storage_.saveSpeaker(chatId, speaker);
    }
    QStringList loadRecentOrder(const QString& chatId) const override {
        return storage_.loadRecentOrder(chatId);
    }
    void saveRecentOrder(const QString& chatId, const QStringList& characterIds) override {
        storage_.saveRecentOrder(chatId, characterIds);
    }
    void setRemembersSpeaker(bool value) override { storage_.setRemembersSpeaker(value); }
    // Binds the remembered speakers to the account (none: signed out).
    void useAccount(const std::optional<QString>& userId) { storage_.useAccount(userId); }
    const std::optional<QString>& account() const { return storage_.account(); }

private:
    CharacterSelectionStorageService& storage_;
};

}  // namespace zt
