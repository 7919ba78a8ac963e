// Paint cost of an owner's chat settings page with the channels group (20 channels) and the threads
// group (20 threads of three people each) open, at 720 × 900, moved by 24 px per frame (back to the
// top at the end) and painted, against a plain fill of the same area into the same frame image. The
// channels come from the local stand-in; the threads from the chat list the page is given.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include "bench/app_theme.h"
#include "bench/paint_floor.h"
#include "core/services/chat_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/channels/channels_settings_section.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "features/chat/presentation/settings/chat_threads_section.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/service_bases.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// The window, the page and the frame image all take this size, so a painted page and a plain fill
// both cover 648,000 pixels.
constexpr QSize kPage(720, 900);
constexpr int kChannels = 20;
constexpr int kThreads = 20;

// Reads give empty lists and writes finish without keeping anything, so no character data adds to
// what the page shows.
class NoCharacters : public zt::ChatCharactersRepository {
public:
    QCoro::Task<QList<zt::ChatCharacter>> getChatCharacters(QString) override { co_return {}; }
    QCoro::Task<QList<zt::ChatCharacter>> getCachedCharacters(QString) override { co_return {}; }
    QCoro::Task<void> addCharactersToChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> removeCharactersFromChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> updateCharacter(QString, QString, zt::ChatCharacter::Changes) override { co_return; }
    QCoro::Task<void> addAiCharacterToChat(QString, QString, std::optional<QString>) override { co_return; }
};

// Whatever is saved is dropped: a later load still gives a default speaker and an empty order.
class PlainSelection : public zt::CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return false; }
    zt::Speaker loadSpeaker(const QString&) const override { return {}; }
    void saveSpeaker(const QString&, const zt::Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

// Stays disconnected whatever is joined: joinChat finishes at once, currentChatId remains empty
// and a typing indicator reports false.
class IdleRoom : public zt::ChatRoomSocket {
public:
    zt::WebSocketStatus status() const override { return zt::WebSocketStatus::disconnected; }
    QCoro::Task<> joinChat(QString) override { co_return; }
    void leaveChat() override {}
    std::optional<QString> currentChatId() const override { return std::nullopt; }
    QCoro::Task<bool> sendTypingIndicator(std::optional<QString>, QString, bool) override { co_return false; }
};

// Builds the page in the state the benchmarks need, so that building it stays out of the timed
// loops. The constructor fills the local service, wires the services to it, shows the page, waits
// for its channels and then opens both groups. The members it uses are initialised before its body
// runs.
struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        // The service starts before its address is read, and the address is in the environment
        // before the HTTP and chat services are built below.
        service.start();
        zt::dotenv::env().loadFromString(u"CHAT_API_URL="_s + service.url(zt::fake::base::chat).toString());
        tokens.token = u"owner"_s;
        // The id comes from the token the requests carry, so the creator of the chats and the
        // page's user are the same person, which makes this an owner's page.
        const QString me = zt::fake::userOfToken(tokens.token);
        auto& world = service.state<zt::fake::ChatsState>();
        QJsonObject main = zt::fake::chats::newChat(world, me, u"Night Watch"_s, 1'700'000'000);
        // Gives user_0 to user_7; the threads below pick their people from the same eight ids.
        for (int i = 0; i < 8; ++i) {
            zt::fake::chats::addMember(main, u"user_%1"_s.arg(i), 1'700'000'100);
        }
        const QString mainId = main.value("chat_id"_L1).toString();
        // QJsonObject is a value, so the members are added before this copy is stored.
        world.chats[mainId] = main;
        for (int i = 0; i < kChannels; ++i) {
            QJsonObject row =
                zt::fake::chats::newChat(world, me, u"Night Watch #c%1"_s.arg(i), 1'700'000'200);
            // parent_id ties the row to the main chat. Every third channel asks for access: 0, 3,
            // 6 and so on to 18, making 7 "ask" and 13 "open".
            row.insert("channel"_L1, QJsonObject{{"parent_id"_L1, mainId},
                                                 {"name"_L1, u"channel-%1"_s.arg(i)},
                                                 {"access"_L1, i % 3 == 0 ? u"ask"_s : u"open"_s},
                                                 {"position"_L1, i}});
            world.chats[row.value("chat_id"_L1).toString()] = row;
        }
        // These threads are never put into the service's state; they reach the page through
        // sources.list.listed.
        for (int i = 0; i < kThreads; ++i) {
            zt::Chat thread;
            thread.id = u"thread_%1"_s.arg(i);
            thread.title = u"Night Watch"_s;
            thread.createdBy = me;
            // Threads 0, 4, 8, 12 and 16 have a limit equal to their three members, while the
            // other fifteen have room for three more.
            thread.maxParticipants = i % 4 == 0 ? 3 : 6;
            zt::StartedFrom from;
            from.chatId = mainId;
            from.position = i + 1;
            // Even threads carry a name and odd ones leave it unset, so both kinds of row are
            // present.
            if (i % 2 == 0) {
                from.name = u"Thread of the watch %1"_s.arg(i);
            }
            // The offset of 3 keeps the two other members different after wrapping: thread 6 gets
            // user_6 and user_1.
            from.members = {{me, u"me"_s, std::nullopt},
                            {u"user_%1"_s.arg(i % 8), u"Member %1"_s.arg(i % 8), std::nullopt},
                            {u"user_%1"_s.arg((i + 3) % 8), u"Member %1"_s.arg((i + 3) % 8), std::nullopt}};
            thread.startedFrom = from;
            threads.append(thread);
        }
        zt::ChannelsSwitch::on().setValue(true);
        zt::ThreadsSwitch::on().setValue(true);

        // Each service is handed the ones made before it by dereferencing their pointers, so this
        // order must hold.
        http = std::make_unique<zt::HttpService>(tokens, zt::HttpService::UpgradeRequired{}, &clock);
        participants = std::make_unique<zt::SqliteChatParticipantCacheDataSource>(db);
        chats = std::make_unique<zt::ChatService>(*http, *participants, prefs.preferences, &clock);
        repository = std::make_unique<zt::ChatRepository>(*chats);
        characters = std::make_unique<zt::ChatCharactersBloc>(store, selection, room);
        zt::ChatSettingsSources sources;
        // The sources carry raw pointers; ownership stays with the fixture, which has to outlive
        // the page.
        sources.list.chatService = chats.get();
        sources.list.repository = repository.get();
        // Copies the id, because the local it comes from ends with the constructor while the page
        // keeps the callback.
        sources.list.userId = [me] { return me; };
        sources.list.listed = [this] { return threads; };
        sources.aiFeaturesOn = [] { return false; };
        sources.clock = &clock;
        zt::Chat chat;
        chat.id = mainId;
        chat.title = u"Night Watch"_s;
        chat.createdBy = me;
        page = new zt::ChatSettingsScreen(chat, *characters, nullptr, sources, false, {}, &window);
        window.resize(kPage);
        window.show();
        page->resize(kPage);
        auto* channelsSection = page->findChild<zt::ChannelsSettingsSection*>(u"chat-settings-channels"_s);
        // Real time, unlike the fixture's clock: replies from the local service arrive through the
        // event loop, which the loop below keeps turning for at most ten seconds.
        QDeadlineTimer deadline(10000);
        while ((!channelsSection || !channelsSection->channels()) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        for (const char* key : {"chat-settings-channels-section", "chat-settings-threads-section"}) {
            auto* section = page->findChild<zt::CollapsibleSection*>(QString::fromLatin1(key));
            if (section && section->onToggle) {
                section->onToggle();
            }
        }
        // The fake clock moves only when told to. Advancing it by the whole duration ends the
        // opening motion here, and no later frame moves it.
        clock.advance(zt::CollapsibleSection::kDurationMs);
        QCoreApplication::processEvents();
    }
    QWidget window;
    zt::fake::FakeService service;
    zt::async::FakeClock clock;
    zt::testing::FakeIdTokenSource tokens;
    std::shared_ptr<zt::sqlite::Database> db = zt::cache_testing::memoryDatabase();
    zt::cache_testing::TempPreferences prefs;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::SqliteChatParticipantCacheDataSource> participants;
    std::unique_ptr<zt::ChatService> chats;
    std::unique_ptr<zt::ChatRepository> repository;
    NoCharacters store;
    PlainSelection selection;
    IdleRoom room;
    std::unique_ptr<zt::ChatCharactersBloc> characters;
    QList<zt::Chat> threads;
    zt::ChatSettingsScreen* page = nullptr;
    // Premultiplied ARGB is a format Qt's raster painter draws into without converting each pixel.
    QImage frame{kPage, QImage::Format_ARGB32_Premultiplied};
};

// First called from a benchmark, when QApplication already exists, as the fixture's widgets
// require. It is never deleted, so no widget is torn down after the application has gone.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_PlacesScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    QScrollBar* bar = f.page->findChild<QScrollArea*>(u"chat-settings-scroll"_s)->verticalScrollBar();
    for (auto _ : state) {
        // With a maximum of 1,000 the bar goes 0, 24 and so on to 984; the next step, 1,008, is
        // past the end and returns to 0, giving a cycle of 42 frames.
        const int next = bar->value() + 24;
        bar->setValue(next > bar->maximum() ? 0 : next);
        // Paints the page and its children directly, without waiting for a paint event.
        f.page->render(&f.frame);
        // constBits() reads the pixels without detaching the image, so no copy is added to the
        // frame's cost.
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
// Counts the CPU time of the whole process, so work done on other threads is included.
BENCHMARK(BM_PlacesScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, kPage);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // QPainter hands the page's large blends to Qt's pool: countOnOneCore() says why one core (the
    // frame read 0.59 to 0.87 ms from one run to the next).
    zt::bench::countOnOneCore();
    // Must be set before QApplication is constructed, which is when the platform is chosen;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    // The names must match the registered benchmarks; the scroll frame is measured against the
    // fill.
    return zt::bench::runWithRatios(argc, argv, {{"BM_PlacesScrollFrame", "BM_PlainFill"}});
}
