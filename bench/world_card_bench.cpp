// Paint cost of one World card per frame at 900 px: a boosted listing with an animated nameplate
// backdrop (the plate's time moves every frame), the compact Boosted mark and a live session, drawn
// through the card's row kind into a frame image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "bench/paint_floor.h"
#include "core/theme/zt_tokens.h"
#include "features/world/presentation/discover_chat_card.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"

namespace {

struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        window.resize(900, 400);
        tokens = zt::zt(&window);
        const auto texts = zt::lookupAppLocalizations(u"en");
        zt::DiscoverChat chat;
        chat.chatId = QStringLiteral("starfall");
        chat.title = QStringLiteral("Starfall Academy");
        chat.tagline = QStringLiteral("Cadets wanted for the night shift.");
        chat.language = QStringLiteral("en");
        chat.genre = QStringLiteral("scifi");
        chat.maxParticipants = 12;
        chat.activeParticipantCount = 5;
        chat.ownerUsername = QStringLiteral("lyra");
        chat.nameplate = QStringLiteral("nameplate.aurora");
        const QDateTime now = QDateTime::currentDateTime();
        chat.boostExpiresAt = now.addSecs(20 * 3600);
        chat.sessionAt = now.addSecs(-1800);
        chat.sessionRsvps = 2;
        zt::DiscoverChatCard::Inputs inputs;
        inputs.now = now;
        inputs.sessionsOn = true;
        row = zt::DiscoverChatCard::row(zt::DiscoverChatCard::make(chat, inputs, *texts, nullptr));
        layout = kind.layout(row, zt::RowLayoutContext{900, &tokens, 1});
        frame = QImage(QSize(900, int(layout->height)), QImage::Format_ARGB32_Premultiplied);
        // The plate's stills are made on its first paints; frames are what is timed.
        zt::RowPaintContext context;
        context.tokens = &tokens;
        for (int i = 0; i < 3; ++i) {
            context.cosmeticSeconds = i / 30.0;
            QPainter painter(&frame);
            kind.paint(painter, row, *layout, context);
        }
    }
    QWidget window;
    zt::ZtTokens tokens;
    zt::DiscoverChatCardKind kind{nullptr, zt::async::systemClock()};
    zt::PaintedRow row;
    std::shared_ptr<zt::PaintedRowLayout> layout;
    QImage frame;
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_WorldCardFrame(benchmark::State& state) {
    Fixture& f = fixture();
    zt::RowPaintContext context;
    context.tokens = &f.tokens;
    context.width = 900;
    context.height = f.layout->height;
    double seconds = 0;
    for (auto _ : state) {
        seconds += 1.0 / 30;
        context.cosmeticSeconds = seconds;
        QPainter painter(&f.frame);
        painter.fillRect(f.frame.rect(), f.tokens.colors.bg);
        f.kind.paint(painter, f.row, *f.layout, context);
        painter.end();
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_WorldCardFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, f.frame.size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_WorldCardFrame");
}
