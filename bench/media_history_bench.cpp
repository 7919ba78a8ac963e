// Two costs of chat media. The MP4 fast start of a 50 MiB file (index behind the media, 4000 chunk
// offsets) against reading and writing the same file once; and one scroll frame of the media
// history's grid at 1100 × 800 (300 pictures, decoded before frames are timed, moved 24 px a frame)
// against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "bench/app_theme.h"
#include "bench/paint_floor.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/media_history/media_history_screen.h"
#include "l10n/localizations.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/media_state.h"
#include "testing/fake_service/service_bases.h"
#include "zantu_desktop_video/mp4_fast_start.h"

namespace {

// Times two separate things in one program: the fast start of an MP4 file, and the painting of the
// media grid while it scrolls. The file half builds one MP4 in memory and writes it to a temporary
// folder before each timed pass. The grid half starts a fake service, seeds one chat with pictures
// and lets a real history screen load them from it. That fixture is made on first use, so the
// application object must exist by then; main pairs each benchmark with its floor.
constexpr QSize kArea(1100, 800);

// Big-endian, as MP4 stores its numbers: the loop fills from the last byte back, so be32(512)
// gives 00 00 02 00.
QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8) {
        b[i] = char(v & 0xff);
    }
    return b;
}

// The size field counts itself and the type as well, 8 bytes in all, so a 16-byte payload gives a
// box of 24. The type must have at least four characters, as four are read.
QByteArray box(const char* type, const QByteArray& payload) {
    QByteArray b = be32(quint32(8 + payload.size()));
    b.append(type, 4);
    b.append(payload);
    return b;
}

// ftyp, a 50 MiB mdat and a moov whose one track has 4000 chunk offsets into it.
const QByteArray& slowFile() {
    static const QByteArray bytes = [] {
        const QByteArray ftyp = box("ftyp", QByteArray("isom") + be32(512) + QByteArray("isomavc1"));
        const qint64 mdatSize = 50LL * 1024 * 1024;
        QByteArray table = be32(0) + be32(4000);
        for (quint32 i = 0; i < 4000; ++i) {
            // Offsets count from the start of the file. ftyp takes 24 bytes and the mdat header 8,
            // so the first chunk is at 32 and the last at 32 + 3999 * 13000 = 51987032, still
            // inside the mdat, which ends at 52428824.
            table += be32(quint32(ftyp.size() + 8 + i * 13000));
        }
        const QByteArray stbl = box("stbl", box("stco", table));
        const QByteArray moov = box("moov", box("trak", box("mdia", box("minf", stbl))));
        QByteArray all = ftyp;
        // The declared size includes the 8-byte header, hence the payload of mdatSize - 8.
        all.append(be32(quint32(mdatSize)));
        all.append("mdat", 4);
        all.append(QByteArray(mdatSize - 8, '\x5a'));
        all.append(moov);
        return all;
    }();
    return bytes;
}

// The folder and its files are removed at a normal exit, when the static's destructor runs.
QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

void writeSlow(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(slowFile());
}

void BM_FastStart50MiB(benchmark::State& state) {
    const QString path = workDir().filePath(QStringLiteral("clip.mp4"));
    for (auto _ : state) {
        state.PauseTiming();
        // Written again before each pass, untimed, so that each starts with the index behind the
        // media, whatever the last pass left at this path.
        writeSlow(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(zt::fastStartFile(path));
    }
}
// Wall time is used so that waits on the disk count, not just CPU work.
BENCHMARK(BM_FastStart50MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndWriteOnce(benchmark::State& state) {
    const QString path = workDir().filePath(QStringLiteral("plain.mp4"));
    const QString copy = workDir().filePath(QStringLiteral("plain.copy"));
    for (auto _ : state) {
        state.PauseTiming();
        writeSlow(path);
        state.ResumeTiming();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QFile out(copy);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        // Hands QFile's buffer to the system but does not wait for the disk.
        out.flush();
    }
}
BENCHMARK(BM_ReadAndWriteOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

struct GridFixture {
    GridFixture() {
        service.start();
        auto& history = service.state<zt::fake::MediaState>().chats[QStringLiteral("c1")];
        // Newest first: m300 has the latest time and m1 the earliest. Odd and even numbers take
        // different pictures, so the 300 messages share two URLs.
        for (int i = 300; i > 0; --i) {
            const QString picture =
                service
                    .url(QStringLiteral("/files/seed/%1.png")
                             .arg(i % 2 ? QStringLiteral("picture_dusk") : QStringLiteral("picture_harbour")))
                    .toString();
            history.media.append(
                QJsonObject{{"message_id", QStringLiteral("m%1").arg(i)},
                            {"chat_id", "c1"},
                            {"user_id", "u1"},
                            {"message_type", "ooc"},
                            {"content", ""},
                            {"created_at", 1700000000 + i},
                            {"attachments", QJsonArray{QJsonObject{{"id", QStringLiteral("a%1").arg(i)},
                                                                   {"url", picture},
                                                                   {"file_type", "image"},
                                                                   {"file_name", "p.png"}}}}});
        }
        http = std::make_unique<zt::HttpService>(tokens);
        zt::MediaHistorySources sources;
        const QString base = service.url(zt::fake::base::chat).toString();
        // The screen calls this later, for each page it wants, and it reaches http through this,
        // so the fixture must stay at its address.
        sources.load = [this, base](QString chatId, zt::MediaHistoryKind kind, std::optional<qint64> before,
                                    int limit) {
            return zt::loadMediaPage(*http, base, chatId, kind, before, limit);
        };
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new zt::MediaHistoryScreen(QStringLiteral("c1"), true, sources, &window);
        layout->addWidget(screen);
        window.resize(kArea);
        window.show();
        zt::PaintedList& list = *screen->tab(zt::MediaHistoryKind::media)->list();
        // Every page and every picture before frames are timed.
        QDeadlineTimer deadline(30000);
        // Each turn jumps to the end as it stands, to bring on the next page, and runs events so
        // that replies arrive. It stops at 300 items with no load running, or after 30 s.
        while (!deadline.hasExpired() && (screen->tab(zt::MediaHistoryKind::media)->items().size() < 300 ||
                                          screen->tab(zt::MediaHistoryKind::media)->state().loading())) {
            list.setOffset(list.maxOffset());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Walks down in 200 px steps, giving each 150 ms of events, so that pictures coming into
        // view are fetched and decoded here and not in a timed frame.
        for (double at = 0; at <= list.maxOffset() + 1; at += 200) {
            list.setOffset(at);
            QDeadlineTimer settle(150);
            while (!settle.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        list.setOffset(0);
    }
    zt::fake::FakeService service;
    zt::testing::FakeIdTokenSource tokens;
    std::unique_ptr<zt::HttpService> http;
    QWidget window;
    zt::MediaHistoryScreen* screen = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

GridFixture& grid() {
    static GridFixture* f = new GridFixture;
    return *f;
}

void BM_MediaGridScrollFrame(benchmark::State& state) {
    GridFixture& f = grid();
    zt::PaintedList& list = *f.screen->tab(zt::MediaHistoryKind::media)->list();
    for (auto _ : state) {
        // Past the end the list returns to the top, so the number of timed frames is not bound by
        // its length.
        const double next = list.offset() + 24;
        list.setOffset(next > list.maxOffset() ? 0 : next);
        f.screen->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_MediaGridScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    GridFixture& f = grid();
    // The scroll benchmark renders the whole screen, not just the list, so the floor fills the
    // screen's size.
    zt::bench::plainFillFrames(state, f.frame, f.screen->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // QPainter hands the grid's large blends to Qt's pool: countOnOneCore() says why one core (the
    // grid's frame read 3.1 to 4.8 ms from one run to the next, and 1.3 ms on one core).
    zt::bench::countOnOneCore();
    // Qt picks its platform while the application object is made, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    return zt::bench::runWithRatios(
        argc, argv,
        {{"BM_FastStart50MiB", "BM_ReadAndWriteOnce"}, {"BM_MediaGridScrollFrame", "BM_PlainFill"}});
}
