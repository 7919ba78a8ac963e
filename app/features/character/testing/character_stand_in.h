#pragma once
// The characters layer over the stand-in, for tests: the stand-in service, an HTTP client on a fake
// clock, a character cache in a temporary preferences file, the service and the repository, with the
// process-wide memories (gone ids, the batch switch) reset.
//
//     CharacterStandIn world;
//     world.seed(u"c1"_s, u"Wren"_s);
//     auto c = testing::await(world.repository->getCharacterCached(u"c1"_s));

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/services/character_repository.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"

namespace zt::testing {

struct CharacterStandIn {
    CharacterStandIn() {
        EXPECT_TRUE(stub.start()) << stub.errorString().toStdString();
        dotenv::env().loadFromString(QStringLiteral("CHARACTER_API_URL=") +
                                     stub.url(fake::base::character).toString());
        CharacterService::resetBatchRouteForTests();
        CharacterRepository::forgetGoneForTests();
        prefs = std::make_unique<prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
        cache = std::make_unique<CharacterCacheDataSource>(*prefs, clock);
        http = std::make_unique<HttpService>(tokens, HttpService::UpgradeRequired{}, &clock);
        service = std::make_unique<CharacterService>(CharacterService::BalanceRefresher{}, *http, &clock);
        repository =
            std::make_unique<CharacterRepository>(*service, *cache, std::make_unique<CharacterChanges>());
    }

    static QString path(const QString& rest = {}) {
        return fake::base::character + QLatin1String("/characters") + rest;
    }

    fake::CharactersState& characters() { return stub.state<fake::CharactersState>(); }

    // A character of the signed-in test user ("token-1") on the stand-in.
    QJsonObject& seed(const QString& id, const QString& name, qint64 updatedAt = 1700000000,
                      const QString& owner = QStringLiteral("token-1")) {
        return characters().byId[id] = QJsonObject{{"character_id", id},       {"name", name},
                                                   {"tag", name.toLower()},    {"created_by", owner},
                                                   {"created_at", 1690000000}, {"updated_at", updatedAt}};
    }

    int reads(const QString& id) {
        return stub.log().count(QStringLiteral("GET"), path(QLatin1String("/") + id));
    }
    int batches() { return stub.log().count(QStringLiteral("POST"), path(QStringLiteral("/batch"))); }

    fake::FakeService stub;
    QTemporaryDir dir;
    async::FakeClock clock;
    FakeIdTokenSource tokens;
    std::unique_ptr<prefs::Preferences> prefs;
    std::unique_ptr<CharacterCacheDataSource> cache;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<CharacterService> service;
    std::unique_ptr<CharacterRepository> repository;
};

}  // namespace zt::testing
