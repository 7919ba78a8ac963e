// 100 avatars at r 24 wearing a border and an effect (the kit's probe border, the glitch), each
// drawn as the decoration view draws them: an animated step (both passes of the pair cache's
// painters at the clock's time round the avatar picture) and a still paint (both passes replayed
// from the still cache); each against a plain fill of the same 100 decoration squares. Then the
// decoration view (the profile's avatar at r 54) painted on its window once per clock step, worn with
// the three slowest borders and effects at that size: with the next frame drawn ahead on a worker
// ("ahead": the UI thread composes it) and without ("here"), against the same window with an
// undressed avatar. The workers' part of a step is waited for outside the timing, as the 33 ms
// between clock steps give it, so each case's "time=" is the UI thread's time per frame.
// "ratio=" of the slowest last.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/frame_ahead.h"
#include "libs/async/fake_clock.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace {

using namespace zt::cosmetics;

constexpr double kRadius = 24;
constexpr int kAvatars = 100;
constexpr int kColumns = 10;

double half() {
    return decorationHalf(kRadius);
}

QPointF centreOf(int i) {
    const double side = 2 * half();
    return {(i % kColumns) * side + half(), (i / kColumns) * side + half()};
}

QImage sheet() {
    const int side = int(std::ceil(2 * half()));
    QImage image(kColumns * side, (kAvatars / kColumns) * side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

AvatarArtPair pair() {
    SharedAvatarArts::use(QStringLiteral("probe.kit"), QStringLiteral("avatar.glitch"), kRadius,
                          {review::probeArt().make(), avatarEffectArtFor(QStringLiteral("avatar.glitch"))});
    return SharedAvatarArts::of(QStringLiteral("probe.kit"), QStringLiteral("avatar.glitch"), kRadius);
}

void plainFill(benchmark::State& state) {
    QImage image = sheet();
    for (auto _ : state) {
        QPainter p(&image);
        for (int i = 0; i < kAvatars; ++i) {
            const QPointF c = centreOf(i);
            p.fillRect(QRectF(c.x() - half(), c.y() - half(), 2 * half(), 2 * half()),
                       QColor::fromRgba(0x80FF8040));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void animatedStep(benchmark::State& state) {
    QImage image = sheet();
    const AvatarArtPair arts = pair();
    {
        zt::canvas::RasterCanvas warm(image);
        paintDecorationPass(warm, centreOf(0), arts.border.get(), arts.effect.get(), true, kRadius, 0, 0);
    }
    review::drainSprites();
    int frame = 0;
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas c(image);
        const double t = 1.0 + frame++ / 30.0;
        for (int i = 0; i < kAvatars; ++i) {
            const QPointF centre = centreOf(i);
            paintDecorationPass(c, centre, arts.border.get(), arts.effect.get(), false, kRadius, t, t);
            review::paintPlaceholderAvatar(c, centre, kRadius);
            paintDecorationPass(c, centre, arts.border.get(), arts.effect.get(), true, kRadius, t, t);
        }
        c.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void stillPaint(benchmark::State& state) {
    QImage image = sheet();
    const AvatarArtPair arts = pair();
    AvatarArt* border = arts.border.get();
    AvatarArt* effect = arts.effect.get();
    auto pass = [&](bool front) {
        return [border, effect, front](zt::canvas::Canvas& c, QPointF at) {
            paintDecorationPass(c, at, border, effect, front, kRadius, border->stillTime(),
                                effect->stillTime());
        };
    };
    const QPointF local(half(), half());
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas c(image);
        for (int i = 0; i < kAvatars; ++i) {
            c.save();
            c.translate(centreOf(i).x() - half(), centreOf(i).y() - half());  // box-local keys, as rows do
            StillDecorations::draw(c, QStringLiteral("probe.kit+avatar.glitch|back"), local, pass(false),
                                   kRadius, 1);
            StillDecorations::draw(c, QStringLiteral("probe.kit+avatar.glitch|front"), local, pass(true),
                                   kRadius, 1);
            c.restore();
        }
        c.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// ---- the decoration view ----

constexpr double kProfileRadius = 54;

// The avatar picture: a flat disc.
class Disc final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 120, 60));
        p.drawEllipse(QRectF(rect()));
    }
};

void widgetFrame(benchmark::State& state, std::optional<QString> border, std::optional<QString> effect,
                 bool drawAhead) {
    ahead::setEnabled(drawAhead);
    QWidget root;
    root.setAutoFillBackground(true);
    zt::async::FakeClock fake;
    auto* scope = new zt::CosmeticClockScope(&root, 30, fake);
    auto* child = new Disc;
    const int side = int(2 * kProfileRadius);
    const int reach = int(std::ceil(AvatarArt::reachBeyond(kProfileRadius)));
    child->setFixedSize(side, side);
    auto* view = new AvatarDecoration(child, kProfileRadius, border, effect, true, true, &root);
    root.resize(side + 2 * reach + 8, side + 2 * reach + 8);
    view->setGeometry(reach + 4, reach + 4, side, side);
    root.show();
    QApplication::processEvents();
    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    zt::CosmeticClock& clock = scope->shared().clock();
    double t = 1;
    for (int i = 0; i < 4; ++i) {  // first paints and sprites
        clock.setSeconds(t += 1.0 / 30);
        root.render(&image);
        review::drainSprites();
    }
    for (auto _ : state) {
        clock.setSeconds(t += 1.0 / 30);
        root.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        ahead::pool().waitForDone();
        state.ResumeTiming();
    }
    ahead::pool().waitForDone();
    ahead::setEnabled(true);
}

struct WidgetCase {
    const char* label;
    std::optional<QString> border;
    std::optional<QString> effect;
};

std::vector<WidgetCase> widgetCases() {
    return {{"border.whitethorn", QStringLiteral("border.whitethorn"), std::nullopt},
            {"border.clockwork", QStringLiteral("border.clockwork"), std::nullopt},
            {"avatar.foxfire", std::nullopt, QStringLiteral("avatar.foxfire")}};
}

std::string widgetName(const char* label, const char* how) {
    return std::string("widget/") + label + "/r54/" + how;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("plain_fill/100", plainFill)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("animated_step/100", animatedStep)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("still_paint/100", stillPaint)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    const std::string plain = widgetName("plain", "here");
    benchmark::RegisterBenchmark(plain.c_str(), [](benchmark::State& s) {
        widgetFrame(s, std::nullopt, std::nullopt, false);
    })->Unit(benchmark::kMicrosecond);
    std::vector<std::pair<std::string, std::string>> widgets;
    for (const WidgetCase& c : widgetCases()) {
        for (const bool drawAhead : {true, false}) {
            const std::string name = widgetName(c.label, drawAhead ? "ahead" : "here");
            benchmark::RegisterBenchmark(name.c_str(), [c, drawAhead](benchmark::State& s) {
                widgetFrame(s, c.border, c.effect, drawAhead);
            })->Unit(benchmark::kMicrosecond);
            widgets.emplace_back(name, plain);
        }
    }
    zt::bench::timeByCpu();
    return zt::bench::runWithRatiosRankedLast(
        argc, argv, widgets,
        {{"still_paint/100", "plain_fill/100"}, {"animated_step/100", "plain_fill/100"}});
}
