/*
 * Fetches a chat's characters from the service and falls back to the local store when that fails.
 * A successful read starts a cache write in the background; a failed one returns the cached list,
 * or the wrapped service error if that list is empty. Changes to a chat's characters pass straight
 * to the service, and their exceptions go through rethrowGuarded with a text naming the operation.
 */
#include "features/chat/data/services/chat_repositories.h"

#include <QLoggingCategory>
#include <exception>

#include "core/errors/app_exception.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_wire.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/content_refusal.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using chatwire::rethrowGuarded;

namespace {

Q_LOGGING_CATEGORY(lcChatCharactersRepo, "zt.chat.characters.repository")

// The cache only speeds up the next opening: a failed write must not fail the read that caused it.
QCoro::Task<> replaceCached(SqliteChatCharacterStore& store, QString chatId,
                            QList<ChatCharacter> characters) {
    try {
        co_await store.replace(std::move(chatId), std::move(characters));
    } catch (const std::exception& e) {
        qCWarning(lcChatCharactersRepo).noquote()
            << "[ChatCharactersRepo] Cache write error: " + failureText(e);
    }
}

}  // namespace

QCoro::Task<QList<ChatCharacter>> ChatCharactersRepositoryImpl::getChatCharacters(QString chatId) {
    // The exception is carried out of the handler because C++ doesn't allow co_await inside a
    // catch block, and the cache read below has to be awaited.
    std::exception_ptr failure;
    try {
        QList<ChatCharacter> characters = co_await service_.getChatCharacters(chatId);
        // The write gets its own copies, since it may still be running after this coroutine has
        // returned its list. The store is passed by reference and must outlive that write.
        async::detach(replaceCached(store_, chatId, characters), u"ChatCharactersRepo"_s);
        co_return characters;
    } catch (...) {
        failure = std::current_exception();
    }
    QList<ChatCharacter> cached = co_await getCachedCharacters(chatId);
    // An empty list can mean nothing cached, a cached empty chat or a failed cache read. These
    // can't be told apart here, so the service's error is reported instead.
    if (!cached.isEmpty()) {
        qCInfo(lcChatCharactersRepo).noquote()
            << "[ChatCharactersRepo] Service unavailable, serving cached characters of chat " + chatId;
        co_return cached;
    }
    // rethrowGuarded takes only the text and works on the exception being handled, so the saved
    // one is thrown again to make it current.
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        rethrowGuarded<>(u"Failed to get chat characters: "_s);
    }
}

// A failed load is logged and becomes an empty list, which lets getChatCharacters still report the
// service's error rather than the cache's.
QCoro::Task<QList<ChatCharacter>> ChatCharactersRepositoryImpl::getCachedCharacters(QString chatId) {
    try {
        QList<ChatCharacter> cached = co_await store_.load(chatId);
        co_return cached;
    } catch (const std::exception& e) {
        qCWarning(lcChatCharactersRepo).noquote()
            << "[ChatCharactersRepo] Cache read error: " + failureText(e);
    }
    co_return QList<ChatCharacter>{};
}

// Success doesn't update the store, so getCachedCharacters can return the earlier list until the
// next successful getChatCharacters. The same holds for the other changes below.
QCoro::Task<void> ChatCharactersRepositoryImpl::addCharactersToChat(QString chatId,
                                                                    QStringList characterIds) {
    try {
        co_await service_.addCharactersToChat(std::move(chatId), std::move(characterIds));
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to add characters to chat: "_s);
    }
}

QCoro::Task<void> ChatCharactersRepositoryImpl::removeCharactersFromChat(QString chatId,
                                                                         QStringList characterIds) {
    try {
        co_await service_.removeCharactersFromChat(std::move(chatId), std::move(characterIds));
    } catch (...) {
        rethrowGuarded<>(u"Failed to remove characters from chat: "_s);
    }
}

QCoro::Task<void> ChatCharactersRepositoryImpl::updateCharacter(QString chatId, QString characterId,
                                                                ChatCharacter::Changes changes) {
    try {
        // The changes are passed on field by field, so a field added to ChatCharacter::Changes has
        // no effect until it is also passed here.
        co_await service_.updateCharacter(std::move(chatId), std::move(characterId), changes.aiPrompt,
                                          changes.isAi, changes.isPublic);
    } catch (...) {
        rethrowGuarded<>(u"Failed to update character: "_s);
    }
}

QCoro::Task<void> ChatCharactersRepositoryImpl::addAiCharacterToChat(QString chatId, QString characterId,
                                                                     std::optional<QString> aiPrompt) {
    try {
        co_await service_.addAiCharacterToChat(std::move(chatId), std::move(characterId),
                                               std::move(aiPrompt));
    } catch (...) {
        rethrowGuarded<ContentRefusalException, AiCharactersFull>(u"Failed to add AI character to chat: "_s);
    }
}

}  // namespace zt
