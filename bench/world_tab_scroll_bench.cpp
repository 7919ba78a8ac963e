// Paint cost of one frame of the World's Hot tab scrolling through 200 cards at 1300 px (three
// columns of the one painted list), every card boosted and worn on an animated nameplate backdrop,
// against a plain fill of the same area. The feed comes from a feed tab over a stand-in page source,
// so the rows are exactly what the tab builds.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>

#include "bench/paint_floor.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/painted_list.h"
#include "features/world/presentation/discovery_filter.h"
#include "features/world/presentation/world_feed_tab.h"
#include "features/world/world_services.h"
#include "l10n/localizations.h"

namespace {

// Pages of boosted listings on animated plates, 20 at a time, from memory.
class MemoryWorld : public zt::WorldService {
public:
    explicit MemoryWorld(zt::HttpService& http) : zt::WorldService(http, QString()) {}
    QCoro::Task<zt::DiscoverFeedPage> discoverChats(zt::DiscoverQuery query) override {
        const int from = query.cursor ? query.cursor->toInt() : 0;
        static const char* plates[] = {"nameplate.aurora", "nameplate.synthwave"};
        zt::DiscoverFeedPage page;
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = from; i < std::min(200, from + 20); ++i) {
            zt::DiscoverChat chat;
            chat.chatId = QStringLiteral("c%1").arg(i);
            chat.title = QStringLiteral("Listed chat %1").arg(i);
            chat.tagline = QStringLiteral("Cadets wanted for the night shift.");
            chat.language = QStringLiteral("en");
            chat.genre = QStringLiteral("scifi");
            chat.maxParticipants = 12;
            chat.activeParticipantCount = 5;
            chat.ownerUsername = QStringLiteral("lyra");
            chat.nameplate = QString::fromLatin1(plates[i % 2]);
            chat.boostExpiresAt = now.addSecs(20 * 3600);
            page.items.append(chat);
        }
        page.hasMore = from + 20 < 200;
        if (page.hasMore) {
            page.nextCursor = QString::number(from + 20);
        }
        co_return page;
    }
};

struct Fixture {
    Fixture() : http(tokens), world(http) {
        new zt::LocalizationScope(u"en", &window);
        window.resize(1300, 900);
        zt::WorldFeedServices services;
        services.world = &world;
        tab = new zt::WorldFeedTab(zt::DiscoverSort::hot, 0, filters, services, &window);
        tab->setGeometry(0, 0, 1300, 900);
        window.show();
        // Every page in, so the scroll runs through all 200 cards.
        while (tab->feed().state().items.size() < 200) {
            QCoreApplication::processEvents();
            if (tab->feed().state().hasMore && tab->feed().state().status == zt::WorldFeedStatus::loaded) {
                tab->feed().add(zt::LoadMoreFeed{});
            }
        }
        QCoreApplication::processEvents();
        frame = QImage(tab->list()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 40; ++i) {
            zt::bench::scrollListFrame(*tab->list(), frame);
        }
    }
    QWidget window;
    zt::testing::FakeIdTokenSource tokens;
    zt::HttpService http;
    MemoryWorld world;
    zt::DiscoveryFilterCubit filters{[] { return false; }, nullptr, nullptr, std::nullopt};
    zt::WorldFeedTab* tab = nullptr;
    QImage frame;
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_WorldTabScroll(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zt::bench::scrollListFrame(*f.tab->list(), f.frame);
    }
}
BENCHMARK(BM_WorldTabScroll)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, f.frame.size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_WorldTabScroll");
}
