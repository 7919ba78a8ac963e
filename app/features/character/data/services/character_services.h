#pragma once
// The characters' service and repository and the character folders, as the shell builds them.
// Until the characters layer fills them in, no character is known beyond the local cache.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "features/chat/data/services/chat_services.h"

namespace zt {

class CharacterCacheDataSource;
class HttpService;

class CharacterService {
public:
    using BalanceRefresher = std::function<void()>;

    CharacterService(BalanceRefresher refreshBalance, HttpService& http);

    // CHARACTER_API_URL, "" when absent.
    QString baseUrl() const;

private:
    BalanceRefresher refreshBalance_;
};

// A new broadcast stream of changed characters.
class CharacterChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(const QJsonObject& character);
};

class CharacterRepository {
public:
    CharacterRepository(CharacterService& service, CharacterCacheDataSource& cache,
                        std::unique_ptr<CharacterChanges> changes);
    ~CharacterRepository();

    CharacterCacheDataSource& cache() { return cache_; }
    CharacterChanges& changes() { return *changes_; }

private:
    CharacterService& service_;
    CharacterCacheDataSource& cache_;
    std::unique_ptr<CharacterChanges> changes_;
};

// The folders of characters: the folder service of chats over the character-folder interface,
// registered as a type of its own.
class CharacterFoldersService final : public ChatFoldersService {
    Q_OBJECT
public:
    CharacterFoldersService(std::unique_ptr<ChatFoldersApi> api, prefs::Preferences& preferences,
                            QObject* parent = nullptr)
        : ChatFoldersService(Kind::characters, std::move(api), preferences, parent) {}
};

}  // namespace zt
