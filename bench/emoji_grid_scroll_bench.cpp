// Paint cost of the "My Emojis" grid scrolling: the page at 1100 × 800 with 300 emojis whose
// pictures are decoded, each frame moving the grid by 24 px and painting the page into an image,
// against a plain fill of the same area. The emojis come from the stand-in once; nothing is fetched
// while frames are measured.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/services/emoji_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/painted_list.h"
#include "features/emojis/data/emoji_repository.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "features/emojis/presentation/screens/emoji_management_screen.h"
#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"

namespace {

constexpr QSize kArea(1100, 800);

QString picture(int i) {
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 230));
    painter.setPen(QPen(Qt::black, 8));
    painter.drawEllipse(QPointF(128, 128), 100, 100);
    // Painting must be finished before the image is saved below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

struct Fixture {
    Fixture() {
        service.start();
        auto& state = service.state<zt::fake::EmojisState>();
        // Twelve pictures serve 300 emojis through i % 12, so each is shared by 25 of them.
        for (int k = 0; k < 12; ++k)
            state.pictures[QStringLiteral("p%1").arg(k)] =
                QJsonObject{{"content_type", "image/png"}, {"data", picture(k)}};
        for (int i = 0; i < 300; ++i) {
            // Padded to four digits (7 becomes e0007), so ids sort as text in the same order as by
            // number.
            const QString id = QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0'));
            state.emojis[id] = QJsonObject{{"id", id},
                                           {"url", QStringLiteral("/sticker/cdn/p%1").arg(i % 12)},
                                           {"name", QStringLiteral("emoji_number_%1").arg(i)},
                                           {"owner_id", "bench"},
                                           {"created_at", qint64(1700000000000) + i}};
        }
        tokens.token = QStringLiteral("bench");
        preferences = std::make_unique<zt::prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
        http = std::make_unique<zt::HttpService>(tokens);
        const QString base = service.url(zt::fake::base::sticker).toString();
        emojis = std::make_unique<zt::EmojiService>(*http, *preferences, base);
        // The callback captures this, so the fixture must keep its address for as long as the
        // repository lives.
        repository = std::make_unique<zt::EmojiRepositoryImpl>(
            base, [this] { return tokens.getIdToken(); }, network, *emojis);
        bloc = std::make_unique<zt::EmojiBloc>(*repository, *emojis);
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        zt::EmojiScreenServices services;
        services.bloc = bloc.get();
        services.emojis = emojis.get();
        screen = new zt::EmojiManagementScreen(services, &window);
        layout->addWidget(screen);
        window.resize(kArea);
        window.show();
        // Loading advances only while events are processed; the wait ends at 300 emojis or after
        // 10 s, whichever comes first.
        QDeadlineTimer deadline(10000);
        while (bloc->state().userEmojis.size() < 300 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One pass over the whole grid, so every picture is decoded before frames are timed.
        zt::PaintedList& list = screen->list();
        for (double at = 0; at <= list.maxOffset() + 1; at += 200) {
            list.setOffset(at);
            // Each stop runs the event loop for 150 ms, giving the pictures that came into view
            // time to arrive and decode.
            QDeadlineTimer settle(150);
            while (!settle.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        list.setOffset(0);
    }
    // Members are declared in the order they depend on each other: the later services hold
    // references to the earlier ones, and destruction runs in reverse.
    zt::fake::FakeService service;
    QTemporaryDir dir;
    zt::testing::FakeIdTokenSource tokens;
    QNetworkAccessManager network;
    std::unique_ptr<zt::prefs::Preferences> preferences;
    std::unique_ptr<zt::HttpService> http;
    std::unique_ptr<zt::EmojiService> emojis;
    std::unique_ptr<zt::EmojiRepositoryImpl> repository;
    std::unique_ptr<zt::EmojiBloc> bloc;
    QWidget window;
    // Owned by the window, its parent.
    zt::EmojiManagementScreen* screen = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Built on the first call, since widgets need the application object to exist, and never deleted,
// so no widget outlives that object into static destruction. Both benchmarks share it.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

// Offsets wrap to the top instead of passing the end: with a maximum of 1000, 984 + 24 = 1008 is
// too far, so the next frame paints at 0.
void BM_EmojiGridScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    zt::PaintedList& list = f.screen->list();
    for (auto _ : state) {
        const double next = list.offset() + 24;
        list.setOffset(next > list.maxOffset() ? 0 : next);
        // Renders synchronously, so the paint falls inside the timed iteration rather than in a
        // later paint event.
        f.screen->render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
// Counts CPU time of the whole process, work on other threads included.
BENCHMARK(BM_EmojiGridScrollFrame)->MeasureProcessCPUTime();

// Uses the same image and the screen's own size, so the two figures cover equal areas.
void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, f.screen->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

// The string is the name BENCHMARK registers, taken from the function, so the two must be renamed
// together.
int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_EmojiGridScrollFrame");
}
