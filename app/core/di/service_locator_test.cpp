/*
 * Runs the whole composition root against a locator of the test's own, then checks the address
 * functions by themselves. The fixture supplies an environment text and machine services kept in
 * memory or in a temporary folder, and setupServiceLocator is awaited to its end before anything
 * is looked up. The environment and the published instances are process-wide, so they outlive a
 * locator and have to be put back after each test.
 */
#include "core/di/service_locator.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app.h"
#include "core/ai_features/ai_services.h"
#include "core/app_update/update_gate.h"
#include "core/platform/google_services.h"
#include "core/services/message_prefetch_service.h"
#include "core/services/outbox_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/emojis/emoji_services.h"
#include "features/shop/commerce_services.h"
#include "libs/cognito/cognito_exception.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "testing/fake_service/env_file.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

class ServiceLocatorTest : public ::testing::Test {
protected:
    // The setup publishes raw pointers to objects it registered, such as google.get(). They are
    // set to null along with the registry's reset, so a later test can't reach an instance of this
    // one.
    void TearDown() override {
        registry_.reset();
        GoogleServices::setCurrent(nullptr);
        AiRegion::setCurrent(nullptr);
        AdsAvailability::setPublished(nullptr);
        dotenv::env().clear();
    }

    // The stand-in's environment (nothing listens there: the start contacts no service).
    void loadEnvironment(const QString& extra = {}) {
        // The extra text is appended as it stands, so it needs whole KEY=value lines, each with
        // its own line end.
        dotenv::env().loadFromString(QString::fromUtf8(fake::envFileText(1, 2)) + extra);
    }

    // The clock stays null, which selects the default clock. With secrets in memory, the root's
    // cast to KeychainSecureStorage gives null, so no sessionRemembered callback is set.
    PlatformServices platform() {
        PlatformServices services;
        services.preferences =
            std::make_shared<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        services.secrets = std::make_shared<secure_storage::MemorySecureStorage>();
        services.reachability = [] { return std::make_unique<zt::testing::FakeReachabilitySource>(); };
        services.isFreshInstall = [] { return false; };
        services.databaseDirectory = dir_.filePath(QStringLiteral("db"));
        return services;
    }

    // Declared before registry_ and so destroyed after it: the folder outlasts whatever the
    // registry holds.
    QTemporaryDir dir_;
    locator::Locator registry_;
};

TEST_F(ServiceLocatorTest, TheStartRegistersWhatTheRootAndTheScreensLookUp) {
    loadEnvironment(QStringLiteral("APP_CONFIG_URL=https://config.example/app.json\n"));
    zt::testing::await(setupServiceLocator(registry_, platform()));

    // The root widget's five repositories come from here.
    const MyApp::Repositories repositories = MyApp::repositoriesFrom(registry_);
    EXPECT_NE(repositories.auth, nullptr);
    EXPECT_NE(repositories.connection, nullptr);
    // Published instances are the registered ones.
    EXPECT_EQ(&GoogleServices::current(), &registry_.get<GoogleServices>());
    EXPECT_EQ(&AiRegion::current(), &registry_.get<AiRegion>());
    // Follows the setting all the way: environment, appConfigUrl(), then the gate built in phase
    // D.
    EXPECT_EQ(registry_.get<UpdateGate>().address(), QUrl(QStringLiteral("https://config.example/app.json")));
    // The account's services and the realtime socket are built on demand.
    EXPECT_EQ(registry_.get<WebSocketService>().currentStatus(), WebSocketStatus::disconnected);
    EXPECT_FALSE(registry_.get<OutboxService>().loadedUser().has_value());
    EXPECT_NO_THROW(registry_.get<MessagePrefetchService>());
    EXPECT_EQ(registry_.get<EmojiBloc>().state().status, EmojiStatus::initial)
        << "the warm start built the emoji state holder over an empty store";
}

TEST_F(ServiceLocatorTest, AFailingAwaitedStepFailsTheWholeStart) {
    // No user pool named: the account initialisation fails, and with it the start.
    dotenv::env().loadFromString(QStringLiteral("CHAT_API_URL=http://127.0.0.1:1/chat\n"));
    // setupServiceLocator has no handler, so the exception arrives with its own type, and phases G
    // to L are not reached.
    EXPECT_THROW(zt::testing::await(setupServiceLocator(registry_, platform())), cognito::CognitoException);
}

TEST(ServiceAddressesTest, TheEnvironmentsAddressesAndTheirDefaults) {
    struct Case {
        const char* env;
        QString messages;
        QString sticker;
        QString chat;
    };
    // Only the messages address is trimmed, so a value of blanks counts as empty there. With both
    // media and sticker addresses set, the sticker one wins; with media alone, it serves for
    // stickers.
    const Case cases[] = {
        {"", QString(), QString(), QString()},
        {"MESSAGES_API_URL=  https://msg.example  \n", QStringLiteral("https://msg.example"), QString(),
         QString()},
        {"MESSAGES_API_URL=   \n", QString(), QString(), QString()},
        {"MEDIA_API_URL=https://media.example\n", QString(), QStringLiteral("https://media.example"),
         QString()},
        {"MEDIA_API_URL=https://media.example\nSTICKER_API_URL=https://sticker.example\n", QString(),
         QStringLiteral("https://sticker.example"), QString()},
        {"CHAT_API_URL=https://chat.example\n", QString(), QString(), QStringLiteral("https://chat.example")},
    };
    for (const Case& c : cases) {
        // Rows must not see each other's settings: the last one expects no sticker address right
        // after a row that set one.
        dotenv::env().clear();
        dotenv::env().loadFromString(QString::fromLatin1(c.env));
        EXPECT_EQ(messagesApiUrl(), c.messages) << c.env;
        EXPECT_EQ(stickerApiUrl(), c.sticker) << c.env;
        EXPECT_EQ(chatApiUrl(), c.chat) << c.env;
    }
    dotenv::env().clear();
    dotenv::env().loadFromString(QStringLiteral("APP_CONFIG_URL=\n"));
    // The fallback definition inside service_locator.cpp doesn't reach this file, so the macro
    // must be defined for the tests too, with the same value.
    EXPECT_EQ(appConfigUrl(), QStringLiteral(ZT_APP_CONFIG_URL)) << "absent or empty: the build's default";
    dotenv::env().clear();
}

}  // namespace
}  // namespace zt
