// Merging 1,100 messages into an open message list of 100 (the rows' diff, the new rows' heights and the
// reading place's correction) against copying the message vector of the same 1,200 messages; each
// merge starts again from the open list of 100 read in the middle. The median of five means of 40
// merges each.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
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

    // kRuns merges in kRepetitions groups (after 10 to warm up); each group's mean is one repetition.
    constexpr int kPerGroup = kRuns / zt::bench::kRepetitions;
    std::vector<double> mergeMs;
    double groupUs = 0;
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
        if (run >= 10) {
            groupUs += us;
            if ((run - 10) % kPerGroup == kPerGroup - 1) {
                mergeMs.push_back(groupUs / kPerGroup / 1e3);
                groupUs = 0;
            }
        }
    }
    std::vector<double> copyMs;
    qsizetype sink = 0;
    for (int run = 0; run < kRuns + 10; ++run) {
        const auto start = std::chrono::steady_clock::now();
        QList<zt::Message> copy = merged;
        copy.detach();
        sink += copy.size();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (run >= 10) {
            groupUs += us;
            if ((run - 10) % kPerGroup == kPerGroup - 1) {
                copyMs.push_back(groupUs / kPerGroup / 1e3);
                groupUs = 0;
            }
        }
    }
    std::printf("(%lld messages copied)\n", static_cast<long long>(sink));
    zt::bench::printInfo("copy", zt::bench::repeated(copyMs).median * 1e3, "us");
    zt::bench::printMeasured("", mergeMs, copyMs);
    return 0;
}
