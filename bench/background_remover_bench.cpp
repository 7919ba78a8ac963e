// White-background removal of a 512 × 512 photo (a JPEG of a lit subject on a pale, noisy
// background) against what any use of the picture costs anyway: decoding the same JPEG and
// encoding it as PNG.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <random>

#include "bench/bench_support.h"
#include "core/utils/background_remover.h"

namespace {

// Draws a brown ellipse with a pale spot inside it on a near-white ground, adds noise to every
// channel of every pixel and returns the result as JPEG bytes.
QByteArray photo() {
    QImage image(512, 512, QImage::Format_RGB32);
    image.fill(QColor(246, 244, 240));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient light(QPointF(220, 200), 200);
    light.setColorAt(0, QColor(230, 160, 90));
    light.setColorAt(1, QColor(90, 40, 20));
    painter.setBrush(light);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(256, 270), 170, 190);
    painter.setBrush(QColor(250, 250, 250));
    painter.drawEllipse(QPointF(256, 250), 40, 30);  // a highlight the fill must not reach
    painter.end();
    // A fixed seed gives each run of the program the same noise, so its figures compare from run
    // to run.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 3);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The clamp matters in the highlight: 250 with a noise of 6 makes 256, of which qRgb()
            // would keep the low eight bits, a black 0.
            const auto shift = [&](int c) { return std::clamp(int(c + noise(random)), 0, 255); };
            line[x] = qRgb(shift(qRed(line[x])), shift(qGreen(line[x])), shift(qBlue(line[x])));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Encoded once, at the first call, so both cases read the same bytes.
const QByteArray& source() {
    static const QByteArray bytes = photo();
    return bytes;
}

void BM_RemoveWhiteBackground(benchmark::State& state) {
    for (auto _ : state) {
        const QByteArray png = zt::removeWhiteBackgroundToPng({source(), 0.15, 512});
        benchmark::DoNotOptimize(png.constData());
    }
}
BENCHMARK(BM_RemoveWhiteBackground)->Unit(benchmark::kMillisecond);

void BM_DecodeAndEncode(benchmark::State& state) {
    for (auto _ : state) {
        // A JPEG decodes without alpha; the conversion makes the PNG encoder write four channels.
        const QImage image = QImage::fromData(source()).convertToFormat(QImage::Format_RGBA8888);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        benchmark::DoNotOptimize(png.constData());
    }
}
BENCHMARK(BM_DecodeAndEncode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object, which picks its platform plugin as it is constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // With 30 ms for the removal and 20 ms for the baseline this prints ratio=1.500.
    return zt::bench::runWithRatio(argc, argv, "BM_RemoveWhiteBackground", "BM_DecodeAndEncode");
}
