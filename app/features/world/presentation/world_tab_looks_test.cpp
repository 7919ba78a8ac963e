// Looks of the World tab and its sheets on the stand-in's seeded World: the tab at 500, 900 and
// 1600 px (one, two and three columns), light and dark, the detail sheet, the filter sheet and the
// guidelines dialogs. Each is laid out without failing and written to ZT_LOOK_DIR as a PNG when set.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/navigation/overlays.h"
#include "core/services/chat_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/character/data/services/character_service.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/chat/domain/feature_switches.h"
#include "features/world/presentation/chat_detail_sheet.h"
#include "features/world/presentation/discovery_filter_sheet.h"
#include "features/world/presentation/discovery_settings_section.h"
#include "features/world/presentation/session_sheet.h"
#include "features/world/presentation/world_guidelines_dialog.h"
#include "features/world/presentation/world_screen.h"
#include "features/world/world_services.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/world.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs the World tab's real widgets and services against a local fake server. SetUp builds the
// services once the server has its ports, and services() and detail() lend them to the widgets as
// raw pointers. Members are destroyed in reverse order, so their order below matters: the window
// goes first, then the services, then the HTTP client and the server they talk to.
class WorldTabLooksTest : public ::testing::Test {
protected:
    // The order counts: the server must be running before its ports can be written into the
    // environment, and http_ must exist before the services that are handed a reference to it. A
    // fatal assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(stub_.start());
        fake::seedWorld(stub_);
        dotenv::env().loadFromString(QString::fromUtf8(fake::envFileText(stub_.httpPort(), stub_.wsPort())));
        CharacterService::resetBatchRouteForTests();
        http_ = std::make_unique<HttpService>(tokens_);
        world_ = std::make_unique<WorldService>(*http_, stub_.url(fake::base::chat).toString());
        joins_ = std::make_unique<JoinRequestsCubit>(*world_);
        chats_ = std::make_unique<ChatService>(*http_, participants_, prefs_);
        characters_ = std::make_unique<CharacterService>([] {}, *http_);
        // The switches are reached through static accessors and so outlast the fixture; TearDown
        // turns both off again so that later tests in the process do not find them on.
        ThreadsSwitch::on().setValue(true);
        SessionsSwitch::on().setValue(true);
    }
    void TearDown() override {
        ThreadsSwitch::on().setValue(false);
        SessionsSwitch::on().setValue(false);
        dotenv::env().clear();
    }
    void theme(bool dark) {
        QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/"_s + (dark ? u"zantux_dark"_s : u"zantux"_s) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto built =
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        ThemeScope::setAppTheme(built);
        ThemeScope::install(window_.window(), built);
    }
    // Without ZT_LOOK_DIR this does nothing, and a test then checks only that the widgets load and
    // lay out. The name gets a prefix and a suffix: tab_900_dark becomes world_tab_900_dark.png.
    void look(QWidget* what, const QString& name) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            what->grab().save(dir + u"/world_"_s + name + u".png"_s);
        }
    }
    WorldScreenServices services() {
        WorldScreenServices s;
        s.feed.world = world_.get();
        s.feed.actions.world = world_.get();
        s.feed.actions.joinRequests = joins_.get();
        return s;
    }
    ChatDetailServices detail() {
        ChatDetailServices s;
        s.chats = chats_.get();
        s.characters = characters_.get();
        return s;
    }

    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    // Uses dir_ in its initializer, so dir_ has to stay declared above it.
    prefs::Preferences prefs_{dir_.filePath(u"p.json"_s)};
    SqliteChatParticipantCacheDataSource participants_{cache_testing::memoryDatabase()};
    // Held by pointer because they are built only after the server has started. http_ comes first,
    // so that the services given a reference to it are destroyed before it.
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<WorldService> world_;
    std::unique_ptr<JoinRequestsCubit> joins_;
    std::unique_ptr<ChatService> chats_;
    std::unique_ptr<CharacterService> characters_;
    // Last, so that the window and the widgets in it are destroyed before the services they point
    // to.
    testing::ControlsWindow window_;
};

// Takes seven pictures per mode: three widths of the tab and, at 900 px only, the detail sheet,
// the filter sheet and two guidelines dialogs. Each sheet follows the same cycle: start the task,
// wait for the content, let it settle, grab, close, wait for the task to end.
TEST_F(WorldTabLooksTest, TheTabAndItsSheets) {
    for (const bool dark : {false, true}) {
        theme(dark);
        const QString mode = dark ? u"dark"_s : u"light"_s;
        for (const int width : {500, 900, 1600}) {
            window_.window()->resize(width, 900);
            auto* screen = new WorldScreen(true, u"demo"_s, services(), window_.home());
            window_.add(screen);
            screen->setMinimumHeight(820);
            WorldFeedTab* hot = screen->feedTabs().first();
            ASSERT_TRUE(testing::spinUntil([&] { return !hot->feed().state().items.isEmpty(); }));
            testing::settleFor(300);
            // 500 gives one column, 900 passes the 800 limit for two, and 1600 passes 1200 for
            // three.
            EXPECT_EQ(hot->columns(), width >= 1200 ? 3 : width >= 800 ? 2 : 1);
            look(window_.window(), u"tab_%1_%2"_s.arg(width).arg(mode));
            if (width == 900) {
                ChatDetailRequest request = hot->detailRequestFor(hot->feed().state().items.first());
                auto shown = testing::start(ChatDetailSheet::show(window_.home(), request, detail()));
                ChatDetailSheet* sheet = nullptr;
                // The cast gives null while the top content is missing or of another type, so the
                // wait goes on until the sheet is up and has finished loading; sheet is then set
                // for closeRoute.
                ASSERT_TRUE(testing::spinUntil([&] {
                    return (sheet = qobject_cast<ChatDetailSheet*>(window_.topContent())) &&
                           !sheet->loading();
                }));
                testing::settleFor(400);
                look(window_.window(), u"detail_%1"_s.arg(mode));
                closeRoute(sheet);
                // The closed sheet must be finished before the next one opens: the waits below
                // accept any non-null top content and could otherwise pass on the old sheet.
                ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }));
                testing::settleFor(300);

                DiscoveryFilter filter;
                filter.language = u"fr"_s;
                auto filters = testing::start(DiscoveryFilterSheet::show(window_.home(), filter, {}));
                ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
                testing::settleFor(400);
                look(window_.window(), u"filters_%1"_s.arg(mode));
                closeRoute(window_.topContent());
                ASSERT_TRUE(testing::spinUntil([&] { return filters->done; }));
                testing::settleFor(300);

                for (const auto variant : {WorldGuidelinesVariant::browse, WorldGuidelinesVariant::publish}) {
                    auto asked = testing::start(WorldGuidelinesDialog::show(
                        window_.home(), variant, QUrl(u"https://site.test"_s), {}));
                    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
                    testing::settleFor(400);
                    look(window_.window(),
                         u"guidelines_%1_%2"_s.arg(
                             variant == WorldGuidelinesVariant::browse ? u"browse"_s : u"publish"_s, mode));
                    closeRoute(window_.topContent(), false);
                    ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
                    testing::settleFor(300);
                }
            }
            // Deleted at once rather than later, so the next width starts with a new screen and a
            // load of its own.
            delete screen;
        }
    }
}

// Shows the session sheet in both of its states, chosen by the server's answer alone, and then the
// listing section for a Chat filled in here.
TEST_F(WorldTabLooksTest, SessionSheetAndListingSection) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const bool dark : {false, true}) {
        theme(dark);
        const QString mode = dark ? u"dark"_s : u"light"_s;
        window_.window()->resize(900, 800);
        for (const bool scheduled : {false, true}) {
            // Without session_at the sheet is expected to show its form; with it, the scheduled
            // view. The time is 26 * 3600 = 93600 seconds ahead, so it is still to come when the
            // sheet opens.
            QJsonObject score{{"strength_percent"_L1, 55}};
            if (scheduled) {
                score.insert(u"session_at"_s, now + 26 * 3600);
                score.insert(u"session_rsvps"_s, 4);
            }
            // The path holds the chat id c, the same one that is passed to show; the answer must
            // be scripted before the sheet asks for it.
            stub_.scriptAlways(u"GET"_s, fake::base::chat + "/chats/c/discovery-score"_L1,
                               fake::Step::status(200, score));
            SessionSheetServices services;
            services.world = world_.get();
            auto shown = testing::start(SessionSheet::show(window_.home(), u"c"_s, services));
            SessionSheet* sheet = nullptr;
            ASSERT_TRUE(testing::spinUntil([&] {
                return (sheet = qobject_cast<SessionSheet*>(window_.topContent())) && !sheet->loading();
            }));
            EXPECT_EQ(sheet->showsScheduled(), scheduled);
            testing::settleFor(400);
            look(window_.window(), u"session_%1_%2"_s.arg(scheduled ? u"scheduled"_s : u"form"_s, mode));
            closeRoute(sheet);
            ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }));
            testing::settleFor(300);
            stub_.clearScripts();
        }
        Chat chat;
        chat.id = u"c"_s;
        chat.title = u"Lantern Inn"_s;
        chat.discoverable = true;
        chat.language = u"en"_s;
        chat.genre = u"fantasy"_s;
        chat.tagline = u"Pull up a chair by the fire."_s;
        chat.boostExpiresAt = QDateTime::currentDateTime().addSecs(5 * 3600);
        DiscoverySettingsServices services;
        auto* section = new DiscoverySettingsSection(chat, {}, services, window_.home());
        // Only the section is grabbed below, so this fixed width sets the picture's width whatever
        // the window's 900 px.
        section->setFixedWidth(560);
        window_.add(section);
        testing::settleFor(200);
        look(section, u"listing_%1"_s.arg(mode));
        delete section;
    }
}

}  // namespace
}  // namespace zt
