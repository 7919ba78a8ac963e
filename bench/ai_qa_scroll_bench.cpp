// Paint cost of the questions screen's list scrolling a 40-turn conversation whose answers are Markdown
// (headings, lists, emphasis) at 900 px: each frame scrolls by 24 px and paints the viewport into an
// image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/ai_qa/ai_qa_rows.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"

namespace {

constexpr QSize kArea(900, 800);

QList<zt::PaintedRow> turns() {
    QList<zt::PaintedRow> rows;
    for (int i = 0; i < 40; ++i) {
        const bool question = i % 2 == 0;
        const QString text =
            question ? QStringLiteral("What did Ann find in the tunnels on day %1?").arg(i / 2)
                     : QStringLiteral(
                           "## Day %1\n\nAnn, a **knight** of the keep, found *three* doors and a "
                           "map.\n\n- The first door led to the cistern\n- The second was sealed\n"
                           "- The third opened on the `old stair`\n\nBren followed her and kept the "
                           "torch lit while the others argued about the map.")
                           .arg(i / 2);
        rows.append({QStringLiteral("turn:%1").arg(i), zt::kAiQaTurnKind,
                     std::make_shared<zt::AiQaTurnRow>(
                         question ? zt::AiQaTurnRow::Kind::question : zt::AiQaTurnRow::Kind::answer, text)});
    }
    return rows;
}

struct Fixture {
    Fixture() : list(zt::async::systemClock()) {
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        list.setDelegate(zt::kAiQaTurnKind, std::make_shared<zt::AiQaTurnKind>());
        list.setModel(&model);
        layout->addWidget(&list);
        model.reset(turns());
        window.resize(kArea);
        window.show();
        QCoreApplication::processEvents();
        list.layoutNow();
    }
    QWidget window;
    zt::PaintedListModel model;
    zt::PaintedList list;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_QuestionsScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zt::bench::scrollListFrame(f.list, f.frame);
    }
}
BENCHMARK(BM_QuestionsScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, f.list.viewport()->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_QuestionsScrollFrame");
}
