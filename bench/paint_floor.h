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

#include "bench/bench_support.h"

namespace zt::bench {

// One plain fill of `area` into `frame` per iteration.
inline void plainFillFrames(benchmark::State& state, QImage& frame, QSize area) {
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.fillRect(QRect(QPoint(0, 0), area), QColor(30, 30, 36));
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// Runs the registered cases offscreen under a QApplication and prints the ratio of `measured` to
// `baseline` last.
inline int runWidgetsBench(int argc, char** argv, const std::string& measured,
                           const std::string& baseline = "BM_PlainFill") {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runWithRatio(argc, argv, measured, baseline);
}

}  // namespace zt::bench
