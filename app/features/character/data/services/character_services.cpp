/*
 * Builds the character service and repository from the parts handed in, and takes the base URL
 * from the environment at each call, with an empty string as the fallback.
 */
#include "features/character/data/services/character_services.h"

#include "libs/dotenv/dotenv.h"

namespace zt {

CharacterService::CharacterService(BalanceRefresher refreshBalance, HttpService&)
    : refreshBalance_(std::move(refreshBalance)) {}

QString CharacterService::baseUrl() const {
    return dotenv::env().get(QStringLiteral("CHARACTER_API_URL"), QString());
}

CharacterRepository::CharacterRepository(CharacterService& service, CharacterCacheDataSource& cache,
                                         std::unique_ptr<CharacterChanges> changes)
    : service_(service), cache_(cache), changes_(std::move(changes)) {}

CharacterRepository::~CharacterRepository() = default;

}  // namespace zt
