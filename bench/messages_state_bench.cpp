// What one realtime event costs the open conversation's state: a burst of reaction and read-receipt
// events on a window of 5,000 messages. Each event makes the next state as the holder does (the window
// copied with one message's reactions changed, or the receipts map with one mark moved forward, both
// through copyWith) and compares it with the current one, as every publish does before it notifies.
// Measured:
//  - BM_StatePerEvent: one event of the burst (half reactions, half receipts);
//  - BM_CopyMessages: copying the 5,000-message vector alone (a detached copy: the baseline).
// Prints "ratio=" of the first to the second last.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "features/chat/domain/reactions.h"
#include "features/chat/presentation/bloc/messages_state.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kWindow = 5000;

zt::MessagesState makeState() {
    zt::MessagesState state;
    state.status = zt::MessagesStatus::success;
    state.chatId = u"chat-1"_s;
    const qint64 start = 1'800'000'000'000;
    for (int i = 0; i < kWindow; ++i) {
        zt::Message m;
        m.messageId = u"msg-%1"_s.arg(i, 6, 10, QLatin1Char('0'));
        m.chatId = u"chat-1"_s;
        m.userId = u"user-%1"_s.arg(i % 7);
        m.content = u"Line %1: the party reaches the gate and waits for the others to catch up"_s.arg(i);
        m.messageType = i % 3 == 0 ? zt::MessageType::ooc : zt::MessageType::ic;
        m.createdAt = QDateTime::fromMSecsSinceEpoch(start + qint64(i) * 1000);
        if (i % 5 == 0) {
            m.reactions = zt::withReaction(zt::ReactionMap(), u"user-1"_s, u"🔥"_s, true);
        }
        state.messages.append(m);
    }
    for (int u = 0; u < 7; ++u) {
        state.readReceipts.insert(u"user-%1"_s.arg(u), start);
    }
    return state;
}

// One event of the burst: even steps react to a message, odd steps move a read mark.
zt::MessagesState nextState(const zt::MessagesState& current, int step) {
    if (step % 2 == 0) {
        const int at = (step * 37) % kWindow;
        QList<zt::Message> window = current.messages;
        window[at] = window[at].copyWith(
            {.reactions = zt::withReaction(window[at].reactions, u"user-2"_s, u"👍"_s, (step / 2) % 2 == 0)});
        return current.copyWith({.messages = window});
    }
    QMap<QString, qint64> receipts = current.readReceipts;
    const QString user = u"user-%1"_s.arg(step % 7);
    receipts.insert(user, receipts.value(user) + 1000);
    return current.copyWith({.readReceipts = receipts});
}

void BM_StatePerEvent(benchmark::State& bench) {
    zt::MessagesState current = makeState();
    int step = 0;
    for (auto _ : bench) {
        zt::MessagesState next = nextState(current, step++);
        const bool same = next == current;
        benchmark::DoNotOptimize(same);
        current = std::move(next);
    }
}
BENCHMARK(BM_StatePerEvent);

void BM_CopyMessages(benchmark::State& bench) {
    const zt::MessagesState current = makeState();
    for (auto _ : bench) {
        QList<zt::Message> copy = current.messages;
        copy.detach();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyMessages);

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWithRatio(argc, argv, "BM_StatePerEvent", "BM_CopyMessages");
}
