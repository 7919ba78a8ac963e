// The characters in the whole application against the stand-in: once signed in, the user's
// characters load into the root's CharacterBloc, and a "chatCharacterChanged" "edited" event from the
// service makes an open CharacterInfoBloc read the edited character again.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app.h"
#include "core/di/service_locator.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "core/utils/top_snackbar_view.h"
#include "features/auth/data/auth_repository.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "libs/async/clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "main.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

class CharactersAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        ASSERT_TRUE(
            fake::writeEnvFile(dir_.filePath(u".env.prod"_s), service_.httpPort(), service_.wsPort()));
        user_ = &service_.state<fake::UserPoolState>().addUser(u"ann@example.com"_s, u"password1"_s);
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        setPreferencesStore(preferences_);
    }

    void TearDown() override {
        info_.reset();
        delete view_.findChild<MyApp*>();
        locator::locator().reset();
        GoogleServices::setCurrent(nullptr);
        setPlatformServices({});
        setPreferencesStore(nullptr);
        dotenv::env().clear();
        uninstallPrintHook();
        flash::setAnnouncer({});
    }

    QString secretsPath() const { return dir_.filePath(u"secrets.json"_s); }

    // An earlier run signed the user in; the session stays in secure storage.
    void signInEarlier() {
        dotenv::DotEnv env;
        env.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
        secure_storage::testing::FileSecureStorage secrets(secretsPath());
        cognito::UserPoolClient client(secrets, std::make_unique<cognito::NetworkUserPoolTransport>(),
                                       async::systemClock());
        NetworkAuthHttp http;
        AuthService::Dependencies deps;
        deps.client = &client;
        deps.secrets = &secrets;
        deps.http = &http;
        deps.clock = &async::systemClock();
        deps.env = &env;
        AuthService auth(deps);
        await(auth.initialize());
        AuthRepository repository(auth);
        ASSERT_TRUE(await(repository.signIn(u"ann@example.com"_s, u"password1"_s)).isSignedIn);
        preferences_->setString(u"cached_user_id"_s, user_->sub);
    }

    void startApp() {
        PlatformServices platform;
        platform.secrets = std::make_shared<secure_storage::testing::FileSecureStorage>(secretsPath());
        platform.reachability = [] { return std::make_unique<zt::testing::FakeReachabilitySource>(); };
        platform.databaseDirectory = dir_.filePath(u"db"_s);
        platform.isFreshInstall = [] { return false; };
        setPlatformServices(platform);
        await(zt::main(StartContext{&view_, dir_.path()}));
    }

    void seed(const QString& id, const QString& name) {
        service_.state<fake::CharactersState>().byId[id] =
            QJsonObject{{"character_id"_L1, id},          {"name"_L1, name},
                        {"tag"_L1, name.toLower()},       {"created_by"_L1, user_->sub},
                        {"created_at"_L1, 1'700'000'000}, {"updated_at"_L1, 1'700'000'000}};
    }

    QTemporaryDir dir_;
    fake::FakeService service_;
    fake::PoolUser* user_ = nullptr;
    std::shared_ptr<prefs::Preferences> preferences_;
    QWidget view_;
    std::unique_ptr<CharacterInfoBloc> info_;
};

TEST_F(CharactersAppTest, SignedInTheCharactersLoadAndAnEditedEventReReadsThem) {
    signInEarlier();
    seed(u"char_a"_s, u"Wren"_s);
    seed(u"char_b"_s, u"Ives"_s);
    startApp();
    auto* app = view_.findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view_.resize(900, 700);
    view_.show();

    CharacterBloc& characters = app->characterBloc();
    ASSERT_TRUE(spinUntil([&] { return characters.state().characters.size() == 2; }, 10000));
    EXPECT_EQ(characters.state().status, CharacterStatus::success);
    EXPECT_FALSE(characters.state().isFromCache);

    auto& registry = locator::locator();
    info_ = CharacterInfoBloc::create(registry.get<CharacterRepository>(), registry);
    info_->getCachedOrLoad(u"char_a"_s);
    info_->getCachedOrLoad(u"char_b"_s);
    ASSERT_TRUE(spinUntil([&] { return info_->isFetched(u"char_a"_s) && info_->isFetched(u"char_b"_s); }));
    ASSERT_TRUE(spinUntil([&] { return !service_.log().socketConnects().empty(); }, 10000));

    service_.state<fake::CharactersState>().byId[u"char_a"_s].insert("name"_L1, u"Wren the Bold"_s);
    service_.state<fake::CharactersState>().byId[u"char_a"_s].insert("updated_at"_L1, 1'700'000'100);
    ASSERT_TRUE(spinUntil(
        [&] {
            // The socket may still be finishing its handshake: announce until a client heard it.
            return fake::announceCharacterChanged(service_, u"chat1"_s, u"edited"_s, {u"char_a"_s}, u"u2"_s) >
                   0;
        },
        10000));
    ASSERT_TRUE(spinUntil(
        [&] {
            const std::optional<Character> a = info_->getCachedOrLoad(u"char_a"_s);
            return a && a->name == u"Wren the Bold"_s;
        },
        10000));
    EXPECT_EQ(info_->state().character->id, u"char_a"_s);
    EXPECT_EQ(info_->getCachedOrLoad(u"char_b"_s)->name, u"Ives"_s);
}

}  // namespace
}  // namespace zt
