// One frame of the chat screen's conversation at 1300 × 900: the chat's background picture (cover
// fitted, tinted, at the chat's opacity) behind a screen of mixed message rows, rendered into an image,
// against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/message_list_bench_support.h"
#include "bench/paint_floor.h"
#include "core/images/app_images.h"
#include "features/chat/presentation/widgets/chat_background_layer.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "libs/async/clock.h"
#include "libs/image_cache/decoded_image.h"
#include "libs/image_cache/image_pipeline.h"

namespace {

constexpr QSize kArea(1300, 900);
const QString kPicture = QStringLiteral("https://pictures.example/backdrop.jpg");

// A picture with detail in it, held in memory as if it had been fetched.
void holdPicture() {
    QImage picture(1024, 768, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 768);
    sky.setColorAt(0, QColor(40, 70, 130));
    sky.setColorAt(1, QColor(200, 140, 90));
    painter.fillRect(picture.rect(), sky);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 120, 200));
        painter.drawEllipse(QPointF((i * 97) % 1024, (i * 61) % 768), 30 + i % 20, 20 + i % 15);
    }
    painter.end();
    auto decoded = std::make_shared<zt::image_cache::DecodedImage>();
    decoded->frames = {picture};
    const zt::image_cache::ProviderPtr provider = zt::AppImages::background(kPicture, kArea.width(), 1.0);
    zt::image_cache::ImageMemoryCache::instance().put(*provider->immediateKey(), decoded);
}

struct Fixture {
    Fixture() : list(kArea) {
        holdPicture();
        background = new zt::ChatBackgroundLayer(zt::async::defaultClock(), &list.window);
        zt::Chat chat;
        chat.id = QStringLiteral("chat");
        chat.backgroundImages = {kPicture};
        chat.backgroundOpacity = 0.8;
        background->setGeometry(QRect(QPoint(0, 0), kArea));
        background->lower();
        background->show();
        background->setChat(chat);
        list.view->setState(zt::bench::stateOf(zt::bench::mixedMessages(0, 200)));
        QCoreApplication::processEvents();
    }
    zt::bench::ChatListWindow list;
    zt::ChatBackgroundLayer* background = nullptr;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Made once and left to the process's end: its widgets must not outlive the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ChatScreenFrame(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.background->showsPicture()) {
        state.SkipWithError("the background picture is not showing");
        return;
    }
    for (auto _ : state) {
        f.list.window.render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_ChatScreenFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, kArea);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_ChatScreenFrame");
}
