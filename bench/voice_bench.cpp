// Voice messages: one frame of the record strip while recording (a minute of live levels, the dot,
// the time) and one frame of a voice bubble playing at 1.5× (the speed chip, the played part of the
// waveform), each against a plain fill of the same area.
// Prints "ratio=<ours/baseline>" for each pair, the bubble last.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "features/chat/voice/voice_message_bubble.h"
#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_record_bar.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "testing/support/test_support.h"

namespace {

// Every coroutine here ends at once with no result, so building and rendering the bar touches no
// microphone. The levels come from level(), which emits loudness() by hand.
class StillRecorder final : public zt::VoiceRecorder {
public:
    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<std::optional<zt::VoiceClip>> stop() override { co_return std::nullopt; }
    QCoro::Task<void> cancel() override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }
    // A constant, so each rendered frame draws the same elapsed time and frames stay comparable.
    std::chrono::microseconds elapsed() const override { return std::chrono::seconds(61); }
    void level(int l) { Q_EMIT loudness(l); }
};

// Playback without sound: the player's commands do nothing, and at() emits the progress signals a
// real player would send.
class SilentBackend final : public zt::VoicePlayerBackend {
public:
    QCoro::Task<void> play(QString, qint64, double) override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<void> seek(qint64) override { co_return; }
    QCoro::Task<void> setSpeed(double) override { co_return; }
    void dispose() override {}
    void at(qint64 position, qint64 duration) {
        // The length goes out before the position, so a listener that divides one by the other
        // already has the right length.
        Q_EMIT durationChanged(duration);
        Q_EMIT positionChanged(position);
    }
};

// Built on the first call and kept until the process ends. Since it creates a QWidget, that first
// call must come after main() has made the QApplication.
QWidget& host() {
    static QWidget* window = [] {
        auto* w = new QWidget;
        new zt::LocalizationScope(u"en", w);
        w->resize(600, 200);
        return w;
    }();
    return *window;
}

void BM_RecordStripFrame(benchmark::State& state) {
    auto recorder = std::make_unique<StillRecorder>();
    // Taken before the move below hands ownership to the bar; the object stays at the same
    // address, so levels can be fed through this pointer while the bar keeps it.
    StillRecorder* levels = recorder.get();
    zt::VoiceRecordBar bar(std::move(recorder), {}, &host());
    bar.resize(480, 44);
    // 37 shares no factor with 100, so the levels run 0, 37, 74, 11 and so on through all values
    // from 0 to 99, six times in 600 steps.
    for (int i = 0; i < 600; ++i)
        levels->level((i * 37) % 100);
    QImage canvas(480, 44, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        bar.render(&p);
    }
}
BENCHMARK(BM_RecordStripFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_StripFill(benchmark::State& state) {
    QImage canvas(480, 44, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter is made inside the loop, as in the frame benchmark, so both times include
        // its setup and end.
        QPainter p(&canvas);
        p.fillRect(QRectF(0, 0, 480, 44), QColor(0x20, 0x20, 0x28));
    }
}
BENCHMARK(BM_StripFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_BubblePlayingFrame(benchmark::State& state) {
    SilentBackend* backend = nullptr;
    zt::VoicePlayback playback([&backend] {
        auto b = std::make_unique<SilentBackend>();
        // Set only when the playback calls this factory; until then the pointer is null, so at()
        // has to wait for that.
        backend = b.get();
        return b;
    });
    zt::VoiceMessageBubble bubble(&host(), &playback);
    zt::Attachment a;
    a.id = QStringLiteral("a1");
    a.url = QStringLiteral("https://files.example/voice.m4a");
    a.type = zt::AttachmentType::audio;
    a.durationMs = 42'000;
    QList<int> wave;
    // Gives 64 different heights, starting 0, 53, 6, 59.
    for (int i = 0; i < 64; ++i)
        wave.append((i * 53) % 100);
    a.waveform = wave;
    bubble.setClip(a, QStringLiteral("m1/a1"), true);
    bubble.resize(264, 65);
    // The speed is changed before playback starts, and each task is awaited so that its effects
    // are in place before the next step.
    zt::testing::await(playback.cycleSpeed());
    // The key must equal the one given to setClip(), since it is what links this bubble to the
    // playing clip.
    zt::testing::await(playback.toggle(QStringLiteral("m1/a1"), a.url));
    // 17 of 42 seconds leaves about 40% of the waveform played, so both the played and the
    // unplayed part are painted.
    backend->at(17'000, 42'000);
    QImage canvas(264, 65, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        bubble.render(&p);
    }
}
BENCHMARK(BM_BubblePlayingFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_BubbleFill(benchmark::State& state) {
    QImage canvas(264, 65, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        p.fillRect(QRectF(0, 0, 264, 65), QColor(0x20, 0x20, 0x28));
    }
}
BENCHMARK(BM_BubbleFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plug-in while being constructed;
    // "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    // Each pair names the measured benchmark first and its baseline second; the names must match
    // the registered functions.
    return zt::bench::runWithRatios(
        argc, argv, {{"BM_RecordStripFrame", "BM_StripFill"}, {"BM_BubblePlayingFrame", "BM_BubbleFill"}});
}
