// Paint cost of the message list scrolling through 5,000 rows of mixed height: each frame scrolls by
// 24 px and paints the viewport into an image; the 90th percentile of the frame times against that of a
// plain fill of the same area (both measured here, 1,500 frames each).

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "bench/message_list_bench_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/message_list_view.h"

namespace {

constexpr QSize kArea(600, 800);
constexpr int kFrames = 1500;

template <typename Frame>
double p90Micros(Frame frame) {
    std::vector<double> times;
    times.reserve(kFrames);
    for (int i = 0; i < 50; ++i)
        frame();  // warm caches
    for (int i = 0; i < kFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[size_t(times.size() * 0.9)];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    auto* chat = new zt::bench::ChatListWindow(kArea);  // left to the process's end
    chat->view->setState(zt::bench::stateOf(zt::bench::mixedMessages(0, 5000)));
    zt::PaintedList& list = chat->view->list();
    list.layoutNow();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    // Each repetition: the p90 of kFrames scroll frames, then of as many plain fills.
    std::vector<double> scrollMs;
    std::vector<double> fillMs;
    for (int r = 0; r < zt::bench::kRepetitions; ++r) {
        scrollMs.push_back(p90Micros([&] {
                               if (list.offset() >= list.maxOffset() - 1)
                                   list.setOffset(0);
                               list.scrollByReader(24);
                               list.viewport()->render(&frame);
                           }) /
                           1e3);
        fillMs.push_back(p90Micros([&] {
                             QPainter painter(&frame);
                             painter.fillRect(frame.rect(), QColor(30, 30, 36));
                         }) /
                         1e3);
    }
    std::printf("rows: %lld\n", static_cast<long long>(list.rowCount()));
    zt::bench::printInfo("plain_fill_p90", zt::bench::repeated(fillMs).median * 1e3, "us");
    zt::bench::printMeasured("", scrollMs, fillMs);
    return 0;
}
