// Pictures of the profile tab and its pages for looking at by eye, written only when ZT_LOOK_DIR
// names a folder: the tab at 900 and 1300 (light and dark, with and without a worn banner), More
// Settings, the language, the limits, notification settings and the muted chats at 480 and 1280 (the
// muted chats also at 320), and the app-icon page with a platform that offers the choice.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/ai_features/ai_services.h"
#include "core/app_update/testing/fake_plain_http.h"
#include "core/app_update/update_gate.h"
#include "core/cosmetics/appearance.h"
#include "core/locale/locale_cubit.h"
#include "core/services/chat_mute_service.h"
#include "core/services/testing/stand_in_filter_test.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/controls_test_support.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "features/notifications/presentation/muted_chats_screen.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/profile/presentation/app_icon_screen.h"
#include "features/profile/presentation/language_settings_screen.h"
#include "features/profile/presentation/limits_screen.h"
#include "features/profile/presentation/more_settings_screen.h"
#include "features/profile/presentation/my_profile_card.h"
#include "features/profile/presentation/profile_screen.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers a mute with no end time and an unmute with nothing, both without waiting, so the mute
// service can be filled with chats and no server.
struct NoMuteApi : ChatMuteApi {
    QCoro::Task<std::optional<QDateTime>> mute(QString, MuteDuration) override { co_return std::nullopt; }
    QCoro::Task<> unmute(QString) override { co_return; }
};

class ProfileLooks : public testing::StandInFilterTest {
protected:
    void SetUp() override {
        dir_ = qEnvironmentVariable("ZT_LOOK_DIR");
        // The skip returns from here before anything is set up, so models_ stays null and the test
        // body does not run.
        if (dir_.isEmpty()) {
            GTEST_SKIP() << "ZT_LOOK_DIR is not set";
        }
        QDir().mkpath(dir_);
        StandInFilterTest::SetUp();
        // More Settings shows the reply-model row.
        models_ = std::make_shared<ModelSettingsService>(*filter_, *http_, *preferences_, QString());
        // Registered after the base fixture's set-up, because the service is built on the filter,
        // HTTP and preferences objects that the base provides.
        locator::locator().registerSingleton<ModelSettingsService>(models_);
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skipped SetUp too. In that case nothing was
        // registered, and the null pointer tells the two cases apart.
        if (models_) {
            locator::locator().unregister<ModelSettingsService>();
        }
        StandInFilterTest::TearDown();
    }
    void theme(testing::ControlsWindow& window, bool dark) {
        QFile file(QStringLiteral(ZT_THEMES_DIR) + (dark ? u"/zantux_dark.json"_s : u"/zantux.json"_s));
        // A fatal assertion in a helper leaves the helper alone: with a missing theme file the
        // test is marked failed, yet looks() goes on and takes its picture without this theme.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ThemeScope::install(
            window.window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }
    void shoot(testing::ControlsWindow& window, const QString& name) {
        // Events are handled for a fixed 60 ms, in passes of at most 10 ms, so that queued
        // layouts, paints and deferred deletions run before the window is grabbed.
        QDeadlineTimer settle(60);  // pictures only: let the layouts and fades settle
        while (!settle.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        window.window()->grab().save(dir_ + u"/"_s + name + u".png"_s);
    }
    // Every look in light and dark at each width.
    template <typename Make>
    void looks(const QString& name, std::initializer_list<int> widths, Make make) {
        // Light comes first, then dark, each through the whole list of widths. The name "limits"
        // with 480 and 1280 gives limits_480_light, limits_1280_light, limits_480_dark and
        // limits_1280_dark.
        for (const bool dark : {false, true}) {
            for (const int width : widths) {
                testing::ControlsWindow window;
                window.window()->resize(width, 900);
                // The theme has to be in place before make() runs, since screens such as the
                // profile read colours from it while they build their widgets.
                theme(window, dark);
                QWidget* screen = make(window);
                screen->setMinimumHeight(860);
                window.add(screen);
                shoot(window, u"%1_%2_%3"_s.arg(name).arg(width).arg(dark ? u"dark"_s : u"light"_s));
                // Deleted by hand while the window still stands. When the scope is then set to
                // null, no widget of this screen is left to follow the change.
                delete screen;
                ThemeScope::install(window.window(), nullptr);
            }
        }
    }

    QString dir_;
    std::shared_ptr<ModelSettingsService> models_;
};

TEST_F(ProfileLooks, TheTabAndItsPages) {
    QTemporaryDir temp;
    // Declared after the temporary folder and so destroyed before it: the preferences are gone by
    // the time their folder is removed.
    prefs::Preferences prefs(temp.filePath(u"prefs.json"_s));
    User user;
    user.id = u"u1"_s;
    user.email = u"mira@example.com"_s;
    user.username = u"Mira"_s;
    for (const bool banner : {false, true}) {
        looks(banner ? u"profile_banner"_s : u"profile"_s, {900, 1300}, [&](testing::ControlsWindow& window) {
            ProfileScreenServices services;
            // ProfileScreen puts in its own navigation where this function is empty; a stub that
            // completes at once keeps real pages out of the pictures.
            services.open = [](QWidget*, ProfileDestination) -> QCoro::Task<void> { co_return; };
            auto* screen = new ProfileScreen(services, window.home());
            // The user goes in before the appearance is changed below: setUser fills the card's
            // inputs afresh and would overwrite a bio or banner set earlier.
            screen->setUser(user);
            MyProfileCard::Inputs in = screen->profileCard()->inputs();
            in.appearance = ProfileAppearance{};
            in.appearance->bio = u"Writes sea stories at night. Ask me about lighthouses."_s;
            if (banner) {
                in.appearance->bannerUrl = u"https://cdn.example/banner.png"_s;
            }
            screen->profileCard()->setInputs(in);
            return screen;
        });
    }
    looks(u"more_settings"_s, {480, 1280},
          [](testing::ControlsWindow& window) { return new MoreSettingsScreen(window.home()); });
    LocaleCubit locale(prefs, LocaleCubit::Hooks{});
    looks(u"language"_s, {480, 1280},
          [&](testing::ControlsWindow& window) { return new LanguageSettingsScreen(locale, window.home()); });
    looks(u"limits"_s, {480, 1280}, [](testing::ControlsWindow& window) {
        LimitsServices services;
        // Makes a reader that reports fixed numbers. Its body has no wait in it, so the captured
        // numbers are read during the call itself.
        const auto report = [](int used, int limit) {
            return [used, limit]() -> QCoro::Task<SlotInfo> {
                SlotInfo info;
                info.used = used;
                info.limit = limit;
                info.packCost = 30;
                info.max = 50;
                co_return info;
            };
        };
        // Three states side by side: 3 of 5 is partly used, 10 of 10 is full, and 2 of 20 is
        // nearly empty.
        services.readChats = report(3, 5);
        services.readCharacters = report(10, 10);
        services.readEmojis = report(2, 20);
        return new LimitsScreen(services, window.home());
    });
    async::FakeClock clock(QDateTime::currentDateTime());
    ChatMuteService mutes(std::make_unique<NoMuteApi>(), prefs, &clock);
    mutes.signedIn(u"me"_s);
    QList<Chat> chats;
    for (int i = 0; i < 3; ++i) {
        Chat chat;
        chat.id = u"c%1"_s.arg(i);
        // Chat 1 gets the long title, while 0 and 2 become "Tavern 0" and "Tavern 2". Chat 2 is
        // muted for good and the other two for eight hours, so both kinds of mute appear in the
        // list.
        chat.title = i == 1 ? u"A chat with a title far too long to stand on one line of a narrow row"_s
                            : u"Tavern %1"_s.arg(i);
        chats.append(chat);
        testing::await(
            mutes.mute(chat.id, i == 2 ? MuteDuration::always : MuteDuration::eightHours, false, u"look"_s));
    }
    MutedChatsSources sources;
    sources.mutes = &mutes;
    // The list is captured by value, so copies of the sources carry the chats with them.
    sources.loadedChats = [chats] { return chats; };
    looks(u"notification_settings"_s, {480, 1280}, [&](testing::ControlsWindow& window) {
        NotificationSettingsServices services;
        services.muted = sources;
        return new NotificationSettingsScreen(services, window.home());
    });
    looks(u"muted_chats"_s, {320, 480, 1280},
          [&](testing::ControlsWindow& window) { return new MutedChatsScreen(sources, window.home()); });

    // The app-icon page with a platform that offers the choice.
    auto http = std::make_unique<testing::FakePlainHttp>();
    UpdateGate gate(
        QUrl(u"https://zantu.example/app-config.json"_s), prefs, [] { return AppVersion{}; }, std::move(http),
        &clock);
    // Both ends of the link live in this test: the handler below answers on the platform end, and
    // the icon service asks on the app end, over the same channel name.
    engine::MessengerLink link;
    engine::MethodChannel native(&link.platform(), AppIconService::kChannel);
    // The handler must stand before load() is called further down, as it is what answers the
    // service's request.
    native.setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
        if (call.method == u"getState"_s) {
            engine::EncodableMap map;
            map.emplace(engine::EncodableValue(u"supported"_s), engine::EncodableValue(true));
            map.emplace(engine::EncodableValue(u"appliesOnLeave"_s), engine::EncodableValue(true));
            map.emplace(engine::EncodableValue(u"current"_s), engine::EncodableValue(u"pink"_s));
            result.success(engine::EncodableValue(std::move(map)));
            return;
        }
        // Calls other than getState get a plain true. The return above keeps a getState call from
        // being answered twice.
        result.success(engine::EncodableValue(true));
    });
    AppIconService icons(prefs, gate, &link.app());
    // Awaited before the pictures, so that the page is made from the loaded state and not from the
    // one before it.
    testing::await(icons.load());
    looks(u"app_icon"_s, {480, 1280},
          [&](testing::ControlsWindow& window) { return new AppIconScreen(icons, window.home()); });
}

}  // namespace
}  // namespace zt
