#include "core/cosmetics/card_ahead.h"

#include <QHashFunctions>
#include <QPaintDevice>
#include <QTransform>
#include <cmath>
#include <utility>

#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"

namespace zt::cosmetics {

namespace {

double ratioOf(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device != nullptr ? device->devicePixelRatio() : 1.0;
}

// A clear image of `size` logical pixels at `ratio`, made in `reuse` when that fits and no one else
// holds it.
QImage clearImage(QSizeF size, double ratio, QImage reuse) {
    const QSize pixels(int(std::ceil(size.width() * ratio - 1e-9)),
                       int(std::ceil(size.height() * ratio - 1e-9)));
    if (reuse.size() != pixels || reuse.devicePixelRatio() != ratio || !reuse.isDetached()) {
        reuse = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        reuse.setDevicePixelRatio(ratio);
    }
    reuse.fill(0);
    return reuse;
}

// Whether a frame drawn ahead at `ratio`, laid over the painter, gives the pixels of painting it
// straight: where an image composes at all (`ahead::composesAtRatio`), and the layer lies on whole
// device pixels, as its frames are drawn from there.
bool composesOnto(const QPainter& painter, double ratio) {
    if (!ahead::composesAtRatio(painter, ratio)) {
        return false;
    }
    const QTransform device = painter.deviceTransform();
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6 && std::abs(v) < 1e7; };
    return whole(device.dx()) && whole(device.dy());
}

// Paints `look` at `t` straight onto the painter, where a frame drawn ahead would not compose: the
// one out is dropped first, since it may be drawn with the instance painted here.
template <typename Look>
void paintStraight(FrameAhead<QImage>& ahead, QPainter& painter, Look& look, QSizeF size, double t) {
    ahead.settle();
    canvas::RasterCanvas canvas(painter);
    look.paintAt(canvas, size, t);
    canvas.end();
}

bool stepsOn(double t, std::optional<double> next) {
    return next && std::isfinite(*next) && std::abs(*next - t) > ahead::kSameTime && ahead::enabled();
}

// Lays the frame last laid again when it is the one for `t` and `inputs` (what lies under or over the
// layer repainted between two steps: the frame out for the next step stays out), else lays the frame
// made ahead of `t` over the painter and keeps it as the one laid (the one before becomes `spare`,
// for the next render to draw into), or draws `look` at `t` straight onto the painter; answers whether
// the frame was taken from the ones made ahead. A frame made for a step the clock skipped (it landed
// a step or two further on, the UI thread being late) is laid for `t`: drawing `t` here instead would
// make the UI thread later still, for a frame as late as the one made. So, while the frame out is of
// a later time than `t` (the clock stepped less than it was drawn for), is the frame laid last when it
// is at most that late; with none laid, `look` is drawn here and the frame out is kept for its step.
template <typename Look>
bool takeOrPaint(FrameAhead<QImage>& ahead, LaidFrame& laid, QImage& spare, QPainter& painter, Look& look,
                 QSizeF size, double t, quint64 inputs) {
    const std::optional<double> out = ahead.pending();
    const bool laterComing = out && *out > t + ahead::kSameTime;
    const double behind = t - laid.t;
    if (!laid.image.isNull() && laid.inputs == inputs &&
        (std::abs(behind) <= ahead::kSameTime ||
         (laterComing && behind > 0 && behind <= ahead::kLateWithin))) {
        canvas::drawImageOnPixels(painter, QPointF(0, 0), laid.image);
        return false;
    }
    if (!laid.image.isNull()) {
        spare = std::move(laid.image);
        laid.image = QImage();
    }
    const auto paintHere = [&] {
        canvas::RasterCanvas canvas(painter);
        look.paintAt(canvas, size, t);
        canvas.end();
    };
    if (laterComing) {
        // The frame out is of a step the clock has not reached (it stepped less than guessed): it is
        // kept for that step, not dropped, and no worker draws with the instance meanwhile.
        ahead.paused(paintHere);
        return false;
    }
    if (std::optional<QImage> frame = ahead.take(t, inputs, ahead::kLateWithin)) {
        canvas::drawImageOnPixels(painter, QPointF(0, 0), *frame);
        laid = {std::move(*frame), t, inputs};
        return true;
    }
    paintHere();
    return false;
}

// The render of `look` into a clear image of `size` at `ratio` (in `spare` when it fits), under the UI
// thread's window ratio.
template <typename Look>
FrameAhead<QImage>::Render renderOf(Look look, QSizeF size, double ratio, QImage spare) {
    return [look = std::move(look), size, ratio, window = PictureImages::windowRatio(),
            spare = std::move(spare)](double at) mutable {
        const PictureImages::WorkerRatio asOnTheUiThread(window);
        QImage image = clearImage(size, ratio, std::move(spare));
        QPainter p(&image);
        canvas::RasterCanvas canvas(p);
        look.paintAt(canvas, size, at);
        canvas.end();
        p.end();
        return image;
    };
}

}  // namespace

// ---- SceneFrames ----

quint64 SceneFrames::inputsOf(const ScenePainter& look, QSizeF size, double ratio) const {
    return qHashMulti(version_, quintptr(look.scene), look.edgeFade, look.cornerRadius,
                      look.surface ? quint64(look.surface->argb) : quint64(1) << 32, look.pixelRatio,
                      size.width(), size.height(), ratio, PictureImages::windowRatio().value_or(0),
                      ShaderImages::instance().readyCount());
}

void SceneFrames::paint(QPainter& painter, ScenePainter& look, QSizeF size, double t,
                        std::optional<double> next) {
    const double ratio = ratioOf(painter);
    if (!composesOnto(painter, ratio)) {
        paintStraight(ahead_, painter, look, size, t);
        return;
    }
    const quint64 inputs = inputsOf(look, size, ratio);
    if (takeOrPaint(ahead_, laid_, spare_, painter, look, size, t, inputs)) {
        ++taken_;
    }
    if (look.scene == nullptr || !look.scene->drawsAhead() || !stepsOn(t, next)) {
        return;
    }
    ahead_.start(*next, inputs, renderOf(look, size, ratio, std::move(spare_)));
}

void SceneFrames::prime(const ScenePainter& look, QSizeF size, double ratio, double t) {
    if (look.scene == nullptr || !look.scene->drawsAhead() || !ahead::enabled() || ahead_.busy()) {
        return;
    }
    ahead_.start(t, inputsOf(look, size, ratio), renderOf(look, size, ratio, std::move(spare_)));
}

void SceneFrames::settle() {
    ahead_.settle();
    ++version_;
}

// ---- CardFrontFrames ----

quint64 CardFrontFrames::inputsOf(const CardFramePainter& look, const CardArt* ahead, QSizeF size,
                                  double ratio) const {
    return qHashMulti(version_, quintptr(ahead), quintptr(look.art.get()), quint64(look.surface.rgba()),
                      look.radius, quintptr(look.keepClear.get()), size.width(), size.height(), ratio,
                      PictureImages::windowRatio().value_or(0), ShaderImages::instance().readyCount());
}

bool CardFrontFrames::paint(QPainter& painter, CardFramePainter& look, QSizeF size, double t,
                            const std::shared_ptr<CardArt>& ahead, std::optional<double> next) {
    const double ratio = ratioOf(painter);
    if (!composesOnto(painter, ratio)) {
        paintStraight(ahead_, painter, look, size, t);
        return true;
    }
    const quint64 inputs = inputsOf(look, ahead.get(), size, ratio);
    if (takeOrPaint(ahead_, laid_, spare_, painter, look, size, t, inputs)) {
        ++taken_;
    }
    if (!ahead || !look.art || !look.front || !ahead->drawsAhead() || !stepsOn(t, next)) {
        return true;
    }
    // A frame laid again leaves the next one out, drawn with the instance: that is not asked now.
    if (ahead_.busy()) {
        return true;
    }
    // Nothing is out now, so the instance may be asked; one that would lay itself out again would do
    // it on the pool for as long as a bake takes, while the UI thread waits for the frame.
    if (look.shape() && ahead->needsLayout(*look.shape())) {
        return false;
    }
    CardFramePainter drawn = look;
    drawn.art = ahead;
    drawn.clock = nullptr;
    ahead_.start(*next, inputs, renderOf(std::move(drawn), size, ratio, std::move(spare_)));
    return true;
}

bool CardFrontFrames::prime(const CardFramePainter& look, QSizeF size, double ratio, double t,
                            const std::shared_ptr<CardArt>& ahead) {
    if (!ahead || !look.art || !look.front || !ahead->drawsAhead() || !ahead::enabled() || ahead_.busy()) {
        return false;
    }
    CardFramePainter drawn = look;
    drawn.art = ahead;
    drawn.clock = nullptr;
    ahead_.start(t, inputsOf(look, ahead.get(), size, ratio),
                 renderOf(std::move(drawn), size, ratio, std::move(spare_)));
    return ahead_.busy();
}

void CardFrontFrames::wait() {
    ahead_.wait();
}

void CardFrontFrames::settle() {
    ahead_.settle();
    ++version_;
}

// ---- ProfileCardPainter ----

ProfileCardPainter::ProfileCardPainter() {
    front_.front = true;
}

ProfileCardPainter::~ProfileCardPainter() {
    sceneFrames_.settle();
    frontFrames_.settle();
}

void ProfileCardPainter::setScene(MakeScene make) {
    sceneFrames_.settle();
    makeScene_ = std::move(make);
    scene_ = makeScene_ ? std::shared_ptr<SceneArt>(makeScene_()) : nullptr;
    bakes_.forget();
}

void ProfileCardPainter::setFrame(std::shared_ptr<CardArt> frame, std::shared_ptr<CardArt> ahead) {
    frontFrames_.settle();
    frame_ = std::move(frame);
    ahead_ = frame_ ? std::move(ahead) : nullptr;
}

bool ProfileCardPainter::sceneBaked(double ratio, const Look& look, std::optional<double> t) {
    scenePainter_.scene = scene_.get();
    scenePainter_.animating = t.has_value();
    scenePainter_.cornerRadius = look.radius;
    scenePainter_.surface = canvas::Color::fromQColor(look.surface);
    scenePainter_.pixelRatio = ratio;
    const SceneBakeInputs inputs = SceneBakeInputs::of(scenePainter_, look.card.size(), ratio);
    if (bakes_.ready(*scene_, inputs)) {
        return true;
    }
    bakes_.send(std::shared_ptr<SceneArt>(makeScene_()), inputs, t.value_or(scene_->stillTime()),
                [self = std::weak_ptr<ProfileCardPainter*>(self_)](std::shared_ptr<SceneArt> baked) {
                    if (const std::shared_ptr<ProfileCardPainter*> card = self.lock()) {
                        (*card)->bakes_.arrived();
                        (*card)->sceneFrames_.settle();
                        (*card)->scene_ = std::move(baked);
                    }
                });
    // An executor that delivers at once has the baked scene here already.
    return bakes_.ready(*scene_, inputs);
}

void ProfileCardPainter::paint(QPainter& painter, const Look& look, std::optional<double> t,
                               std::optional<double> next, const Content& content) {
    const double overhang = 10;
    const QSizeF pass = look.card.size() + QSizeF(2 * overhang, 2 * overhang);
    // The box, as the frame decoration paints it under everything.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.surface);
    painter.drawRoundedRect(look.card, look.radius, look.radius);
    painter.restore();
    auto configure = [&](CardFramePainter& p) {
        p.art = frame_;
        p.animating = t.has_value();
        p.surface = look.surface;
        p.radius = look.radius;
        p.keepClear = look.keepClear;
    };
    if (frame_) {
        configure(back_);
        painter.save();
        painter.translate(look.card.topLeft() - QPointF(overhang, overhang));
        canvas::RasterCanvas canvas(painter);
        back_.paintAt(canvas, pass, frame_->stillTime());
        canvas.end();
        painter.restore();
    }
    if (content) {
        painter.save();
        painter.translate(look.card.topLeft());
        content(painter);
        painter.restore();
    }
    if (scene_ && sceneBaked(ratioOf(painter), look, t)) {
        scenePainter_.scene = scene_.get();
        painter.save();
        painter.translate(look.card.topLeft());
        sceneFrames_.paint(painter, scenePainter_, look.card.size(), t.value_or(scene_->stillTime()),
                           t ? next : std::nullopt);
        painter.restore();
    }
    if (frame_) {
        configure(front_);
        painter.save();
        painter.translate(look.card.topLeft() - QPointF(overhang, overhang));
        if (!frontFrames_.paint(painter, front_, pass, t.value_or(frame_->stillTime()), ahead_,
                                t ? next : std::nullopt)) {
            ahead_.reset();  // it would lay itself out again: frames from here on are the UI thread's
        }
        painter.restore();
    }
}

}  // namespace zt::cosmetics
