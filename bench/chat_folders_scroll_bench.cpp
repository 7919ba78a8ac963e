// Paint cost of the chats tab scrolling 2,000 chats at 900 px with 20 folders (open ones showing
// their chats) and expanded channel groups: each frame scrolls by 24 px and paints the viewport into
// an image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/services/chat_channels_open.h"
#include "core/widgets/painted_list.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat_list/presentation/chat_folder_list_view.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"

namespace {

// Builds one window with a painted list in it, fills the list through the folder view, and times
// two ways of writing to the same image. Fixture hands the chats, folders and a row builder to the
// view, which is built on the rows object, which is built on the list, so the three are created
// from the list upwards. Both benchmarks get the fixture from fixture(). They share its frame and
// its scroll position, which carry over from one run to the next.
constexpr QSize kArea(900, 800);

struct Fixture {
    Fixture() : list(zt::async::systemClock()) {
        zt::ChannelsSwitch::on().setValue(true);
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&list);
        // The same id goes into createdBy for chats 0, 3, 6 and so on, and the row builder
        // compares against it to mark them as owned.
        context.userId = [] { return QStringLiteral("me"); };
        context.channelsOpen = &open;
        rows = std::make_unique<zt::ChatListRows>(&list, context);
        view = std::make_unique<zt::ChatFolderListView>(*rows);
        const QDateTime now = QDateTime::currentDateTime();
        zt::ChatFolderListView::Inputs in;
        QHash<QString, QList<zt::GroupEntry>> groups;
        for (int i = 0; i < 2000; ++i) {
            zt::Chat chat;
            chat.id = QStringLiteral("chat_%1").arg(i);
            chat.title = QStringLiteral("The Lantern Inn, room %1").arg(i);
            chat.description = QStringLiteral("A rain-soaked inn at the edge of the marsh road.");
            chat.ownerName = QStringLiteral("mira");
            chat.createdBy = i % 3 == 0 ? QStringLiteral("me") : QStringLiteral("mira");
            // Ten minutes apart and already newest first: chat_1999 is 1,199,400 seconds, almost
            // 14 days, older than chat_0.
            chat.updatedAt = now.addSecs(-600 * i);
            chat.messageCount = i;
            in.chats.append(chat);
            // True for 3, 28, 53 and on to 1978, so 80 chats get a group. Their 160 channels live
            // in groups alone and are not added to in.chats.
            if (i % 25 == 3) {
                // A main chat with two joined channels, shown open.
                QList<zt::GroupEntry> entries;
                for (int c = 0; c < 2; ++c) {
                    zt::Chat channel = chat;
                    channel.id = chat.id + QStringLiteral("_ch%1").arg(c);
                    zt::ChannelInfo info;
                    info.parentId = chat.id;
                    info.name = QStringLiteral("lore %1").arg(c);
                    channel.channel = info;
                    entries.append(zt::JoinedEntry{channel});
                }
                groups.insert(chat.id, entries);
                open.toggle(chat.id);
            }
        }
        for (int f = 0; f < 20; ++f) {
            zt::ChatFolder folder;
            folder.id = QStringLiteral("folder_%1").arg(f);
            folder.name = QStringLiteral("Campaign %1").arg(f);
            for (int k = 0; k < 10; ++k) {
                // The largest number is 19 * 97 + 9 * 7 = 1906, so each id names a chat made
                // above. A folder spans 63 numbers and the next starts 97 further on, so no chat
                // is in two folders.
                folder.chatIds.append(QStringLiteral("chat_%1").arg(f * 97 + k * 7));
            }
            in.folders.folders.append(folder);
            if (f % 2 == 1) {
                in.collapsed.insert(folder.id);
            }
        }
        // groups is a local of this constructor, so the lambda holds its own copy. The copy is
        // taken here, which is why the loop that fills groups has to come first.
        in.rowBuilder = [groups](const zt::Chat& chat, const zt::ChatRowPlace& place) {
            zt::ChatListRows::Entry entry;
            entry.chat = chat;
            entry.isOwner = chat.createdBy == QStringLiteral("me");
            entry.holdOnLongPress = !place.inFolderView;
            if (groups.contains(chat.id)) {
                entry.group = groups.value(chat.id);
            }
            return entry;
        };
        view->setInputs(in);
        window.resize(kArea);
        window.show();
        // Pending show and resize events are handled and the list is laid out now, so that this
        // work does not fall into the first timed frame.
        QCoreApplication::processEvents();
        list.layoutNow();
    }
    QWidget window;
    zt::ChatChannelsOpen open;
    zt::ChatListContext context;
    zt::PaintedList list;
    std::unique_ptr<zt::ChatListRows> rows;
    std::unique_ptr<zt::ChatFolderListView> view;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    // Built at the first call and not at load, because a QWidget needs a QApplication to exist
    // before it.
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ChatFoldersScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zt::bench::scrollListFrame(f.list, f.frame);
    }
}
BENCHMARK(BM_ChatFoldersScrollFrame)->MeasureProcessCPUTime();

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
    return zt::bench::runWidgetsBench(argc, argv, "BM_ChatFoldersScrollFrame");
}
