// Resident memory of the client's two big lists, with what the picture caches hold at that moment:
//  - the chat list of the crowded account (2,000 chats as the stand-in's --crowd makes them: one in
//    25 with two channels, shown open, ten in each of 40 folders) at 900 px, laid out and painted,
//    then scrolled from top to bottom;
//  - a chat of 10,000 messages at 600 px, scrolled from the newest to the oldest a viewport at a
//    time, painting every step, plain and then dressed: its three people wear a border, a bubble and
//    a nameplate each (animated ones), so the cosmetic caches fill as a dressed chat fills them.
// The cosmetic caches' bytes are printed beside each figure (the byte-capped caches of still art,
// still decorations, art animations and decoded art pictures, and the rows' decorated bubbles).
// The floor is the process's resident memory with the application object made and nothing else.
// The program first starts itself again with its own files dropped from the page cache (see
// restartFromDisk), so its figures are those of the client started from disk, not of one just linked;
// with ZT_MEMORY_BENCH_FROM_DISK set (to anything) it is measured as it starts, for a tool that does
// not follow the restart (a heap profiler run without following children).
// Prints, for each, "<name> mib=<resident MiB>" with the caches' bytes beside it, "<name> ratio=" of
// its resident memory to the floor, and last "ratio=" of the dressed chat.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/message_list_bench_support.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/art_animations.h"
#include "core/cosmetics/art_pictures.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/models/websocket_response.h"
#include "core/services/chat_channels_open.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/painted_list.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat_list/presentation/chat_folder_list_view.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/fake_clock.h"
#include "libs/image_cache/image_pipeline.h"
#include "libs/prefs/preferences.h"

namespace {

constexpr int kCrowd = 2000;
constexpr int kMessages = 10000;

constexpr const char* kFromDisk = "ZT_MEMORY_BENCH_FROM_DISK";

// A file just written (a library the linker has just made) sits in the page cache in the large folios
// its writer made, and the kernel maps the whole folio on a fault: one call into a cold function then
// counts up to 2 MiB of code in the resident size, where the same program read from disk counts the
// pages it reads. Which of the two a run meets depends on how long ago the build wrote the libraries
// and on what else the machine did since, which moved the figures by 10 to 20 MiB between runs of one
// binary. So the program pages out and drops from the page cache its own files (the executable and the
// libraries in its folder and below, not the system's) and starts itself again, which reads them anew.
// Returns only when that cannot be done (the program is then measured as it is).
void restartFromDisk(char** argv) {
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (length <= 0 || maps == nullptr) {
        if (maps != nullptr) {
            std::fclose(maps);
        }
        return;
    }
    exe[length] = '\0';
    std::string folder(exe);
    folder.resize(folder.rfind('/') + 1);
    std::set<std::string> files;
    std::vector<std::pair<unsigned long long, unsigned long long>> ranges;
    char line[4608];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long from = 0;
        unsigned long long to = 0;
        char path[4096] = "";
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %4095s", &from, &to, path) == 3 &&
            std::string(path).starts_with(folder)) {
            ranges.emplace_back(from, to);
            files.insert(path);
        }
    }
    std::fclose(maps);
    // A library linked a moment ago is still dirty in the page cache, which neither drops: it is
    // written out first.
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY);
        if (fd >= 0) {
            fdatasync(fd);
            close(fd);
        }
    }
    // Folios mapped only here are freed; those another process maps stay, as they would.
    for (const auto& [from, to] : ranges) {
        madvise(reinterpret_cast<void*>(from), to - from, MADV_PAGEOUT);
    }
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY);
        if (fd >= 0) {
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
    }
    setenv(kFromDisk, "1", 1);
    execv(exe, argv);
    std::fprintf(stderr, "could not start again from disk; measuring the program as it is\n");
}

// VmRSS of this process in KiB (-1 when it cannot be read).
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

void report(const char* name, long floorKb, qint64 bubbleBytes = 0) {
    const long rss = residentKb();
    std::printf(
        "%s mib=%.1f picture_cache_bytes=%lld still_art_bytes=%lld still_decoration_bytes=%lld "
        "art_animation_bytes=%lld art_picture_bytes=%lld row_bubble_bytes=%lld\n",
        name, rss / 1024.0,
        static_cast<long long>(zt::image_cache::ImageMemoryCache::instance().currentBytes()),
        static_cast<long long>(zt::cosmetics::StillArt::cachedBytes()),
        static_cast<long long>(zt::cosmetics::StillDecorations::bytes()),
        static_cast<long long>(zt::cosmetics::ArtAnimations::heldBytes()),
        static_cast<long long>(zt::cosmetics::ArtPictures::decodedBytes()),
        static_cast<long long>(bubbleBytes));
    std::printf("%s ratio=%.3f\n", name, double(rss) / double(floorKb));
}

// What the chat's three people wear, as the appearance events of the service tell it.
struct DressedPeople {
    DressedPeople() {
        using namespace Qt::Literals::StringLiterals;
        const QStringList borders = {u"border.ember"_s, u"border.aurora"_s, u"border.neon"_s};
        const QStringList bubbles = {u"bubble.ember"_s, u"bubble.starlit"_s, u"bubble.neon"_s};
        const QStringList plates = {u"nameplate.hearth"_s, u"nameplate.aurora"_s, u"nameplate.nebula"_s};
        QList<zt::CosmeticItem> items;
        for (const QString& id : borders) {
            items.append({id, zt::CosmeticKind::border, id, 10});
        }
        for (const QString& id : bubbles) {
            items.append({id, zt::CosmeticKind::bubble, id, 10});
        }
        for (const QString& id : plates) {
            items.append({id, zt::CosmeticKind::nameplate, id, 10});
        }
        catalog = std::make_unique<zt::CosmeticsCatalog>(items);
        http = std::make_unique<zt::HttpService>(tokens, zt::HttpService::UpgradeRequired{}, &clock);
        appearance = std::make_unique<zt::AppearanceService>([] {}, u"http://127.0.0.1:9"_s, *http,
                                                             preferences, &clock);
        const char* people[] = {"amy", "bob", "cy"};
        for (int i = 0; i < 3; ++i) {
            zt::AppearanceUpdatedResponse event;
            event.userId = QString::fromLatin1(people[i]);
            event.border = borders[i];
            event.hasBubble = true;
            event.bubble = bubbles[i];
            event.hasNameplate = true;
            event.nameplate = plates[i];
            appearance->apply(event);
        }
    }
    zt::DressedLooks looks() const { return zt::DressedLooks(appearance.get(), catalog.get()); }

    zt::async::FakeClock clock;
    zt::testing::FakeIdTokenSource tokens;
    QTemporaryDir dir;
    zt::prefs::Preferences preferences{dir.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<zt::CosmeticsCatalog> catalog;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::AppearanceService> appearance;
};

// Paints the list's viewport, then moves by `step` until the offset stops changing. It paints into
// the window's own backing store, as the screen does: a picture of a few MiB made and freed apart for
// each measure raised the allocator's threshold for mapping blocks of their own, and the next one then
// stayed resident in the heap after it was freed, counted as the list's.
void scrollThrough(zt::PaintedList& list, double step) {
    double last = -1;
    for (int guard = 0; guard < 100000 && list.offset() != last; ++guard) {
        last = list.offset();
        list.viewport()->repaint();
        list.scrollByReader(step);
        QCoreApplication::processEvents();
    }
}

struct CrowdList {
    CrowdList() : list(zt::async::systemClock()) {
        zt::ChannelsSwitch::on().setValue(true);
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&list);
        context.userId = [] { return QStringLiteral("me"); };
        context.channelsOpen = &open;
        rows = std::make_unique<zt::ChatListRows>(&list, context);
        view = std::make_unique<zt::ChatFolderListView>(*rows);
        const QDateTime now = QDateTime::currentDateTime();
        zt::ChatFolderListView::Inputs in;
        QHash<QString, QList<zt::GroupEntry>> groups;
        for (int i = 0; i < kCrowd; ++i) {
            zt::Chat chat;
            chat.id = QStringLiteral("crowd_%1").arg(i);
            chat.title = QStringLiteral("Crowded chat %1").arg(i + 1);
            chat.description = QStringLiteral("A chat of the crowded account.");
            chat.ownerName = QStringLiteral("mira");
            chat.createdBy = i % 3 == 0 ? QStringLiteral("me") : QStringLiteral("mira");
            chat.updatedAt = now.addSecs(-600 * i);
            in.chats.append(chat);
            if (i % 25 == 0) {
                QList<zt::GroupEntry> entries;
                for (const char* name : {"lore", "yard"}) {
                    zt::Chat channel = chat;
                    channel.id = chat.id + QLatin1Char('_') + QLatin1String(name);
                    zt::ChannelInfo info;
                    info.parentId = chat.id;
                    info.name = QLatin1String(name);
                    channel.channel = info;
                    entries.append(zt::JoinedEntry{channel});
                }
                groups.insert(chat.id, entries);
                open.toggle(chat.id);
            }
        }
        for (int f = 0; f < kCrowd / 50; ++f) {
            zt::ChatFolder folder;
            folder.id = QStringLiteral("crowd_folder_%1").arg(f);
            folder.name = QStringLiteral("Crowd %1").arg(f + 1);
            for (int k = 0; k < 10; ++k) {
                folder.chatIds.append(QStringLiteral("crowd_%1").arg(f * 10 + k));
            }
            in.folders.folders.append(folder);
        }
        // As the chats screen does: each row keeps the list's own object of its chat.
        in.rowBuilder = [groups](const zt::SharedChat& shared, const zt::ChatRowPlace& place) {
            const zt::Chat& chat = shared;
            zt::ChatListRows::Entry entry;
            entry.chat = shared;
            entry.isOwner = chat.createdBy == QStringLiteral("me");
            entry.holdOnLongPress = !place.inFolderView;
            if (groups.contains(chat.id)) {
                entry.group = groups.value(chat.id);
            }
            return entry;
        };
        view->setInputs(in);
        window.resize(900, 800);
        window.show();
        QCoreApplication::processEvents();
        list.layoutNow();
    }
    QWidget window;
    zt::ChatChannelsOpen open;
    zt::ChatListContext context;
    zt::PaintedList list;
    std::unique_ptr<zt::ChatListRows> rows;
    std::unique_ptr<zt::ChatFolderListView> view;
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kFromDisk) == nullptr) {
        restartFromDisk(argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long floorKb = residentKb();
    if (floorKb <= 0) {
        std::fprintf(stderr, "/proc/self/status has no resident size\n");
        return 1;
    }
    std::printf("floor (the application object alone): %.1f MiB\n", floorKb / 1024.0);

    // Both are left to the process's end: their widgets must not outlive the application object.
    auto* crowd = new CrowdList;
    crowd->list.viewport()->repaint();
    report("crowd_chat_list", floorKb);
    scrollThrough(crowd->list, 800);
    report("crowd_chat_list_scrolled", floorKb);
    crowd->window.hide();

    auto* chat = new zt::bench::ChatListWindow(QSize(600, 800));
    chat->view->setState(zt::bench::stateOf(zt::bench::mixedMessages(0, kMessages)));
    zt::PaintedList& list = chat->view->list();
    list.layoutNow();
    // The list opens at the newest message; the reader goes back to the oldest.
    list.setOffset(list.maxOffset());
    scrollThrough(list, -800);
    report("chat_10000_scrolled", floorKb);
    chat->window.hide();

    auto* people = new DressedPeople;
    auto* dressed = new zt::bench::ChatListWindow(QSize(600, 800), people->looks());
    dressed->view->setState(zt::bench::stateOf(zt::bench::mixedMessages(0, kMessages)));
    zt::PaintedList& worn = dressed->view->list();
    worn.layoutNow();
    worn.setOffset(worn.maxOffset());
    scrollThrough(worn, -800);
    report("dressed_chat_10000_scrolled", floorKb, dressed->view->dressedRows().bubbles().bytes());
    std::printf("dressed_chat_rows_with_bubble_images info=%d\n",
                dressed->view->dressedRows().bubbles().size());
    const long rss = residentKb();
    std::printf("ratio=%.3f\n", double(rss) / double(floorKb));
    return 0;
}
