// Paint cost per frame of the emoji picker's standard grid scrolling: the panel at 360 × 320 (a
// compact window), each frame moving the grid by 24 px and rendering its visible rows, against a
// plain fill of the same area. Glyph pixmaps are cached per size, so after one pass over the grid
// no glyph is drawn from the font again.

#include <benchmark/benchmark.h>

#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/emoji_picker_panel.h"
#include "l10n/localizations.h"

namespace {

struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        zt::PickerServices services;
        services.language = QStringLiteral("en");
        zt::EmojiPickerPanel::Callbacks picks;
        picks.onEmojiSelected = [](const QString&) {};
        panel = new zt::EmojiPickerPanel(picks, {320, false, false}, services, &window);
        layout->addWidget(panel);
        window.resize(360, 320);
        window.show();
        QCoreApplication::processEvents();
        list = window.findChild<zt::PaintedList*>(QStringLiteral("emoji-grid"));
        for (double at = 0; at <= list->maxOffset() + 1; at += 100) {
            list->setOffset(at);
            list->layoutNow();
            list->viewport()->render(&frame);
        }
        list->setOffset(0);
    }
    QWidget window;
    zt::EmojiPickerPanel* panel = nullptr;
    zt::PaintedList* list = nullptr;
    QImage frame{QSize(360, 320), QImage::Format_ARGB32_Premultiplied};
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_EmojiPickerScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        zt::bench::scrollListFrame(*f.list, f.frame);
}
BENCHMARK(BM_EmojiPickerScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, f.list->viewport()->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_EmojiPickerScrollFrame");
}
