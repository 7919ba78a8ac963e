// Paint cost of the earn page scrolling: the page with its cards and nine platform rows, each frame
// scrolling its list by 24 px and painting the page into an image, against a plain fill of the same
// area. The rewards state comes from a stand-in answer read once; nothing goes on the network.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/rewards/rewards_service.h"
#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/rewards_state.h"
#include "testing/fake_service/service_bases.h"

namespace {

constexpr QSize kArea(600, 800);

struct Fixture {
    // The order matters: the service is started and given its platforms before the page exists,
    // because the page loads its state from it.
    Fixture() {
        service.start();
        QJsonArray platforms;
        const char* ids[] = {"tiktok", "instagram", "youtube", "x",     "facebook",
                             "reddit", "threads",   "bluesky", "tumblr"};
        const char* statuses[] = {"available", "pending", "approved", "rejected"};
        // The bound must equal the number of ids. Statuses go round in fours: available for rows
        // 0, 4 and 8, pending for 1 and 5, approved for 2 and 6, rejected for 3 and 7, so every
        // kind of row is on the page.
        for (int i = 0; i < 9; ++i) {
            platforms.append(
                QJsonObject{{"id", ids[i]}, {"status", statuses[i % 4]}, {"reason", "not_public"}});
        }
        service.state<zt::fake::RewardsProgramState>().platforms = platforms;
        preferences = std::make_unique<zt::prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
        http = std::make_unique<zt::HttpService>(tokens);
        const QString base = service.url(zt::fake::base::credits).toString();
        credits = std::make_unique<zt::CreditsService>(*http, *preferences, base);
        rewards = std::make_unique<zt::RewardsService>(*credits, *http, device, *preferences, base);
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        zt::EarnCreditsServices services;
        services.rewards = rewards.get();
        screen = new zt::EarnCreditsScreen(services, &window);
        layout->addWidget(screen);
        window.resize(kArea);
        window.show();
        QDeadlineTimer deadline(5000);
        // The answer arrives through the event loop, so waiting means running it, in slices of up
        // to 10 ms. After 5 s the wait ends whether or not the page has loaded.
        while (screen->loading() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // One more pass handles what the loaded page has just queued, such as its layout, which
        // sets the scroll bar's range.
        QCoreApplication::processEvents();
        // Found by object name. The result is null if no scroll area has that name, and the
        // benchmark uses it unchecked, so the two must be renamed together.
        scroll = screen->findChild<QScrollArea*>(QStringLiteral("earn-list"));
    }
    zt::fake::FakeService service;
    QTemporaryDir dir;
    zt::testing::FakeIdTokenSource tokens;
    zt::PlatformDeviceIdentity device;
    std::unique_ptr<zt::prefs::Preferences> preferences;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::CreditsService> credits;
    std::unique_ptr<zt::RewardsService> rewards;
    QWidget window;
    zt::EarnCreditsScreen* screen = nullptr;
    QScrollArea* scroll = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_EarnScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    QScrollBar* bar = f.scroll->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + 24;
        // Jumps to the top when the next step would pass the end: with a maximum of 1000, 984
        // leads to 1008 and so to 0. Without this the bar would stay at its maximum and the frames
        // would no longer scroll.
        bar->setValue(next > bar->maximum() ? 0 : next);
        // Paints the page and its children at once, without waiting for a paint event.
        f.screen->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_EarnScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    // The layout has no margins, so the screen's size is the window's, and the fill covers what
    // the page does.
    zt::bench::plainFillFrames(state, f.frame, f.screen->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // The fixture is built inside the first benchmark to run, not here.
    return zt::bench::runWidgetsBench(argc, argv, "BM_EarnScrollFrame");
}
