// The whole application started against the stand-in, as the engine starts it, with an account that
// an earlier run signed in: the start-up check finds the session, the sign-in fan-out loads the
// account's outbox and the realtime socket connects; a sign-out then closes the socket and empties
// the outbox. An account whose session the keyring no longer holds asks the service nothing before
// the start-up check has said it is signed out.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include "account_fan_out.h"
#include "core/connection/connection_bloc.h"
#include "core/services/outbox_service.h"
#include "core/widgets/alert_dialog.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/home/main_navigation_screen.h"
#include "features/shop/presentation/shop_pack_screen.h"
#include "features/themes/presentation/theme_shop_screen.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/bloc/bloc_base.h"
#include "libs/secure_storage/keychain_backend.h"
#include "libs/secure_storage/keychain_secure_storage.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

using AppStartIntegrationTest = zt::testing::WholeAppTest;

TEST_F(AppStartIntegrationTest, ASignedInAccountLoadsItsOutboxAndConnectsTheSocket) {
    signInEarlier();
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";

    OutboxService& outbox = locator::locator().get<OutboxService>();
    ASSERT_TRUE(
        spinUntil([&] { return app->authBloc().state().status == AuthStatus::authenticated; }, 10000));
    EXPECT_EQ(outbox.loadedUser(), user_->sub);
    ASSERT_TRUE(spinUntil([&] { return !service_.sockets().clients().isEmpty(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return app->connectionBloc().state().status == ConnectionStatus::connected; },
                          10000));
    EXPECT_EQ(app->accountFanOut().boundAccount(), user_->sub);
    EXPECT_NE(qobject_cast<MainNavigationScreen*>(app->home()), nullptr);

    // Signing out closes the socket first and leaves no account loaded.
    app->authBloc().add(AuthSignOutRequested{});
    ASSERT_TRUE(
        spinUntil([&] { return app->authBloc().state().status == AuthStatus::unauthenticated; }, 20000));
    EXPECT_FALSE(outbox.loadedUser().has_value());
    EXPECT_TRUE(spinUntil([&] { return service_.sockets().clients().isEmpty(); }, 10000));
    EXPECT_FALSE(app->accountFanOut().accountWorkStarted());
}

// A system hands a link to the program by starting it with the link on its command line: the root
// opens it once the session is known (here: the direct messages of the chat list).
TEST_F(AppStartIntegrationTest, ALinkOnTheCommandLineIsOpenedAfterTheStart) {
    signInEarlier();
    ChatSections::show(0);
    launchArguments_ = {QStringLiteral("--verbose"), QStringLiteral("zantu://open.app/messages?via=tray")};
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    ASSERT_TRUE(
        spinUntil([&] { return app->authBloc().state().status == AuthStatus::authenticated; }, 10000));
    EXPECT_TRUE(spinUntil([] { return ChatSections::selected() == 1; }, 10000));
    EXPECT_EQ(MainNavigationScreen::currentTab().value(), 0);
    ChatSections::show(0);
}

// A chat link on the command line asks, with the chat's title, before it joins; "Join" joins it on
// the service.
TEST_F(AppStartIntegrationTest, AChatLinkOnTheCommandLineAsksWithTheTitleAndJoins) {
    signInEarlier();
    const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
    fake::ChatsState& chats = service_.state<fake::ChatsState>();
    chats.chats[QStringLiteral("c9")] =
        QJsonObject{{QStringLiteral("chat_id"), QStringLiteral("c9")},
                    {QStringLiteral("title"), QStringLiteral("Harbour watch")},
                    {QStringLiteral("created_by"), QStringLiteral("bob")},
                    {QStringLiteral("created_at"), at},
                    {QStringLiteral("updated_at"), at},
                    {QStringLiteral("max_participants"), 5},
                    {QStringLiteral("participants"),
                     QJsonArray{QJsonObject{{QStringLiteral("user_id"), QStringLiteral("bob")},
                                            {QStringLiteral("username"), QStringLiteral("bob")},
                                            {QStringLiteral("role"), QStringLiteral("owner")},
                                            {QStringLiteral("joined_at"), at},
                                            {QStringLiteral("is_active"), true}}}}};
    launchArguments_ = {QStringLiteral("zantu://open.app/chats/c9/join")};
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    AppAlertDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            dialog = view().findChild<AppAlertDialog*>(QStringLiteral("join-by-link"));
            return dialog != nullptr;
        },
        10000));
    EXPECT_EQ(dialog->title(), QStringLiteral("Harbour watch"));
    ASSERT_EQ(dialog->actions().size(), 2);
    EXPECT_EQ(dialog->actions()[0]->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->actions()[1]->text(), QStringLiteral("Join"));
    dialog->actions()[1]->click();
    auto joined = [&] {
        for (const QJsonValue& member :
             chats.chats[QStringLiteral("c9")].value(QStringLiteral("participants")).toArray()) {
            if (member.toObject().value(QStringLiteral("user_id")).toString() == user_->sub) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(spinUntil(joined, 10000));
}

// Links that open a screen: the system shortcuts' new-message sheet and character card, and the
// seasonal event links' theme shop and shop pack.
TEST_F(AppStartIntegrationTest, LinksOpenTheirScreens) {
    signInEarlier();
    service_.state<fake::CharactersState>().byId[QStringLiteral("char_rowan")] =
        QJsonObject{{QStringLiteral("character_id"), QStringLiteral("char_rowan")},
                    {QStringLiteral("created_by"), QStringLiteral("bob")},
                    {QStringLiteral("name"), QStringLiteral("Sir Rowan")},
                    {QStringLiteral("description"), QStringLiteral("A knight who keeps the harbour gate.")},
                    {QStringLiteral("is_public"), true}};
    const struct {
        const char* link;
        std::function<bool(QWidget&)> shown;
    } cases[] = {
        {"zantu://open.app/messages/new?via=tray",
         [](QWidget& v) { return v.findChild<QWidget*>(QStringLiteral("new-message-sheet")) != nullptr; }},
        {"zantu://open.app/characters/char_rowan",
         [](QWidget& v) {
             return v.findChild<QWidget*>(QStringLiteral("character-profile-dialog")) != nullptr;
         }},
        {"zantu://open.app/halloween/pumpkins",
         [](QWidget& v) { return v.findChild<ThemeShopScreen*>() != nullptr; }},
        {"zantu://open.app/christmas/tree",
         [](QWidget& v) { return v.findChild<ShopPackScreen*>() != nullptr; }},
    };
    for (const auto& c : cases) {
        launchArguments_ = {QString::fromLatin1(c.link)};
        startApp();
        ASSERT_NE(app(), nullptr) << "the start failed";
        EXPECT_TRUE(spinUntil([&] { return c.shown(view()); }, 10000)) << c.link;
        stopApp();
    }
}

TEST_F(AppStartIntegrationTest, WithoutASessionTheSignInPageIsShownAndNothingConnects) {
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(
        spinUntil([&] { return app->authBloc().state().status == AuthStatus::unauthenticated; }, 10000));
    EXPECT_EQ(app->home()->objectName(), QStringLiteral("SignInScreen"))
        << app->home()->metaObject()->className();
    EXPECT_FALSE(locator::locator().get<OutboxService>().loadedUser().has_value());
    EXPECT_TRUE(service_.sockets().clients().isEmpty());
}

// A keyring that is not there: its requests are held until the test lets it answer "unavailable", as a
// session bus without a Secret Service does after its time limit.
class AbsentKeyring : public secure_storage::KeychainBackend {
public:
    void start(const secure_storage::KeychainRequest&,
               std::function<void(secure_storage::KeychainReply)> done) override {
        waiting_->push_back(std::move(done));
        if (*answering_) {
            answer();
        }
    }
    // From now on every request is answered at once.
    void answerFromNowOn() {
        *answering_ = true;
        answer();
    }
    std::size_t waiting() const { return waiting_->size(); }

private:
    void answer() {
        std::vector<std::function<void(secure_storage::KeychainReply)>> now;
        now.swap(*waiting_);
        for (auto& done : now) {
            done({secure_storage::KeychainReply::Code::unavailable, {}, QStringLiteral("no keyring")});
        }
    }
    std::shared_ptr<std::vector<std::function<void(secure_storage::KeychainReply)>>> waiting_ =
        std::make_shared<std::vector<std::function<void(secure_storage::KeychainReply)>>>();
    std::shared_ptr<bool> answering_ = std::make_shared<bool>(false);
};

// Sees every state a holder publishes before its listeners do, while it lives; the observer it
// stands in front of still hears everything.
class ObservedStates : public bloc::BlocObserver {
public:
    explicit ObservedStates(std::function<void(const bloc::BlocBase&)> seen)
        : seen_(std::move(seen)), previous_(bloc::BlocObserver::current()) {
        bloc::BlocObserver::setCurrent(this);
    }
    ~ObservedStates() override { bloc::BlocObserver::setCurrent(previous_); }
    void onChange(const bloc::BlocBase& holder) override {
        seen_(holder);
        if (previous_) {
            previous_->onChange(holder);
        }
    }
    void onError(const bloc::BlocBase& holder, const QString& error) override {
        if (previous_) {
            previous_->onError(holder, error);
        }
    }
    void onClose(const bloc::BlocBase& holder) override {
        if (previous_) {
            previous_->onClose(holder);
        }
    }

private:
    std::function<void(const bloc::BlocBase&)> seen_;
    bloc::BlocObserver* previous_;
};

TEST_F(AppStartIntegrationTest, ASavedAccountWithoutASessionAsksTheServiceNothingBeforeTheSignInPage) {
    // An earlier run signed in and left the account's chats in the cache.
    fake::ChatsState& chats = service_.state<fake::ChatsState>();
    const QJsonObject row =
        fake::chats::newChat(chats, user_->sub, QStringLiteral("Night Watch"), 1'700'000'000);
    chats.chats[row.value(QLatin1String("chat_id")).toString()] = row;
    signInEarlier();
    startApp();
    ASSERT_NE(app(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !app()->chatsBloc().state().chats.isEmpty(); }, 10000));
    stopApp();
    spinUntil([] { return false; }, 500);  // the stand-in takes in what that run had sent

    // This run reaches no keyring: the session, kept only there, is gone.
    auto* keyring = new AbsentKeyring;
    auto secrets = std::make_shared<secure_storage::KeychainSecureStorage>(
        std::unique_ptr<secure_storage::KeychainBackend>(keyring), std::chrono::minutes(1));
    async::testing::LogCapture logs;
    const std::size_t requestsBefore = service_.log().requests().size();
    const std::size_t socketsBefore = service_.log().socketConnects().size();
    startApp(secrets);
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1000, 760);
    view().show();
    // What was asked of the service, and what failed for want of a session, until the start-up check
    // said whether there is one: read as that state is published, before anything answers it.
    std::optional<std::size_t> requestsUntilKnown;
    std::optional<std::size_t> socketsUntilKnown;
    QStringList failedUntilKnown;
    AuthBloc* auth = &app()->authBloc();
    ObservedStates observed([&](const bloc::BlocBase& holder) {
        const AuthStatus now = auth->state().status;
        if (&holder != auth || requestsUntilKnown || now == AuthStatus::initial ||
            now == AuthStatus::loading) {
            return;
        }
        requestsUntilKnown = service_.log().requests().size();
        socketsUntilKnown = service_.log().socketConnects().size();
        for (const auto& message : logs.messages()) {
            if (message.text.contains(QStringLiteral("not signed in"))) {
                failedUntilKnown.append(message.text);
            }
        }
    });
    // While the keyring has not answered, the cached chats may show and their screens start.
    ASSERT_TRUE(spinUntil([&] { return keyring->waiting() > 0; }, 10000));
    spinUntil([] { return false; }, 1500);
    keyring->answerFromNowOn();
    ASSERT_TRUE(
        spinUntil([&] { return app()->authBloc().state().status == AuthStatus::unauthenticated; }, 20000));
    EXPECT_TRUE(
        spinUntil([&] { return app()->home()->objectName() == QStringLiteral("SignInScreen"); }, 10000));
    ASSERT_TRUE(requestsUntilKnown.has_value());

    // The account's requests, that is; what every start reads (the app's settings and published
    // content) the sign-in page needs as well.
    QStringList asked;
    for (std::size_t i = requestsBefore; i < *requestsUntilKnown; ++i) {
        const fake::Request& request = service_.log().requests()[i];
        if (!request.header("Authorization").isEmpty()) {
            asked.append(request.method + QLatin1Char(' ') + request.path);
        }
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(*socketsUntilKnown, socketsBefore);
    EXPECT_TRUE(failedUntilKnown.isEmpty()) << failedUntilKnown.join(QStringLiteral("\n")).toStdString();
}

// What a new user does after scripts/run: the zt_fake_service program makes a world with a demo account
// and prints it; the user types the printed e-mail and password into the sign-in page and lands on the
// main screen.
TEST_F(AppStartIntegrationTest, ThePrintedDemoAccountSignsInThroughTheSignInPage) {
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    const QString portFile = dir_.filePath(QStringLiteral("fake_service.port"));
    program.start(QStringLiteral(ZT_FAKE_SERVICE_PROGRAM),
                  {QStringLiteral("--port-file"), portFile, QStringLiteral("--env-file"),
                   dir_.filePath(QStringLiteral(".env.prod")), QStringLiteral("--state-dir"),
                   dir_.filePath(QStringLiteral("state")), QStringLiteral("--quiet")});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
    QByteArray printed;
    const QRegularExpression demoLine(QStringLiteral("demo account: (\\S+)\\s+password: (\\S+)"));
    QRegularExpressionMatch demo;
    ASSERT_TRUE(spinUntil(
        [&] {
            printed += program.readAllStandardOutput();
            demo = demoLine.match(QString::fromUtf8(printed));
            return demo.hasMatch() && QFile::exists(portFile);
        },
        10000))
        << printed.toStdString();

    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<SignInScreen*>(app->home()) != nullptr; }, 10000));
    auto* page = qobject_cast<SignInScreen*>(app->home());
    page->emailField()->edit()->insert(demo.captured(1));
    page->passwordField()->edit()->insert(demo.captured(2));
    page->terms()->setChecked(true);
    page->signInButton()->click();
    EXPECT_TRUE(spinUntil([&] { return qobject_cast<MainNavigationScreen*>(app->home()) != nullptr; }, 20000))
        << app->home()->metaObject()->className();
    EXPECT_EQ(app->authBloc().state().status, AuthStatus::authenticated);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
}

}  // namespace
}  // namespace zt
