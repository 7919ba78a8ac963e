#pragma once
// Shared by the paint benchmarks of widgets: the floor they are measured against (a plain fill of the
// same area into the same frame image) and their main().

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <string>

#include "bench/app_theme.h"
#include "bench/bench_support.h"

namespace zt::bench {

// `fills` plain fills of `area` into `frame` per iteration (one per frame the measured case renders).
inline void plainFillFrames(benchmark::State& state, QImage& frame, QSize area, int fills = 1) {
    for (auto _ : state) {
        for (int i = 0; i < fills; ++i) {
            QPainter painter(&frame);
            painter.fillRect(QRect(QPoint(0, 0), area), QColor(30, 30, 36));
            painter.end();
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// One scroll frame of a painted list: a step of 24 px down (back to the top past the end), then the
// visible rows rendered into `frame`. A template so this header stays free of the app's widgets.
template <class List>
void scrollListFrame(List& list, QImage& frame, double step = 24) {
    const double next = list.offset() + step;
    list.setOffset(next > list.maxOffset() ? 0 : next);
    list.layoutNow();
    list.viewport()->render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
}

// Runs the registered cases offscreen under a QApplication in the application's own style and theme
// (useAppTheme(): every widget measured here is an application screen, which no user sees in Qt's
// Fusion style) and prints the ratio of `measured` to `baseline` last. The cases are read by the CPU
// time of the whole process (each is registered with MeasureProcessCPUTime(): QPainter lays large
// fills and scaled images on Qt's pool threads), with their repetitions interleaved: by the wall clock
// a frame on a loaded machine also counts the time its threads waited for a core.
inline int runWidgetsBench(int argc, char** argv, const std::string& measured,
                           const std::string& baseline = "BM_PlainFill") {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    useAppTheme();
    timeByCpu();
    return runWithRatio(argc, argv, measured, baseline);
}

}  // namespace zt::bench
