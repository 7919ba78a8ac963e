// The characters tab on 1,000 characters: the search as each keystroke runs it (filtering by name or
// description, then sorting by name) against a plain case-insensitive contains over the same names;
// and the tab scrolling at 900 px with two open folders, each frame moving 24 px and painting the
// viewport, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "bench/app_theme.h"
#include "bench/paint_floor.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/widgets/painted_list.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/models/character_model.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/list/characters_list_order.h"
#include "features/character/presentation/list/characters_list_screen.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

namespace {

// Holds two separate comparisons over one generated set of characters. The search pair needs no
// widgets: both sides step through the same queries, one per iteration. The scrolling pair shares
// a Fixture that stores the characters in a cache, builds the services and folders on top, and
// shows the tab in an offscreen window. main has to create the application before any of this
// runs, because the Fixture waits on coroutines and creates widgets.
constexpr QSize kArea(900, 800);
constexpr int kCount = 1000;

// Generates the characters from their index alone, apart from the dates, which count back from the
// current time. The accented and digit-led first names give the sort more than plain ASCII letters
// to order.
QList<zt::Character> characters() {
    static const QStringList firsts{QStringLiteral("Wren"),   QStringLiteral("Ives"),
                                    QStringLiteral("Élodie"), QStringLiteral("Bram"),
                                    QStringLiteral("Tamsin"), QStringLiteral("Oskar"),
                                    QStringLiteral("Zephyr"), QStringLiteral("7th Son")};
    QList<zt::Character> out;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kCount; ++i) {
        zt::Character c;
        c.id = QStringLiteral("char_%1").arg(i);
        // 7919 shares no factor with 1,000, so every number from 0 to 999 appears exactly once but
        // out of order: i = 1 gives 919 and i = 2 gives 838. The sort therefore does not start
        // from ordered input.
        c.name = firsts.at(i % firsts.size()) + QStringLiteral(" of the Vale %1").arg((i * 7919) % kCount);
        // Contains no "v", so none of the typed queries can match here, only in the name.
        c.description = QStringLiteral("A wandering cartographer who maps the marsh roads by lantern light.");
        c.createdBy = QStringLiteral("me");
        // Scatters creation times over the last 200,000 seconds, a little more than two days. The
        // largest product, 999 × 104,729, stays within an int.
        c.createdAt = now.addSecs(-((i * 104729) % 200000));
        c.updatedAt = c.createdAt.addSecs(60);
        out.append(c);
    }
    return out;
}

// The search text as it grows while being typed. Every name contains "Vale ", so the queries up to
// "vale " keep all 1,000 characters when case is ignored; "vale 1" keeps the 111 whose number
// starts with 1.
const QStringList kKeystrokes{QString(),
                              QStringLiteral("v"),
                              QStringLiteral("va"),
                              QStringLiteral("val"),
                              QStringLiteral("vale"),
                              QStringLiteral("vale "),
                              QStringLiteral("vale 1")};

void BM_FilterAndSortPerKeystroke(benchmark::State& state) {
    const QList<zt::Character> all = characters();
    int step = 0;
    for (auto _ : state) {
        // One keystroke per iteration, returning to the first query after the seventh, so the
        // reported time is an average over short and long result lists.
        const QString query = kKeystrokes.at(step++ % kKeystrokes.size());
        const QList<zt::Character> shown = zt::filterAndSortCharacters(all, query, zt::CharacterSortBy::name);
        benchmark::DoNotOptimize(shown.size());
    }
}
BENCHMARK(BM_FilterAndSortPerKeystroke)->MeasureProcessCPUTime();

void BM_PlainContains(benchmark::State& state) {
    const QList<zt::Character> all = characters();
    int step = 0;
    for (auto _ : state) {
        // The same stepping as in the filter benchmark, so both sides of the ratio see the same
        // mix of queries.
        const QString query = kKeystrokes.at(step++ % kKeystrokes.size());
        int hits = 0;
        for (const zt::Character& c : all) {
            hits += c.name.contains(query, Qt::CaseInsensitive) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainContains)->MeasureProcessCPUTime();

// The tab on a holder started from its cached list (no network), with 6 folders of 12, two open.
struct Fixture {
    Fixture() {
        // Nothing is fetched: the holder starts from its cache.
        zt::dotenv::env().loadFromString(QStringLiteral("CHARACTER_API_URL=http://127.0.0.1:9"));
        // The objects are made from the bottom up, each taking references to earlier ones, so this
        // order has to be kept.
        prefs = std::make_unique<zt::prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
        cache = std::make_unique<zt::CharacterCacheDataSource>(*prefs);
        QList<QJsonObject> wire;
        // The characters are turned into the JSON form the cache stores. This has to be finished
        // before the holder is created below, as the cached list is what it starts from.
        for (const zt::Character& c : characters()) {
            wire.append(zt::CharacterModel::fromEntity(c).toJson());
        }
        // waitFor runs an event loop until the coroutine completes, so the cache is filled when
        // the next line runs.
        QCoro::waitFor(cache->cacheCharacterList(wire));
        http = std::make_unique<zt::HttpService>(tokens, zt::HttpService::UpgradeRequired{});
        service = std::make_unique<zt::CharacterService>(zt::CharacterService::BalanceRefresher{}, *http);
        repository = std::make_unique<zt::CharacterRepository>(*service, *cache,
                                                               std::make_unique<zt::CharacterChanges>());
        bloc = std::make_unique<zt::CharacterBloc>(*cache, *repository);
        folders = std::make_unique<zt::CharacterFoldersService>(
            std::make_unique<zt::testing::QuietFoldersApi>(), *prefs);
        // Loaded for the user before folders are added; each later call is also waited for, so a
        // folder exists by the time members are put into it.
        QCoro::waitFor(folders->load(QStringLiteral("me")));
        for (int f = 0; f < 6; ++f) {
            const QString id = QStringLiteral("folder_%1").arg(f);
            QCoro::waitFor(folders->create(id, QStringLiteral("Campaign %1").arg(f)));
            QStringList members;
            for (int k = 0; k < 12; ++k) {
                // Folder 0 takes ids 0 to 77 in steps of 7, folder 1 takes 97 to 174 and folder 5
                // ends at 562. A folder spans 77 and the next starts 97 later, so no character is
                // in two folders and all the ids exist.
                members.append(QStringLiteral("char_%1").arg(f * 97 + k * 7));
            }
            QCoro::waitFor(folders->addChats(id, members, QStringLiteral("sheet")));
            if (f >= 2) {
                // A toggle and not a setter: calling it a second time for the same folder would
                // open it again.
                folders->toggleCollapsed(id);
            }
        }
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        zt::CharactersListServices services;
        // The screen is only lent these; the Fixture's smart pointers keep ownership.
        services.characters = bloc.get();
        services.folders = folders.get();
        screen = new zt::CharactersListScreen(services, &window);
        layout->addWidget(screen);
        window.resize(kArea);
        window.show();
        // Handles the show and resize events first, so that the layout on the next line works with
        // the final size and the first timed frame does not pay for it.
        QCoreApplication::processEvents();
        screen->list()->layoutNow();
    }
    QTemporaryDir dir;
    zt::testing::FakeIdTokenSource tokens;
    std::unique_ptr<zt::prefs::Preferences> prefs;
    std::unique_ptr<zt::CharacterCacheDataSource> cache;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::CharacterService> service;
    std::unique_ptr<zt::CharacterRepository> repository;
    std::unique_ptr<zt::CharacterBloc> bloc;
    std::unique_ptr<zt::CharacterFoldersService> folders;
    // Declared after the services, so in reverse destruction order the widgets would go before the
    // objects they point to.
    QWidget window;
    zt::CharactersListScreen* screen = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    // Built on the first call, so running only the search benchmarks does not create the window or
    // the folders.
    static Fixture* f = new Fixture;
    return *f;
}

void BM_CharactersTabScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zt::bench::scrollListFrame(*f.screen->list(), f.frame);
    }
}
BENCHMARK(BM_CharactersTabScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    // Takes the list viewport's size and not kArea, so the fill covers the same pixels as the
    // scrolled list.
    zt::bench::plainFillFrames(state, f.frame, f.screen->list()->viewport()->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Applied before the benchmarks run, and so before the Fixture creates its widgets.
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    // Each path is paired with the baseline that does comparable work: string matching for the
    // search, filling pixels for the scroll.
    return zt::bench::runWithRatios(argc, argv,
                                    {{"BM_FilterAndSortPerKeystroke", "BM_PlainContains"},
                                     {"BM_CharactersTabScrollFrame", "BM_PlainFill"}});
}
