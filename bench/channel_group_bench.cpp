// Paint cost of channel groups unfolding and settling in the chat list at 900 px: six groups of a
// main chat and four channel tiles open over 380 ms (tiles arriving in turn) while a seventh settles
// into its plain row over 400 ms; each frame advances the list's clock by 16 ms and paints the
// viewport into an image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/widgets/channel_group.h"
#include "features/chat_list/presentation/chat_list_item.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"

namespace {

// Steps animated rows through time on a fake clock, so the frames do not depend on how fast the
// machine runs. One shared Fixture holds the window, list, model and target image. A frame
// advances the clock, lays the list out and renders its viewport; once a cycle has passed,
// restart() replaces the rows with new ones whose motions begin at the current clock time. The
// plain fill draws into the same image at the viewport's size.
constexpr QSize kArea(900, 800);
// Longer than both motions, so a cycle ends with a few frames at rest. At 16 ms a step, frames at
// 0 to 480 ms are painted, 31 in all, before the rows start over.
constexpr qint64 kCycleMs = 480;

// Builds the row data for one tile. The time and owner are fixed text, so what is painted there
// does not vary between runs.
std::shared_ptr<const zt::ChatListItemData> tile(const zt::Chat& chat, zt::GroupTile kind,
                                                 const QString& title) {
    auto d = std::make_shared<zt::ChatListItemData>();
    d->chat = chat;
    d->tile = kind;
    d->title = title;
    d->time = QStringLiteral("12:30");
    d->hasUser = true;
    d->ownerName = QStringLiteral("mira");
    return d;
}

// Builds the seven groups, all timed from the same startMs so that they move together. The clock
// value has to come from the list's own clock, or the motions would be out of step with its
// frames.
QList<zt::PaintedRow> rows(const zt::AppLocalizations& texts, qint64 startMs) {
    QList<zt::PaintedRow> out;
    const QDateTime now = QDateTime::currentDateTime();
    for (int g = 0; g < 7; ++g) {
        zt::Chat main;
        main.id = QStringLiteral("m%1").arg(g);
        main.title = QStringLiteral("The Lantern Inn, hall %1").arg(g);
        // Ten minutes apart, newest first: group 0 is current and group 6 is an hour old.
        main.updatedAt = now.addSecs(-600 * g);
        QList<zt::GroupEntry> entries;
        for (int c = 0; c < 4; ++c) {
            zt::Chat channel;
            channel.id = main.id + QStringLiteral("_c%1").arg(c);
            zt::ChannelInfo facts;
            facts.parentId = main.id;
            facts.name = QStringLiteral("channel %1").arg(c);
            channel.channel = facts;
            channel.lastMessage = QStringLiteral("See you at the gate");
            channel.updatedAt = now.addSecs(-60 * c);
            main.channels.append(zt::ChannelRef{channel.id, facts.name});
            entries.append(zt::JoinedEntry{channel});
        }
        // Comes after the inner loop because it takes both the main chat, with its channel
        // references, and the finished entries.
        zt::ChannelGroupData d = zt::channelGroupData(texts, main, entries, true, now);
        d.tiles.append(tile(main, zt::GroupTile::main, texts.threadGroupMain()));
        for (const zt::GroupEntry& e : entries) {
            // std::get throws for another alternative, but the loop above adds only JoinedEntry
            // values, each with its channel set.
            const zt::Chat& chat = std::get<zt::JoinedEntry>(e).chat;
            d.tiles.append(tile(chat, zt::GroupTile::channel, chat.channel->name));
        }
        d.hasHold = true;
        d.swipeDeletes = true;
        // The last group runs the other way: it starts from the open state and heads for closed,
        // and carries the plain row it turns into, titled with the chat's own name.
        if (g == 6) {
            d.settle = zt::GroupSettle{true, startMs};
            d.motion = zt::GroupMotion::resting(true).toward(false, startMs, false);
            d.settledRow = tile(main, zt::GroupTile::main, main.title);
        } else {
            d.motion = zt::GroupMotion::resting(false).toward(true, startMs, false);
        }
        out.append(zt::ChannelGroup::row(std::move(d)));
    }
    return out;
}

struct Fixture {
    Fixture() : list(clock) {
        // Set up before restart(), which looks up its texts through this window.
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto items = std::make_shared<zt::ChatListItemKind>(&pictures, &hidden);
        list.setDelegate(zt::ChatListItem::kKind, items);
        // The group delegate gets only a bare pointer to the item delegate, so it does not keep
        // that delegate alive itself.
        list.setDelegate(zt::ChannelGroup::kKind,
                         std::make_shared<zt::ChannelGroupKind>(items.get(), &pictures));
        list.setModel(&model);
        layout->addWidget(&list);
        window.resize(kArea);
        window.show();
        // Lets the show and resize events arrive, so the viewport has its size before the first
        // rows are laid out.
        QCoreApplication::processEvents();
        restart();
    }
    // Begins a new cycle. The clock is read once, so the cycle check and the rows' motions share
    // one starting point.
    void restart() {
        cycleStart = clock.monotonicMs();
        model.reset(rows(zt::AppLocalizations::of(&window), cycleStart));
        list.layoutNow();
    }
    // Declared before the list, which is constructed with a reference to it.
    zt::async::FakeClock clock;
    QWidget window;
    zt::ChatRowPictures pictures;
    QSet<QString> hidden;
    zt::PaintedListModel model;
    zt::PaintedList list;
    qint64 cycleStart = 0;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Built on first use, when main's setup is done, and never deleted, so no widget is destroyed
// after the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ChannelGroupMotionFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.clock.advance(16);
        if (f.clock.monotonicMs() - f.cycleStart > kCycleMs) {
            f.restart();
        }
        // Open amounts change with the clock, so the layout is brought up to date before painting.
        f.list.layoutNow();
        f.list.viewport()->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_ChannelGroupMotionFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QPainter painter(&f.frame);
        painter.fillRect(QRect(QPoint(0, 0), f.list.viewport()->size()), QColor(30, 30, 36));
        painter.end();
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_ChannelGroupMotionFrame");
}
