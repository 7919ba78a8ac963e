// The terms sheet's entrance at 1280 × 800: every frame of the barrier's fade and the sheet's slide
// (a 16 ms step of the fake clock, then the window rendered into an image), against a plain fill of
// the same area. When the entrance has ended it starts again, outside the timing.

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "features/profile/data/terms_gate.h"
#include "features/profile/presentation/terms_sheet.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"

namespace {

constexpr QSize kArea(1280, 800);

class PendingTermsApi : public zt::TermsApi {
public:
    QCoro::Task<zt::TermsStatus> status() override {
        co_return zt::TermsStatus{QStringLiteral("2027-01-05"), std::nullopt, true};
    }
    QCoro::Task<zt::TermsStatus> accept(QString) override { co_return zt::TermsStatus{}; }
};

struct Fixture {
    Fixture() : gate(std::make_unique<PendingTermsApi>(), &clock) {
        new zt::LocalizationScope(u"en", &window);
        page = new QPushButton(QStringLiteral("page"));
        overlay = new zt::TermsGateOverlay(gate, page, {}, &window, &clock);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(overlay);
        window.resize(kArea);
        window.show();
        restart();
    }

    // The gate asks again: a fresh sheet with its entrance at the start.
    void restart() {
        gate.signedOut();
        // The ended sheet's widgets go, as the event loop takes them: left to pile up, every frame
        // went through all of them and read more the longer the bench ran.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoro::waitFor(gate.check(QStringLiteral("u1")));
    }

    zt::async::FakeClock clock;
    zt::TermsGate gate;
    QWidget window;
    QPushButton* page = nullptr;
    zt::TermsGateOverlay* overlay = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_TermsSheetEntrance(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (f.overlay->slide() >= 1) {
            state.PauseTiming();
            f.restart();
            state.ResumeTiming();
        }
        f.clock.advance(16);
        f.window.render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_TermsSheetEntrance)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    zt::bench::plainFillFrames(state, fixture().frame, kArea);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // QPainter hands the fade's large blends to Qt's pool: countOnOneCore() says why one core.
    zt::bench::countOnOneCore();
    return zt::bench::runWidgetsBench(argc, argv, "BM_TermsSheetEntrance");
}
