// Paint cost of the chat settings page and of the chat's profile card, each against a plain fill of
// the same area into the same frame image:
// - BM_SettingsScrollFrame: an owner's page of a group chat at 720 × 900 with every section open,
//   moved by 24 px per frame (back to the top at the end) and painted;
// - BM_ProfileTiltFrame: the profile card at 900 × 700 tilted a little further each frame (back and
//   forth within its ±20 range) and painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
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
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/settings/chat_profile_dialog.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"

namespace {

constexpr QSize kPage(720, 900);
constexpr QSize kCard(900, 700);

// Lets ChatCharactersBloc be built without a character store behind it: reads finish at once with
// an empty list, and changes finish at once and are dropped.
class NoCharacters : public zt::ChatCharactersRepository {
public:
    QCoro::Task<QList<zt::ChatCharacter>> getChatCharacters(QString) override { co_return {}; }
    QCoro::Task<QList<zt::ChatCharacter>> getCachedCharacters(QString) override { co_return {}; }
    QCoro::Task<void> addCharactersToChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> removeCharactersFromChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> updateCharacter(QString, QString, zt::ChatCharacter::Changes) override { co_return; }
    QCoro::Task<void> addAiCharacterToChat(QString, QString, std::optional<QString>) override { co_return; }
};

// Remembers nothing: loads return default values and saves are ignored, so no earlier choice of
// speaker can change what the page shows.
class PlainSelection : public zt::CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return false; }
    zt::Speaker loadSpeaker(const QString&) const override { return {}; }
    void saveSpeaker(const QString&, const zt::Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

// A room that is never connected: the page only reads the holder's state.
class IdleRoom : public zt::ChatRoomSocket {
public:
    // The answers fit together: the status is disconnected, joining does nothing, and so there is
    // never a current chat and a typing indicator is never sent.
    zt::WebSocketStatus status() const override { return zt::WebSocketStatus::disconnected; }
    QCoro::Task<> joinChat(QString) override { co_return; }
    void leaveChat() override {}
    std::optional<QString> currentChatId() const override { return std::nullopt; }
    QCoro::Task<bool> sendTypingIndicator(std::optional<QString>, QString, bool) override { co_return false; }
};

zt::Chat innChat() {
    zt::Chat chat;
    chat.id = QStringLiteral("chat_inn");
    chat.title = QStringLiteral("The Lantern Inn");
    chat.description = QStringLiteral("A harbour inn where stories start.");
    QString story;
    // Twelve copies of the sentence give the page a long text to lay out and paint.
    for (int i = 0; i < 12; ++i) {
        story += QStringLiteral("Rain on the harbour; the inn's lamps are lit and the stories begin. ");
    }
    chat.background = story;
    // The same text as the user id the fixture returns, which is what makes this the owner's page.
    // ownerName is a separate value and plays no part in that match.
    chat.createdBy = QStringLiteral("owner");
    chat.ownerName = QStringLiteral("ann");
    chat.messageCount = 1234;
    // A fixed date, so the painted text does not change with the day of the run.
    chat.createdAt = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    return chat;
}

struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        zt::dotenv::env().loadFromString(QStringLiteral("CHAT_API_URL=http://127.0.0.1:9"));
        // Each object takes the one made before it by reference: the chat service needs http and
        // participants, and the repository needs the chat service. The order of these lines
        // follows from that.
        http = std::make_unique<zt::HttpService>(tokens, zt::HttpService::UpgradeRequired{}, &clock);
        participants = std::make_unique<zt::SqliteChatParticipantCacheDataSource>(db);
        service = std::make_unique<zt::ChatService>(*http, *participants, prefs.preferences, &clock);
        repository = std::make_unique<zt::ChatRepository>(*service);
        characters = std::make_unique<zt::ChatCharactersBloc>(store, selection, room);
        zt::ChatSettingsSources sources;
        sources.list.chatService = service.get();
        sources.list.repository = repository.get();
        sources.list.userId = [] { return QStringLiteral("owner"); };
        sources.list.listed = [] { return QList<zt::Chat>(); };
        sources.aiFeaturesOn = [] { return true; };
        sources.clock = &clock;
        page = new zt::ChatSettingsScreen(innChat(), *characters, nullptr, sources, false, {}, &window);
        // findChildren() returns a finished list, so sections that a toggle might add are not
        // visited. A section without a callback is skipped, as there is nothing to call.
        for (zt::CollapsibleSection* section : page->findChildren<zt::CollapsibleSection*>()) {
            if (section->onToggle) {
                section->onToggle();
            }
        }
        // Moves the fake clock by the full length of the section animation in one step, so the
        // sections reach their end state without real waiting. The card is made after this and
        // gets its own step below.
        clock.advance(zt::CollapsibleSection::kDurationMs);
        card = new zt::ChatProfileDialog(innChat(), &window, &clock);
        clock.advance(zt::ChatProfileDialog::kOpenMs);
        window.resize(kCard);
        window.show();
        // The page is 900 high and the window only 700. render() works on the widget's own
        // rectangle, so the whole page is still painted.
        page->resize(kPage);
        card->resize(kCard);
        // The card is as large as the window and would lie over the page. QWidget::render() also
        // paints a hidden widget, so the tilt benchmark still gets its picture.
        card->hide();
        QCoreApplication::processEvents();
    }
    // The parent of the page and the card, which are therefore plain pointers below and are not
    // deleted by the fixture itself.
    QWidget window;
    zt::async::FakeClock clock;
    zt::testing::FakeIdTokenSource tokens;
    std::shared_ptr<zt::sqlite::Database> db = zt::cache_testing::memoryDatabase();
    zt::cache_testing::TempPreferences prefs;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::SqliteChatParticipantCacheDataSource> participants;
    std::unique_ptr<zt::ChatService> service;
    std::unique_ptr<zt::ChatRepository> repository;
    NoCharacters store;
    PlainSelection selection;
    IdleRoom room;
    std::unique_ptr<zt::ChatCharactersBloc> characters;
    zt::ChatSettingsScreen* page = nullptr;
    zt::ChatProfileDialog* card = nullptr;
    QImage pageFrame{kPage, QImage::Format_ARGB32_Premultiplied};
    QImage cardFrame{kCard, QImage::Format_ARGB32_Premultiplied};
};

// Made on the first call and never deleted. window is the first member and would be destroyed
// last, so the page and the card in it would outlive the clock and the services they were given; a
// QWidget must also not outlive the QApplication, which is a local of main().
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_SettingsScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    // The scroll area is looked up by its object name, so this text and the name set by the page
    // have to change together.
    QScrollBar* bar =
        f.page->findChild<QScrollArea*>(QStringLiteral("chat-settings-scroll"))->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + 24;
        // With a maximum of 100 the positions run 24, 48, 72, 96 and then 0, because 120 is past
        // the end. The bottom itself is painted only if the maximum is a multiple of 24.
        bar->setValue(next > bar->maximum() ? 0 : next);
        f.page->render(&f.pageFrame);
        benchmark::DoNotOptimize(f.pageFrame.constBits());
    }
}
BENCHMARK(BM_SettingsScrollFrame)->MeasureProcessCPUTime();

void BM_PagePlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    // Fills the page's image at the page's size, so the two areas compared are equal; the card has
    // its own fill below for the same reason.
    zt::bench::plainFillFrames(state, f.pageFrame, kPage);
}
BENCHMARK(BM_PagePlainFill)->MeasureProcessCPUTime();

void BM_ProfileTiltFrame(benchmark::State& state) {
    Fixture& f = fixture();
    double step = 1.5;
    for (auto _ : state) {
        // Tested before the drag, so at the limit the step changes sign and this frame's drag
        // already goes the other way. Only x is looked at, since y moves by half the step with the
        // same sign, 0.75 for 1.5.
        if (std::abs(f.card->tilt().x()) >= zt::ChatProfileDialog::kMaxTilt) {
            step = -step;
        }
        f.card->dragBy(QPointF(step, step / 2));
        f.card->render(&f.cardFrame);
        benchmark::DoNotOptimize(f.cardFrame.constBits());
    }
}
BENCHMARK(BM_ProfileTiltFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.cardFrame, kCard);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // QPainter hands the tilted card's and the page's large blends to Qt's pool: countOnOneCore()
    // says why one core (the tilt frame read 3.0 to 3.9 ms from one run to the next).
    zt::bench::countOnOneCore();
    // Has to be set before the QApplication is made, because Qt picks its platform plugin then.
    // The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after the application object and before the benchmarks run, as the first call of
    // fixture() builds the widgets and they should find the theme in place.
    zt::bench::useAppTheme();
    // The card's tilt frame first; the page's frame is the ratio printed last.
    zt::bench::timeByCpu();
    // In each pair the measured benchmark stands first and its fill second. The names must be
    // those registered with BENCHMARK above.
    return zt::bench::runWithRatios(
        argc, argv,
        {{"BM_ProfileTiltFrame", "BM_PlainFill"}, {"BM_SettingsScrollFrame", "BM_PagePlainFill"}});
}
