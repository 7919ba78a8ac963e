// The chat list's pipeline on 2,000 chats with pins, folders and channels, as each keystroke in the
// search field runs it (a search of one more letter each time), against a std::stable_sort of the
// same chats by their time.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>

#include "bench/bench_support.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat_list/presentation/chat_list_pipeline.h"

namespace {

// Makes a fixed set of chats and runs two things over it: the filter and sort of the chat list
// under a changing search text, and a bare sort by time. Each benchmark calls inputs() once before
// its loop, so building the data is not timed. The dates hang on the current time, but their
// distances are fixed, so the order of the chats is the same in both.
zt::ChatListInputs inputs() {
    zt::ChatListInputs in;
    in.userId = QStringLiteral("me");
    QList<zt::Chat> all;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 2000; ++i) {
        zt::Chat chat;
        chat.id = QStringLiteral("chat_%1").arg(i);
        // 7919 and 2000 have no common factor, so the room numbers 0 to 1999 each occur once, in
        // mixed order: chat_1 gets room 1919.
        chat.title = QStringLiteral("The Lantern Inn, room %1").arg((i * 7919) % 2000);
        chat.description = QStringLiteral("A rain-soaked inn at the edge of the marsh road.");
        chat.ownerName = QStringLiteral("mira");
        chat.createdBy = i % 3 == 0 ? QStringLiteral("me") : QStringLiteral("mira");
        // Spreads the times over 200,000 seconds, a little over two days, out of order and without
        // ties: chat_1 is 104,729 seconds old, chat_2 only 9,458.
        chat.updatedAt = now.addSecs(-((i * 104729) % 200000));
        chat.createdAt = chat.updatedAt.addDays(-3);
        all.append(chat);
    }
    // Makes 50 pairs, such as chat_40 with its channel chat_41. The link is written on both sides,
    // parentId in the channel and a ref in the main chat, and the two must name each other.
    for (int i = 0; i < 2000; i += 40) {
        zt::Chat& main = all[i];
        zt::Chat& channel = all[i + 1];
        zt::ChannelInfo info;
        info.parentId = main.id;
        info.name = QStringLiteral("lore");
        channel.channel = info;
        zt::ChannelRef ref;
        ref.id = channel.id;
        ref.name = info.name;
        main.channels.append(ref);
    }
    in.all = all;
    for (int i = 0; i < 5; ++i) {
        in.pins.insert(QStringLiteral("chat_%1").arg(i * 11), zt::ChatPin{now.addDays(-i)});
    }
    for (int f = 0; f < 10; ++f) {
        zt::ChatFolder folder;
        folder.id = QStringLiteral("folder_%1").arg(f);
        for (int k = 0; k < 20; ++k) {
            // Folder 0 takes chats 2, 5, 8 up to 59, so it also holds the pinned chats 11 and 44
            // and the channel chat_41.
            folder.chatIds.append(QStringLiteral("chat_%1").arg(f * 150 + k * 3 + 2));
        }
        in.folders.folders.append(folder);
    }
    return in;
}

// Up to "room " the text occurs in each title; "room 1" occurs only in the 1,111 titles whose
// number starts with 1.
const QStringList kKeystrokes{QString(),
                              QStringLiteral("r"),
                              QStringLiteral("ro"),
                              QStringLiteral("roo"),
                              QStringLiteral("room"),
                              QStringLiteral("room "),
                              QStringLiteral("room 1")};

void BM_PipelinePerKeystroke(benchmark::State& state) {
    zt::ChannelsSwitch::on().setValue(true);
    zt::ChatListInputs in = inputs();
    int step = 0;
    for (auto _ : state) {
        in.search = kKeystrokes.at(step++ % kKeystrokes.size());
        zt::ChatChannels shown = zt::filterAndSortChats(in);
        benchmark::DoNotOptimize(shown.chats.size());
    }
}
BENCHMARK(BM_PipelinePerKeystroke)->MeasureProcessCPUTime();

void BM_StableSortByTime(benchmark::State& state) {
    const zt::ChatListInputs in = inputs();
    for (auto _ : state) {
        // The list shares its data until begin() detaches it, so the copy of the chats is part of
        // the timed work. Without a copy, later rounds would sort a list already in order.
        QList<zt::Chat> chats = in.all;
        std::stable_sort(chats.begin(), chats.end(),
                         [](const zt::Chat& a, const zt::Chat& b) { return a.updatedAt > b.updatedAt; });
        benchmark::DoNotOptimize(chats.size());
    }
}
BENCHMARK(BM_StableSortByTime)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_PipelinePerKeystroke", "BM_StableSortByTime");
}
