// Paint cost of the chat list scrolling 400 rows of every face (plain, owned, unread, muted and
// pinned marks, with a folder chip, channel, main and thread tiles with faces) at 900 px: each frame
// scrolls by 24 px and paints the viewport into an image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat_list/presentation/chat_list_item.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"

namespace {

// Turns made-up chat data into painted rows, shows them in a list inside a window, and times
// painting that list against filling its viewport with one colour. rows() decides the look of a
// row from its index alone, so the mix is the same in each run. Fixture connects the row kind, the
// model and the list, and both benchmarks draw into its one frame image. The scroll position stays
// where the last run left it.
constexpr QSize kArea(900, 800);

QList<zt::PaintedRow> rows() {
    QList<zt::PaintedRow> out;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 400; ++i) {
        zt::ChatListItemData d;
        zt::Chat chat;
        chat.id = QStringLiteral("chat_%1").arg(i);
        chat.title = QStringLiteral("The Lantern Inn, room %1").arg(i);
        chat.messageCount = 100 + i;
        chat.updatedAt = now.addSecs(-3600 * i);
        d.chat = chat;
        d.title = d.chat->title;
        d.secondLine =
            QStringLiteral("A rain-soaked inn at the edge of the marsh road, where travellers wait.");
        d.ownerName = QStringLiteral("mira");
        // Padded to two digits, so row 5 reads 12:05. The text is set apart from updatedAt and
        // does not follow it.
        d.time = QStringLiteral("12:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        d.hasUser = true;
        // The marks repeat at different steps so that they meet in many combinations: row 0 has
        // all five, while row 7 is pinned, has the folder text and is a thread tile.
        d.isOwner = i % 3 == 0;
        d.unread = i % 2 == 0;
        d.muted = i % 5 == 0;
        d.pinned = i % 7 == 0;
        d.discoverable = i % 4 == 0;
        if (i % 6 == 1) {
            d.folderText = QStringLiteral("In Campaigns");
        }
        // Each of the three tiles gets 50 of the 400 rows and the other 250 keep the default.
        // Channel rows have even numbers, so they are all unread and never have a folder text;
        // main and thread rows are odd and never unread.
        switch (i % 8) {
            case 5:
                d.tile = zt::GroupTile::main;
                break;
            case 6:
                d.tile = zt::GroupTile::channel;
                d.title = QStringLiteral("lore");
                d.mature = true;
                break;
            case 7:
                d.tile = zt::GroupTile::thread;
                d.title = QStringLiteral("Plans");
                d.faces = {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bren"), std::nullopt}};
                d.secondLine = QStringLiteral("Ann, Bren");
                break;
            default:
                break;
        }
        out.append(zt::ChatListItem::row(std::move(d)));
    }
    return out;
}

struct Fixture {
    Fixture() : list(zt::async::systemClock()) {
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The row kind is registered and the empty model attached before reset() brings in the
        // rows. The kind gets plain pointers to pictures, hidden and list, so these members have
        // to live as long as it is used.
        list.setDelegate(zt::ChatListItem::kKind,
                         std::make_shared<zt::ChatListItemKind>(&pictures, &hidden, &list));
        list.setModel(&model);
        layout->addWidget(&list);
        model.reset(rows());
        window.resize(kArea);
        window.show();
        QCoreApplication::processEvents();
        list.layoutNow();
    }
    QWidget window;
    zt::ChatRowPictures pictures;
    QSet<QString> hidden;
    zt::PaintedListModel model;
    // Declared after the model, the pictures and the hidden set, which it reaches through
    // pointers, so it would be destroyed before them.
    zt::PaintedList list;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    // Made on the first call, which comes before a benchmark's timed loop, so building 400 rows
    // and showing the window is not counted.
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ChatListScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zt::bench::scrollListFrame(f.list, f.frame);
    }
}
BENCHMARK(BM_ChatListScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QPainter painter(&f.frame);
        painter.fillRect(QRect(QPoint(0, 0), f.list.viewport()->size()), QColor(30, 30, 36));
        // Ends the painting before the image's bits are read in the next line.
        painter.end();
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // This text has to match the function name given to BENCHMARK above, so rename both together.
    return zt::bench::runWidgetsBench(argc, argv, "BM_ChatListScrollFrame");
}
