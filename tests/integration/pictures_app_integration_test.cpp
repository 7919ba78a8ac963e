// "Create a picture" in the whole application against the stand-in, in a real window: the sheet over
// the main screen shows the service's price, a 402 answered by buying credits sends the same request
// id again, and the drawn picture comes back as the attachment to send. The consent gate and the
// credits dialog are stood in for (the first answers yes; the second "buys" on the stand-in).

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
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
#include "features/chat/pictures/chat_picture_flow.h"
#include "features/chat/pictures/chat_picture_sheet.h"
#include "features/home/main_navigation_screen.h"
#include "libs/async/clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "main.h"
#include "testing/fake_service/chat_pictures_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

class PicturesAppTest : public ::testing::Test {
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
        ChatPictureDialogs::current() = ChatPictureDialogs::defaults();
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

    QTemporaryDir dir_;
    fake::FakeService service_;
    fake::PoolUser* user_ = nullptr;
    std::shared_ptr<prefs::Preferences> preferences_;
    QWidget view_;
};

TEST_F(PicturesAppTest, TheSheetShowsThePriceBuysCreditsOnA402AndBringsThePictureBack) {
    signInEarlier();
    startApp();
    auto* app = view_.findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view_.resize(900, 700);
    view_.show();
    // The main screen, once the start's routes have settled.
    MainNavigationScreen* main = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (main = view_.findChild<MainNavigationScreen*>()) != nullptr; }, 10000));
    spinUntil([] { return false; }, 500);

    ChatPictureDialogs::current().consent = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    int bought = 0;
    ChatPictureDialogs::current().insufficientCredits = [this, &bought](QWidget*, int) -> QCoro::Task<bool> {
        ++bought;
        service_.state<fake::CosmeticsState>().balances[user_->sub] = 1000;
        co_return true;
    };
    service_.state<fake::ChatPicturesState>().standardPrice = 20;
    service_.script(
        u"POST"_s, fake::base::chat + u"/chats/<id>/pictures"_s,
        {fake::Step::status(402, QJsonObject{{"error"_L1, "insufficient_credits"_L1}, {"credits"_L1, 20}})});

    std::optional<std::optional<Attachment>> sent;
    auto order = [&]() -> QCoro::Task<void> { sent = co_await showCreatePictureSheet(main, u"chat1"_s); };
    auto task = order();
    ChatPictureSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = view_.findChild<ChatPictureSheet*>()) != nullptr; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return sheet->price().standard == 20; }, 5000));
    EXPECT_EQ(sheet->createButton()->text(), u"Create · 20 credits"_s);

    sheet->textField()->setPlainText(u"Mira and Kael on the balcony at night"_s);
    sheet->createButton()->click();
    QPointer<ChatPictureSheet> shown(sheet);
    ASSERT_TRUE(
        spinUntil([&] { return !shown || shown->stage() == ChatPictureSheet::Stage::picture; }, 10000));
    ASSERT_TRUE(shown) << "the sheet closed";
    EXPECT_EQ(bought, 1);
    const std::vector<fake::Request> posts =
        service_.log().requests(u"POST"_s, u"/chat/chats/chat1/pictures"_s);
    ASSERT_EQ(posts.size(), 2u);
    const QString first = posts[0].jsonObject()->value("request_id"_L1).toString();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(posts[1].jsonObject()->value("request_id"_L1).toString(), first);

    auto* send = sheet->findChild<QPushButton*>(u"chat-picture-send"_s);
    ASSERT_NE(send, nullptr);
    send->click();
    ASSERT_TRUE(spinUntil([&] { return sent.has_value(); }, 5000));
    ASSERT_TRUE(*sent);
    EXPECT_TRUE((*sent)->generated);
    EXPECT_TRUE((*sent)->url.endsWith(u"/files/pictures/painted.png"_s));
    // The picture itself is fetched without the service's token.
    ASSERT_TRUE(spinUntil(
        [&] { return !service_.state<fake::ChatPicturesState>().servedWithoutToken.isEmpty(); }, 5000));
    EXPECT_TRUE(service_.state<fake::ChatPicturesState>().servedWithToken.isEmpty());
}

}  // namespace
}  // namespace zt
