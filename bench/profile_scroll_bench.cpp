// Paint cost of the profile tab scrolling: the narrow one-column layout with the own card, the
// credits card and the settings card, each frame scrolling the column by 24 px and painting the tab
// into an image, against a plain fill of the same area. No service is reached.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/layout/refreshable_column.h"
#include "features/profile/presentation/profile_screen.h"
#include "l10n/localizations.h"
#include "testing/support/test_support.h"

namespace {

constexpr QSize kArea(900, 800);

struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        zt::ProfileScreenServices services;
        services.open = [](QWidget*, zt::ProfileDestination) -> QCoro::Task<void> { co_return; };
        screen = new zt::ProfileScreen(services, &window);
        zt::User user;
        user.id = QStringLiteral("u1");
        user.email = QStringLiteral("mira@example.com");
        user.username = QStringLiteral("Mira");
        screen->setUser(user);
        layout->addWidget(screen);
        window.resize(kArea);
        window.show();
        // In the application's look the tab lays out its column over its first turns of the event loop
        // after it is shown (one turn showed the title alone): a second of them before any frame.
        zt::testing::spinUntil([] { return false; }, 1000);
    }
    QWidget window;
    zt::ProfileScreen* screen = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ProfileScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    QScrollBar* bar = f.screen->refreshColumn()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + 24;
        bar->setValue(next > bar->maximum() ? 0 : next);
        f.screen->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_ProfileScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, f.screen->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_ProfileScrollFrame");
}
