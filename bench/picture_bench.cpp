// Pictures:
//  - the image warm-up decoding 200 chat thumbnails (1024 × 1024 JPEGs, bucket 64) into the memory
//    cache through its queue of four, from the disk cache, against QImageReader scaled decodes of the
//    same bytes on four plain threads;
//  - one reveal frame (blur, glint, scale and fade of a 400 × 400 picture) against a plain fill of
//    the same area.
// The reveal and its fill are timed by the CPU time of the process (QPainter may lay a scaled image
// on Qt's pool threads), with the repetitions of all cases interleaved. Prints "ratio=<ours/baseline>" for
// each pair, the warm-up last.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <thread>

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

void BM_WarmupThumbnails(benchmark::State& state) {
    static WarmupWorld world;
    for (auto _ : state) {
        world.run();
    }
}
BENCHMARK(BM_WarmupThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaledDecodesOnFourThreads(benchmark::State& state) {
    const QByteArray bytes = jpeg();
    for (auto _ : state) {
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
BENCHMARK(BM_ScaledDecodesOnFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The reveal frame and its fill are read by the CPU time they cost; the warm-up and its floor
    // keep the wall clock.
    zt::bench::timeByCpu();
    return zt::bench::runWithRatios(
        argc, argv,
        {{"BM_RevealFrame", "BM_PlainFill"}, {"BM_WarmupThumbnails", "BM_ScaledDecodesOnFourThreads"}});
}
