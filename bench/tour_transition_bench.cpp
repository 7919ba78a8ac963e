// A page change of the first-run tour at 1280 × 800: every 16 ms frame of the 320 ms slide from
// the welcome page to the characters page (the pager placed at the frame's eased offset, then the
// window rendered into an image), against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QEasingCurve>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "l10n/localizations.h"

namespace {

constexpr QSize kArea(1280, 800);
constexpr int kFrames = zt::FirstRunTour::kSlideMs / 16;

struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        tour = new zt::FirstRunTour(QStringLiteral("profile"), true, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tour);
        window.resize(kArea);
        window.show();
        // The first frames of both pages paint their cached samples once, outside the timing.
        for (double offset : {0.0, 1.0, 0.5}) {
            tour->showOffset(offset);
            window.render(&frame);
        }
    }

    QWidget window;
    zt::FirstRunTour* tour = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
    QEasingCurve curve{QEasingCurve::OutCubic};
    int step = 0;
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_TourPageTransition(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.step = (f.step + 1) % (kFrames + 1);
        f.tour->showOffset(f.curve.valueForProgress(double(f.step) / kFrames));
        f.window.render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_TourPageTransition)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    zt::bench::plainFillFrames(state, fixture().frame, kArea);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // QPainter hands the slide's large blends to Qt's pool: countOnOneCore() says why one core.
    zt::bench::countOnOneCore();
    return zt::bench::runWidgetsBench(argc, argv, "BM_TourPageTransition");
}
