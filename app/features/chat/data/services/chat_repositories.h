#pragma once
// The chat characters repository (the chat service joined with the per-chat character cache) and the
// remembered speaker per chat (kept by CharacterSelectionStorageService). (The chat and messages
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
#include "features/chat/data/services/character_selection_storage_service.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"

namespace zt {

class ChatService;
class WebSocketService;
class MessageCacheDataSource;
class SqliteChatCharacterStore;
class CharacterSelectionStorageService;

// Reads ask the service and keep the cache current without waiting for it; writes go to the service
// only and wrap its failures with the operation's text (see ChatCharactersRepository).
class ChatCharactersRepositoryImpl final : public ChatCharactersRepository {
public:
    ChatCharactersRepositoryImpl(ChatService& service, SqliteChatCharacterStore& store)
        : service_(service), store_(store) {}

    QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString chatId) override;
    QCoro::Task<QList<ChatCharacter>> getCachedCharacters(QString chatId) override;
    QCoro::Task<void> addCharactersToChat(QString chatId, QStringList characterIds) override;
    QCoro::Task<void> removeCharactersFromChat(QString chatId, QStringList characterIds) override;
    QCoro::Task<void> updateCharacter(QString chatId, QString characterId,
                                      ChatCharacter::Changes changes) override;
    QCoro::Task<void> addAiCharacterToChat(QString chatId, QString characterId,
                                           std::optional<QString> aiPrompt) override;

private:
    ChatService& service_;
    SqliteChatCharacterStore& store_;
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
