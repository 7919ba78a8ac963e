// One frame of the composer while its emoji picker space opens and the speaker glow swells: the clock
// moves 16 ms (the space's 200 ms growth and the glow's 900 ms swell, restarted when they end) and the
// composer's whole area is painted, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/speaker_glow.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"

namespace {

struct Fixture {
    Fixture() {
        window = new QWidget;
        new zt::LocalizationScope(u"en", window);
        auto* column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        zt::MessageInputBar view;
        view.controller = &controller;
        view.chatId = QStringLiteral("chat-1");
        zt::ComposerContext context;
        context.composer = &composer;
        context.clock = &clock;
        context.speaker = [this] { return speaker; };
        context.aiFeaturesOn = [] { return false; };
        context.characterOf = [](const QString& id) -> std::optional<zt::CandidateCharacter> {
            return zt::CandidateCharacter{id == QStringLiteral("a") ? QStringLiteral("Ada") : QStringLiteral("Bo"),
                                          std::nullopt};
        };
        bar = new zt::MessageInputBarState(view, context, window);
        column->addWidget(bar);
        window->resize(420, 720);
        window->show();
        QCoreApplication::processEvents();
        // The whole window: the composer grows into it as the picker's space opens.
        canvas = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
    }

    // Restarts both motions: the picker closes and opens again, the speaker switches character.
    void restart() {
        bar->closeEmojiPicker();
        clock.advance(400);
        speaker = zt::Speaker::character(speaker.characterId == QStringLiteral("a") ? QStringLiteral("b")
                                                                                   : QStringLiteral("a"));
        // The glow follows the speaker the composer shows.
        bar->speakerGlow()->setSpeaker(speaker.characterId, QStringLiteral("chat-1"));
        bar->toggleEmojiPicker();
        // The closed picker's widgets go, as the event loop takes them: left to pile up, every frame
        // went through all of them (it read 0.46 ms in its first second and 3.1 ms in its fifth).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frames = 0;
    }

    // One frame of the motions: the clock moves 16 ms and the composer is painted.
    void frame() {
        if (++frames > 900 / 16) {
            restart();
        }
        clock.advance(16);
        // The space's height reaches the layout through posted layout requests, which the event loop
        // sends before each frame is painted, with every other event posted since the last frame.
        QCoreApplication::sendPostedEvents();
        QPainter painter(&canvas);
        bar->render(&painter);
    }

    zt::async::FakeClock clock;
    zt::MentionTextEditingController controller;
    zt::MessageComposerCubit composer{[](zt::MessageAdded) {}};
    zt::Speaker speaker = zt::Speaker::character(QStringLiteral("a"));
    QWidget* window = nullptr;
    zt::MessageInputBarState* bar = nullptr;
    QImage canvas;
    int frames = 0;
};

Fixture& fixture() {
    static Fixture* f = [] {
        auto* made = new Fixture;
        // The first frames load what the opening picker paints with (its grid, its faces), once per
        // process: about 0.65 s here. Timed, that first frame alone outlasted the time a repetition
        // is given, so every repetition ran one frame and the figure was whichever frame that was.
        made->restart();
        for (int i = 0; i <= 900 / 16; ++i) {
            made->frame();
        }
        return made;
    }();
    return *f;
}

void BM_ComposerPickerAndGlowFrame(benchmark::State& state) {
    Fixture& f = fixture();
    f.restart();
    for (auto _ : state) {
        f.frame();
    }
    if (f.bar->pickerSpace()->height() <= 0) {
        state.SkipWithError("the picker space never opened");
    }
}
BENCHMARK(BM_ComposerPickerAndGlowFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_ComposerAreaFill(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QPainter painter(&f.canvas);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(f.canvas.size())), QColor(0xf4, 0xf3, 0xfa));
    }
}
BENCHMARK(BM_ComposerAreaFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // QPainter hands the glow's large blends to Qt's pool: countOnOneCore() says why one core.
    zt::bench::countOnOneCore();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::setComposerAnimationsDisabled(false);
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_ComposerPickerAndGlowFrame", "BM_ComposerAreaFill");
}
