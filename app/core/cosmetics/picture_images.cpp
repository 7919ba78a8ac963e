#include "core/cosmetics/picture_images.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

namespace {

const canvas::Paint& imagePaint() {
    static const canvas::Paint paint = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::Medium;
        return p;
    }();
    return paint;
}

// The ratio a worker's bake was handed; empty outside a `WorkerRatio`.
thread_local std::optional<std::optional<double>> handedRatio;

// The first top-level window, the one `QGuiApplication::topLevelWindows` lists first, found without
// building that list: `allWindows` hands out the application's own list, shared and not copied. That
// list holds the newest window first, so the oldest top-level one is its last.
QWindow* firstTopLevelWindow() {
    const QWindowList all = QGuiApplication::allWindows();
    QWindow* found = nullptr;
    for (QWindow* window : all) {
        if (window->isTopLevel() && window->type() != Qt::Desktop) {
            found = window;
        }
    }
    return found;
}

// The pixel ratio of the first top-level window. Painters ask for it several times per item and
// frame, so the window is held and looked up again only once it goes; without any window the scan
// above costs no allocation either. The ratio itself is read from the window each time, so a move to
// another screen is seen at once. UI thread only.
std::optional<double> firstWindowRatio() {
    static QPointer<QWindow> first;
    if (first.isNull()) {
        first = firstTopLevelWindow();
        if (first.isNull()) {
            return std::nullopt;
        }
    }
    return first->devicePixelRatio();
}

}  // namespace

double PictureImages::ratioOf(const canvas::Canvas& canvas) {
    const QTransform m = canvas.getTransform();
    const double scale = std::sqrt(m.m11() * m.m11() + m.m12() * m.m12());
    double ratio = canvas.deviceScale();
    if (ratio == 1.0) {
        ratio = windowRatio().value_or(1.0);
    }
    return scale * ratio;
}

std::optional<double> PictureImages::windowRatio() {
    if (handedRatio) {
        return *handedRatio;
    }
    if (qGuiApp == nullptr || QThread::currentThread() != qGuiApp->thread()) {
        return std::nullopt;
    }
    return firstWindowRatio();
}

PictureImages::WorkerRatio::WorkerRatio(std::optional<double> ratio) : previous_(handedRatio) {
    handedRatio = ratio;
}

PictureImages::WorkerRatio::~WorkerRatio() {
    handedRatio = previous_;
}

int PictureImages::keyOf(double ratio) {
    return int(std::lround(ratio * 1000));
}

PictureImages::PictureImages(canvas::Picture picture, double half)
    : picture_(std::move(picture)), half_(half) {}

void PictureImages::draw(canvas::Canvas& canvas) {
    const double ratio = ratioOf(canvas);
    const double exact = std::ceil(2 * half_ * ratio);
    // NaN fails both comparisons and draws the vector too.
    if (!(exact >= 1 && exact <= kMaxSide)) {
        canvas.drawPicture(picture_);
        return;
    }
    const int side = int(exact);
    const int key = keyOf(ratio);
    auto it = std::find_if(images_.begin(), images_.end(), [&](const auto& e) { return e.first == key; });
    if (it == images_.end()) {
        if (int(images_.size()) >= kMaxImages) {
            images_.erase(images_.begin());
        }
        canvas::PictureRecorder recorder;
        canvas::Canvas& c = recorder.beginRecording();
        c.scale(ratio, ratio);
        c.translate(half_, half_);
        c.drawPicture(picture_);
        images_.emplace_back(key, recorder.endRecording().toImage(side, side));
        it = images_.end() - 1;
    }
    canvas.drawImageRect(it->second, QRectF(0, 0, side, side),
                         QRectF(-half_, -half_, side / ratio, side / ratio), imagePaint());
}

std::vector<int> PictureImages::keys() const {
    std::vector<int> out;
    for (const auto& [key, image] : images_) {
        out.push_back(key);
    }
    return out;
}

QImage PictureImages::imageAt(int key) const {
    for (const auto& [k, image] : images_) {
        if (k == key) {
            return image;
        }
    }
    return {};
}

}  // namespace zt::cosmetics
