// Paint cost per frame of the direct-message list (500 rows: unread, muted, pinned, deleted, written
// as a character) and of the friends list (500 friends, two columns) at 900 px, each frame scrolling
// by 24 px and painting the viewport into an image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/friends/presentation/friend_rows.h"
#include "features/friends/presentation/people_pictures.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"

namespace {

// Sets the frame image, the window (twice this height, for two lists stacked) and, by its width,
// the friends grid's column count.
constexpr QSize kArea(900, 800);

// The flags repeat with periods that share no factor, so they meet in changing combinations: row 0
// is unread, deleted and written as a character at once, row 21 unread and as a character but not
// deleted.
QList<zt::PaintedRow> directRows() {
    const auto texts = zt::lookupAppLocalizations(u"en");
    // Read once, so every row's age is measured from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    QList<zt::PaintedRow> rows;
    for (int i = 0; i < 500; ++i) {
        zt::Chat chat;
        chat.id = QStringLiteral("dm-%1").arg(i);
        chat.direct = zt::DirectInfo{};
        chat.direct->members = {
            zt::ChatMember{QStringLiteral("me"), QStringLiteral("me"), {}},
            zt::ChatMember{QStringLiteral("u%1").arg(i), QStringLiteral("Person %1").arg(i), {}}};
        chat.direct->unread = i % 3 == 0;
        zt::DirectLastMessage last;
        last.userId = i % 2 ? QStringLiteral("me") : QStringLiteral("u%1").arg(i);
        last.preview =
            QStringLiteral("The caravan leaves at dawn, bring the map and the lantern number %1").arg(i);
        // Ten minutes further back per row, so row 499 lies 299,400 s, about three and a half
        // days, in the past.
        last.createdAt = now.addSecs(-600L * i);
        last.deleted = i % 11 == 0;
        if (i % 7 == 0) {
            last.characterName = QStringLiteral("Mira");
        }
        chat.direct->lastMessage = last;
        auto data = std::make_shared<zt::DirectMessageRowData>(
            zt::directRowOf(chat, QStringLiteral("me"), i % 5 == 0, i < 3, now, *texts));
        rows.append({QStringLiteral("dm-") + chat.id, zt::kDirectMessageKind, data});
    }
    return rows;
}

QList<zt::PaintedRow> friendRows() {
    QList<zt::FriendCell> cells;
    for (int i = 0; i < 500; ++i) {
        zt::FriendCell cell;
        cell.key = QStringLiteral("friend-row-u%1").arg(i);
        cell.userId = QStringLiteral("u%1").arg(i);
        cell.name = QStringLiteral("Friend number %1").arg(i);
        cell.subtitle = QStringLiteral("Friends since Mar 5, 2024");
        cell.menu = true;
        cell.tappable = true;
        cells.append(cell);
    }
    QList<zt::PaintedRow> rows;
    // Cells are grouped by column count before they become rows, so at two columns 500 friends
    // give 250 painted rows.
    for (const auto& grid : zt::inGridRows(cells, zt::friendColumns(kArea.width()))) {
        // The first cell's key names the whole grid row: it is unique because each friend is in
        // one row, and a grid must hold at least one cell.
        rows.append({grid->cells.first().key, zt::kFriendsGridKind, grid});
    }
    return rows;
}

struct Fixture {
    Fixture() : direct(zt::async::systemClock()), friends(zt::async::systemClock()) {
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Both delegates keep a plain pointer to the one picture store, which must live as long as
        // the lists do.
        direct.setDelegate(zt::kDirectMessageKind, std::make_shared<zt::DirectMessageKind>(&pictures));
        direct.setModel(&directModel);
        friends.setDelegate(zt::kFriendsGridKind, std::make_shared<zt::FriendsGridKind>(&pictures));
        friends.setModel(&friendsModel);
        layout->addWidget(&direct);
        layout->addWidget(&friends);
        directModel.reset(directRows());
        friendsModel.reset(friendRows());
        window.resize(kArea.width(), kArea.height() * 2);
        window.show();
        // Delivers the pending show and resize events first, so the lists are laid out at their
        // real size.
        QCoreApplication::processEvents();
        direct.layoutNow();
        friends.layoutNow();
    }
    QWidget window;
    zt::PeoplePictures pictures;
    zt::PaintedListModel directModel;
    zt::PaintedListModel friendsModel;
    zt::PaintedList direct;
    zt::PaintedList friends;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Built on first use, since widgets need the application object, and never deleted, so no widget
// is destroyed after that object is gone. Both benchmarks share it.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

// One iteration paints a frame of each list into the same image, so the time is the sum of the
// two.
void BM_DirectAndFriendsScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zt::bench::scrollListFrame(f.direct, f.frame);
        zt::bench::scrollListFrame(f.friends, f.frame);
    }
}
BENCHMARK(BM_DirectAndFriendsScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    // Two fills per iteration, to match the two list frames above; a list added there needs this
    // count raised.
    zt::bench::plainFillFrames(state, f.frame, f.direct.viewport()->size(), 2);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // Must stay the registered function's name.
    return zt::bench::runWidgetsBench(argc, argv, "BM_DirectAndFriendsScrollFrame");
}
