// One frame of the hold menu at 1300 × 900: the blurred, dimmed backdrop, the lifted picture, the
// reaction bar and the card, rendered into an image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/paint_floor.h"
#include "features/chat/presentation/widgets/hold_menu_page.h"

namespace {

constexpr QSize kArea(1300, 900);

// What the window showed: rows of colour, as the grab would hold them (a quarter of the size).
QImage backdrop() {
    QImage grab(kArea / 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&grab);
    for (int y = 0; y < grab.height(); y += 12)
        painter.fillRect(QRect(0, y, grab.width(), 12), QColor::fromHsv((y * 7) % 360, 90, 220));
    return grab;
}

struct Fixture {
    Fixture() {
        zt::HoldMenuPage::Setup setup;
        setup.backdrop = backdrop();
        setup.picture = QImage(QSize(342, 122), QImage::Format_ARGB32_Premultiplied);
        setup.picture.fill(QColor(60, 90, 200));
        setup.rect = QRectF(700, 500, 300, 80);
        setup.margin = 21;
        setup.barInset = 52;
        setup.mine = true;
        setup.reactions =
            zt::HoldMenuReactions{{u"👍"_qs, u"❤️"_qs, u"😂"_qs, u"😮"_qs, u"😢"_qs, u"🙏"_qs}, {}, {}, {}};
        for (const QString& label : {u"Reply"_qs, u"Copy"_qs, u"Info"_qs, u"Edit"_qs, u"Delete"_qs})
            setup.actions.append(zt::HoldMenuAction{zt::Glyph::copy, label, {}, std::nullopt, {}, {}});
        page = new zt::HoldMenuPage(setup);
        page->resize(kArea);
        page->setProgress(1, false);
    }
    zt::HoldMenuPage* page = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_HoldMenuFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.page->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_HoldMenuFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, kArea);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_HoldMenuFrame");
}
