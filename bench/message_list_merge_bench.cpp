// Merging 1,100 messages into an open message list of 100 (the rows' diff, the new rows' heights and the
// reading place's correction) against copying the message vector of the same 1,200 messages; each
// merge starts again from the open list of 100 read in the middle. Means over 200 merges.

#include <QApplication>
#include <chrono>
#include <cstdio>

#include "bench/message_list_bench_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/message_list_view.h"

namespace {

constexpr int kRuns = 200;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto* chat = new zt::bench::ChatListWindow(QSize(600, 800));  // left to the process's end
    const QList<zt::Message> open = zt::bench::mixedMessages(1100, 100);
    const QList<zt::Message> merged = zt::bench::mixedMessages(0, 1100) + open;
    zt::PaintedList& list = chat->view->list();

    double mergeUs = 0;
    for (int run = 0; run < kRuns + 10; ++run) {
        chat->view->setState(zt::bench::stateOf(open));
        list.layoutNow();
        list.scrollByReader(600);
        list.viewport()->repaint();  // the reading place notes its anchor
        const zt::MessagesState next = zt::bench::stateOf(merged);
        const auto start = std::chrono::steady_clock::now();
        chat->view->setState(next);
        list.layoutNow();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (run >= 10)
            mergeUs += us;
    }
    double copyUs = 0;
    qsizetype sink = 0;
    for (int run = 0; run < kRuns + 10; ++run) {
        const auto start = std::chrono::steady_clock::now();
        QList<zt::Message> copy = merged;
        copy.detach();
        sink += copy.size();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (run >= 10)
            copyUs += us;
    }
    std::printf("merge: %.1f us, copy: %.1f us (%lld)\n", mergeUs / kRuns, copyUs / kRuns,
                static_cast<long long>(sink));
    std::printf("ratio=%.3f time=%.4gms\n", mergeUs / copyUs, mergeUs / kRuns / 1e3);
    return 0;
}
