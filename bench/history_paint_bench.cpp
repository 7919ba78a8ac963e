// Paint cost of the transaction history scrolling through 300 records: each frame scrolls the list
// by 24 px and paints its viewport into an image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/services/credits_service.h"
#include "features/profile/presentation/purchase_history_screen.h"
#include "l10n/localizations.h"

namespace {

// Puts a list of made-up credit records in a window once, then times how long its viewport takes
// to paint into an image as it scrolls. Both benchmarks fetch the same fixture, so they draw into
// one image, and whichever runs first builds it outside its timed loop. The application object
// must exist before that first fetch, since the fixture holds widgets.
constexpr QSize kArea(600, 800);

QList<zt::CreditTransactionRecord> records() {
    QList<zt::CreditTransactionRecord> list;
    const char* types[] = {"purchase", "ai_action", "seats", "invite_reward", "dice_set", "lottery"};
    for (int i = 0; i < 300; ++i) {
        zt::CreditTransactionRecord r;
        r.transactionId = QStringLiteral("t%1").arg(i);
        // Mixes credits and debits: i = 3 gives 100, i = 41 gives -1, and i = 40 gives 0, being no
        // multiple of 3 but a multiple of 40.
        r.amount = i % 3 == 0 ? 100 : -(i % 40);
        r.transactionType = QString::fromLatin1(types[i % 6]);
        r.description = QStringLiteral("Summary of Lanternfall [gpt] (%1 messages)").arg(i);
        r.balanceAfter = 1000 - i;
        r.balanceKnown = i % 5 != 0;
        r.createdAt = 1766800000 - i * 3600;
        list.append(r);
    }
    return list;
}

struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QListView;
        view->setModel(&model);
        view->setItemDelegate(new zt::TransactionDelegate(view));
        // The scroll bar then counts pixels; if it counted rows, the 24 added for each frame would
        // skip 24 records.
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        layout->addWidget(view);
        model.setRecords(records(), false);
        window.resize(kArea);
        window.show();
        // Lets the show and layout events run, so the scroll bar has its range before the first
        // timed frame.
        QCoreApplication::processEvents();
    }
    QWidget window;
    zt::TransactionListModel model;
    QListView* view = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_HistoryScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    QScrollBar* bar = f.view->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + 24;
        bar->setValue(next > bar->maximum() ? 0 : next);
        f.view->viewport()->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_HistoryScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    // The floor takes the viewport's size, not kArea, to cover the same pixels as the scrolled
    // frame.
    zt::bench::plainFillFrames(state, f.frame, f.view->viewport()->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_HistoryScrollFrame");
}
