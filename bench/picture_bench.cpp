// Pictures:
//  - the image warm-up decoding 200 chat thumbnails (1024 × 1024 JPEGs, bucket 64) into the memory
//    cache through its queue of four, from the disk cache, against QImageReader scaled decodes of the
//    same bytes on four plain threads;
//  - one reveal frame (blur, glint, scale and fade of a 400 × 400 picture) against a plain fill of
//    the same area.
// The warm-up and its floor are timed by the CPU time of the process, in rounds of ten passes of
// each taking turns (seven rounds; the ratio of the medians), so both are measured across the same
// seconds of the neighbours' load. By the wall clock the warm-up (its queue's four workers and the
// UI thread handing pictures between them) read 1.25 to 2.0 times its floor (four threads that only
// decode) on this machine shared with other work, at loads of 3 to 11: every hand-off waits for a
// core there. The wall-clock ratio of the same rounds is printed beside it ("warmup_wall info="),
// where a queue that stopped decoding side by side would show. The reveal and its fill are timed by
// the CPU time of the process on one core (QPainter may lay a scaled image on Qt's pool threads), with
// their repetitions interleaved. Prints "ratio=<ours/baseline>" for each pair, the warm-up last.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/images/app_image_cache.h"
#include "core/images/app_images.h"
#include "core/services/http_service.h"
#include "core/services/image_warmup_service.h"
#include "core/services/media_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/chat_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/pictures/picture_reveal.h"
#include "features/emojis/emoji_services.h"
#include "libs/async/clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "libs/sqlite/database.h"
#include "testing/support/test_support.h"

namespace {

constexpr int kPictures = 200;

const QByteArray& jpeg() {
    static const QByteArray bytes = [] {
        QImage image(1024, 1024, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 1024, 1024);
        g.setColorAt(0, QColor(0x3a, 0x2f, 0x6b));
        g.setColorAt(1, QColor(0xf0, 0x8a, 0x5d));
        p.fillRect(image.rect(), g);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(700, 300), 120, 120);
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        return out;
    }();
    return bytes;
}

QString url(int i) {
    return QStringLiteral("https://cdn.example/thumb/%1.jpg").arg(i);
}

struct WarmupWorld {
    QTemporaryDir dir;
    zt::prefs::Preferences prefs{dir.filePath(QStringLiteral("p.json"))};
    std::shared_ptr<zt::sqlite::Database> db = zt::cache_testing::memoryDatabase();
    zt::SqliteChatCacheDataSource chats{db, zt::async::defaultClock()};
    zt::SqliteChatParticipantCacheDataSource participants{db};
    zt::SqliteMessageCacheDataSource messages{db, prefs};
    zt::CharacterCacheDataSource characters{prefs};
    zt::testing::FakeIdTokenSource tokens;
    zt::HttpService http{tokens};
    zt::dotenv::DotEnv env = [] {
        zt::dotenv::DotEnv e;
        e.loadFromString(QStringLiteral("MEDIA_API_URL=http://127.0.0.1:9"));
        return e;
    }();
    zt::MediaService media{http, prefs, nullptr, &env};
    zt::EmojiService emojis{http, prefs};
    zt::ImageWarmupService warmup{characters, chats, emojis, media, messages, 800, participants};
    QList<zt::Chat> list;

    WarmupWorld() {
        zt::AppImages::setDevicePixelRatioForTests(1.0);
        zt::AppImageCache::manager().setFetcher([](QUrl) -> QCoro::Task<zt::image_cache::FetchAnswer> {
            co_return zt::image_cache::FetchAnswer{200, jpeg(), QStringLiteral("image/jpeg"), {}};
        });
        for (int i = 0; i < kPictures; ++i) {
            zt::Chat c;
            c.id = QStringLiteral("c%1").arg(i);
            c.thumbnail = url(i);
            list.append(c);
        }
        run();  // the first pass fills the disk cache; the measured passes read it
    }
    void run() {
        warmup.reset();
        warmup.warmChats(list);
        zt::testing::await(warmup.drained());
    }
};

WarmupWorld& world() {
    static WarmupWorld w;
    return w;
}

void scaledDecodesOnFourThreads() {
    const QByteArray& bytes = jpeg();
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&bytes, t] {
                for (int i = t; i < kPictures; i += 4) {
                    QBuffer buffer;
                    buffer.setData(bytes);
                    buffer.open(QIODevice::ReadOnly);
                    QImageReader reader(&buffer);
                    reader.setScaledSize(QSize(64, 64));
                    benchmark::DoNotOptimize(reader.read());
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
    }
}

constexpr int kRounds = 7;
constexpr int kPasses = 10;

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs `passes` and adds its CPU and wall time a pass, in ms.
template <class Pass>
void timePasses(Pass pass, std::vector<double>& cpuMs, std::vector<double>& wallMs) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = processCpuMs();
    for (int i = 0; i < kPasses; ++i) {
        pass();
    }
    cpuMs.push_back((processCpuMs() - cpu) / kPasses);
    wallMs.push_back(double(wall.nsecsElapsed()) / 1e6 / kPasses);
}

// Prints the warm-up against its floor: the wall-clock ratio as information, then the CPU ratio.
void printWarmup() {
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double> oursWall;
    std::vector<double> floorWall;
    world();
    for (int r = 0; r < kRounds; ++r) {
        timePasses([] { world().run(); }, ours, oursWall);
        timePasses(scaledDecodesOnFourThreads, floor, floorWall);
    }
    zt::bench::printInfo("warmup_wall",
                         zt::bench::repeated(oursWall).median / zt::bench::repeated(floorWall).median, "");
    zt::bench::printMeasured("BM_WarmupThumbnails/BM_ScaledDecodesOnFourThreads", ours, floor);
    zt::bench::printMeasured("", ours, floor);
}

QImage picture400() {
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.loadFromData(jpeg());
    return image.scaled(400, 400).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void BM_RevealFrame(benchmark::State& state) {
    const QImage child = picture400();
    QImage canvas(420, 420, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        zt::paintRevealFrame(p, child, QRectF(10, 10, 400, 400), 0.5);
    }
}
BENCHMARK(BM_RevealFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    QImage canvas(420, 420, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        p.fillRect(QRectF(10, 10, 400, 400), QColor(0x20, 0x20, 0x28));
    }
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // The reveal on one core (countOnOneCore() says why: its frame read 4.0 to 7.0 ms from one run
    // to the next, and ±57 % within one), the warm-up on every core, whose queue and floor decode
    // side by side: the pool threads the reveal started on its core end before it.
    zt::bench::countOnOneCore();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::timeByCpu();
    if (const int failed = zt::bench::runWithRatios(argc, argv, {{"BM_RevealFrame", "BM_PlainFill"}})) {
        return failed;
    }
    QThreadPool::globalInstance()->waitForDone();
    zt::bench::countOnEveryCore();
    // Qt's pool took its size from the one core it was started on.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    printWarmup();
    return 0;
}
