/*
 * Fills a RolesPeople with three functions backed by services from the locator. Each function
 * finds its services when it is called, not when app() runs, so a service registered later is
 * still picked up. The character names take the longest path: list the chat's characters, look up
 * each name through nameOf, collect the hits by id, then group them by owner.
 */
#include "features/chat/roles/presentation/roles_people.h"

#include <vector>

#include "core/services/chat_service.h"
#include "features/character/data/services/character_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/widgets/participants_search.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Checks registration before get, so callers test for null. The pointer is borrowed from the
// locator and must not be deleted.
template <typename T>
T* registered() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

// Any exception becomes nullopt, so one failed lookup can't end the awaiting loop in
// characterNames early. The id is taken by value so that the coroutine holds its own copy while
// suspended.
QCoro::Task<std::optional<QString>> nameOf(CharacterRepository* characters, QString characterId) {
    try {
        const std::optional<Character> found = co_await characters->getCharacterCached(characterId);
        if (found) {
            co_return found->name;
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

}  // namespace

RolesPeople RolesPeople::app() {
    RolesPeople people;
    people.cachedParticipants = [](const QString& chatId) -> std::optional<QList<ChatParticipant>> {
        ChatService* chats = registered<ChatService>();
        // Without the service this gives nullopt, whereas participants gives an empty list.
        return chats ? chats->getCachedParticipantsSync(chatId) : std::nullopt;
    };
    people.participants = [](QString chatId) -> QCoro::Task<QList<ChatParticipant>> {
        ChatService* chats = registered<ChatService>();
        if (!chats) {
            co_return QList<ChatParticipant>();
        }
        co_return co_await chats->getChatParticipantsFull(chatId, true);
    };
    people.characterNames = [](QString chatId) -> QCoro::Task<QHash<QString, QStringList>> {
        ChatCharactersRepository* chatCharacters = registered<ChatCharactersRepository>();
        CharacterRepository* characters = registered<CharacterRepository>();
        if (!chatCharacters || !characters) {
            co_return QHash<QString, QStringList>();
        }
        // A failure here is not caught and reaches whoever awaits the task.
        const QList<ChatCharacter> list = co_await chatCharacters->getChatCharacters(chatId);
        // Every lookup starts before the first is awaited, so they run side by side.
        std::vector<QCoro::Task<std::optional<QString>>> lookups;
        lookups.reserve(size_t(list.size()));
        for (const ChatCharacter& character : list) {
            lookups.push_back(nameOf(characters, character.characterId));
        }
        QHash<QString, QString> names;
        for (qsizetype i = 0; i < list.size(); ++i) {
            // lookups[i] belongs to list[i], so both must keep the same order. If the second of
            // three lookups fails, names holds two entries and the second id later resolves to
            // nullopt.
            const std::optional<QString> name = co_await std::move(lookups[size_t(i)]);
            if (name) {
                names.insert(list[i].characterId, *name);
            }
        }
        co_return characterNamesByOwner(list, [&names](const QString& id) -> std::optional<QString> {
            const auto found = names.constFind(id);
            return found == names.constEnd() ? std::nullopt : std::optional<QString>(*found);
        });
    };
    return people;
}

}  // namespace zt
