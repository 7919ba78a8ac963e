#include "core/cosmetics/bubble_decoration.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/shader_images.h"
#include "core/performance/frame_timings.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

namespace {

// Device pixels per logical unit where the painter draws.
double scaleOf(const QPainter& painter) {
    const QTransform m = painter.worldTransform();
    const double local = std::hypot(m.m11(), m.m12());
    const double device = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double scale = local * device;
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

QImage blankImage(QSize pixels, double scale) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(0);
    return image;
}

// The still laid over what `c` holds (translated to the bubble's origin), as a frame draws it over the
// moving back pass.
void drawStillOver(canvas::RasterCanvas& c, const QImage& still, double scale) {
    const QPointF origin(kBubbleOverhang.left(), kBubbleOverhang.top());
    c.drawImageRect(still, QRectF(QPointF(0, 0), QSizeF(still.size())),
                    QRectF(-origin, QSizeF(still.width() / scale, still.height() / scale)), canvas::Paint());
}

// What lies under the decoration, laid beneath what the still back pass drew into a still's image of
// the overhang-grown bubble. That pass draws as onto a clear image (some of its pieces clear or mask
// what is under them), so it is drawn first, and this is drawn in a clear image of its own and laid
// under it.
// What lies under the decoration in a clear image of the still's size.
QImage underImage(QSize pixels, double scale, const std::function<void(QPainter&)>& under) {
    QImage below = blankImage(pixels, scale);
    QPainter p(&below);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kBubbleOverhang.left(), kBubbleOverhang.top());
    under(p);
    p.end();
    return below;
}

void layUnder(QImage& image, const std::function<void(QPainter&)>& under) {
    const QImage below = underImage(image.size(), image.devicePixelRatio(), under);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    canvas::drawImageInBands(p, QPoint(0, 0), below);
}

// Whether a paint through `painter` can show anything of `area` (painter coordinates; empty: anywhere).
bool reaches(const QPainter& painter, const QRectF& area) {
    return area.isEmpty() || !painter.hasClipping() || painter.clipBoundingRect().intersects(area);
}

// Runs `draw` and tells whether it went without a sprite or picture still being made, which makes
// what it drew stale once that arrives. A render enclosing it learns that too. Under a worker's render
// it draws as that render has it and counts as lacking.
template <typename Draw>
bool drawsWhole(Draw&& draw) {
    if (ahead::onWorker()) {
        draw();
        return false;
    }
    bool whole = true;
    {
        const ahead::RenderScope scope(ahead::RenderScope::Kind::here);
        draw();
        whole = scope.complete();
    }
    if (!whole) {
        ahead::markIncomplete();
    }
    return whole;
}

bool plain(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied;
}

// The rectangle (in the image's pixels) holding every pixel of `image` that is not clear; empty when
// none is (the whole image for another format than premultiplied ARGB32).
QRect inkedBounds(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    if (!plain(image)) {
        return image.rect();
    }
    return ringpx::usedBounds(image);
}

// The rectangle holding every pixel where `a` and `b` differ; empty when none does (the whole of `a`
// for images of other sizes or formats).
QRect changedBounds(const QImage& a, const QImage& b) {
    if (a.isNull()) {
        return {};
    }
    if (!plain(a) || !plain(b) || a.size() != b.size()) {
        return a.rect();
    }
    return ringpx::changedBounds(a, b);
}

}  // namespace

// ---- BubblePainter ----

void BubblePainter::paint(canvas::Canvas& canvas, QSizeF size, double seconds, bool ownLayer, QImage* onto) {
    if (!art || !(size.width() > 0 && size.height() > 0)) {
        return;
    }
    if (!shape_ || shape_->size() != size) {
        shape_.emplace(size, color, radius);
    }
    const double t = animating ? seconds : art->stillTime();
    canvas.save();
    if (mirrored) {
        canvas.translate(size.width(), 0);
        canvas.scale(-1, 1);
    }
    if (front) {
        const bool layer = ownLayer && art->layered();
        if (layer) {
            canvas.saveLayer(QRectF(QPointF(0, 0), size).marginsAdded(kBubbleOverhang), canvas::Paint());
        }
        if (still) {
            art->paintFrontStill(canvas, *shape_);
        } else if (onto && !layer) {
            art->paintFrontOnto(canvas, *shape_, t, *onto);
        } else {
            art->paintFront(canvas, *shape_, t);
        }
        if (layer) {
            canvas.restore();
        }
    } else {
        still ? art->paintBackStill(canvas, *shape_) : art->paintBack(canvas, *shape_, t);
    }
    canvas.restore();
}

bool BubblePainter::shouldRepaint(const BubblePainter& old) const {
    return !(old.art == art && old.clock == clock && old.front == front && old.still == still &&
             old.animating == animating && old.color == color && old.radius == radius &&
             old.mirrored == mirrored);
}

// ---- BubbleBakes ----

void BubbleBakes::setExecutor(Executor executor) {
    BakeQueue<BubbleStillBake>::setExecutor(std::move(executor));
}

void BubbleBakes::bake(std::shared_ptr<BubbleArt> art, BubbleLook look, double scale,
                       std::optional<double> windowRatio, std::optional<double> seconds, Deliver deliver,
                       std::function<bool()> wanted, std::function<void(QPainter&)> under,
                       std::function<void(QPainter&)> content) {
    BakeQueue<BubbleStillBake>::submit(
        [art = std::move(art), look, scale, windowRatio, seconds, under = std::move(under),
         content = std::move(content)]() mutable {
            return bakeNow(std::move(art), look, scale, windowRatio, seconds, under, content);
        },
        std::move(deliver), std::move(wanted));
}

std::shared_ptr<BubbleStillBake> BubbleBakes::bakeNow(std::shared_ptr<BubbleArt> art, const BubbleLook& look,
                                                      double scale, std::optional<double> windowRatio,
                                                      std::optional<double> seconds,
                                                      const std::function<void(QPainter&)>& under,
                                                      const std::function<void(QPainter&)>& content) {
    if (!art || !(look.size.width() > 0 && look.size.height() > 0) || !(scale > 0) || !std::isfinite(scale)) {
        return nullptr;
    }
    const PictureImages::WorkerRatio handed(windowRatio);
    // Sprites are read where they are stored, and one that is missing is rasterised here and kept with
    // the bake, so the still is whole.
    ahead::RenderScope scope(ahead::RenderScope::Kind::bake);
    auto baked = std::make_shared<BubbleStillBake>();
    const QSizeF full = QRectF(QPointF(0, 0), look.size).marginsAdded(kBubbleOverhang).size();
    const QSize pixels(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale)));
    const QPointF origin(kBubbleOverhang.left(), kBubbleOverhang.top());
    const auto pass = [&](QImage& image, bool front, bool still, bool ownLayer = true,
                          QImage* onto = nullptr) {
        BubblePainter painter;
        painter.art = art;
        painter.animating = seconds.has_value() && !still;
        painter.front = front;
        painter.still = still;
        painter.color = look.color;
        painter.radius = look.radius;
        painter.mirrored = look.mirrored;
        canvas::RasterCanvas c(image);
        c.translate(origin.x(), origin.y());
        painter.paint(c, look.size, seconds.value_or(0), ownLayer, onto);
    };
    baked->back = blankImage(pixels, scale);
    pass(baked->back, false, true);
    // The still front pass in an image of its own, laid over the content as a layer is (a layered
    // art draws it in one anyway).
    baked->front = blankImage(pixels, scale);
    pass(baked->front, true, true);
    // The moving passes build what they keep for the size too, each in a clear image of its own as a
    // frame draws them (a layered art's front pass in the image that is its layer): the first frame
    // shown with the still is laid from them when the clock is still close to their time.
    baked->behind = blankImage(pixels, scale);
    pass(baked->behind, false, false);
    baked->frame = blankImage(pixels, scale);
    pass(baked->frame, true, false, !art->layered(), &baked->frame);
    // Whether the moving back pass drew anything tells where what lies under the decoration goes:
    // into the still, or into an image of its own laid under the moving passes.
    if (under && art->inheritsEmptyBack()) {
        layUnder(baked->back, under);
        baked->holdsUnder = true;
    } else if (under) {
        baked->under = underImage(pixels, scale, under);
    }
    if (content) {
        // The whole still, as the UI thread would finish it from the two passes: the content over the
        // back pass, and the front pass laid over both as the canvas lays a layer.
        {
            QPainter p(&baked->back);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.translate(origin);
            content(p);
        }
        {
            QPainter p(&baked->back);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            canvas::drawImageInBands(p, QPoint(0, 0), baked->front);
        }
        baked->front = QImage();
        baked->holdsContent = true;
    }
    if (seconds) {
        baked->movingAt = *seconds;
        baked->behindInked = inkedBounds(baked->behind);
        baked->frameInked = inkedBounds(baked->frame);
    }
    baked->art = std::move(art);
    baked->complete = scope.complete();
    baked->sprites = std::move(scope.sprites);
    return baked;
}

// ---- BubbleLayers ----

// A first still's bake: what it was sent for, and what came back.
struct BubbleLayers::StillSlot {
    BubbleLook look;
    double scale = 0;
    std::optional<double> windowRatio;
    // The content key of the content the bake draws into the still, if it draws it.
    std::optional<quint64> content;
    bool done = false;
    bool asking = false;
    std::shared_ptr<BubbleStillBake> baked;
    std::function<void()> arrived;
};

void BubbleLayers::setId(const std::optional<QString>& id) {
    if (resolved_ && id == id_) {
        return;
    }
    id_ = id;
    art_ = bubbleArtFor(id);
    resolved_ = true;
    fromRegistry_ = true;
    stillBaked_ = false;
    bake_.reset();
    painted_ = false;
    invalidate();
}

void BubbleLayers::setArt(std::shared_ptr<BubbleArt> art) {
    art_ = std::move(art);
    resolved_ = true;
    fromRegistry_ = false;
    bake_.reset();
    painted_ = false;
    invalidate();
}

void BubbleLayers::invalidate() {
    still_ = QImage();
    frameSeconds_.reset();
    frameMoving_.reset();
    shownMoving_.reset();
}

QRectF BubbleLayers::inBubble(const QRect& pixels) const {
    if (pixels.isEmpty() || !(scale_ > 0)) {
        return {};
    }
    return QRectF(pixels.x() / scale_ - kBubbleOverhang.left(), pixels.y() / scale_ - kBubbleOverhang.top(),
                  pixels.width() / scale_, pixels.height() / scale_);
}

QRect BubbleLayers::movingPixels(const QImage& behind, const QImage& frame, bool overStill,
                                 const QImage& still, bool layered) {
    // As `paint` lays them: the back pass's image under the still where the frame does not hold the
    // still itself, and the frame, a clear image of the moving front pass or the still with the
    // moving passes drawn into it.
    const bool frameHoldsStill = !layered && !overStill && !frame.isNull();
    QRect moving;
    if (!frameHoldsStill && !behind.isNull()) {
        moving |= inkedBounds(behind);
    }
    if (!frame.isNull()) {
        moving |= frameHoldsStill ? changedBounds(frame, still) : inkedBounds(frame);
    }
    return moving;
}

std::optional<QRectF> BubbleLayers::stepRect(double seconds) {
    // Whatever it answers, the host repaints it (the whole bubble for none), and the paint lays the
    // frame for `seconds` there: from then on the screen shows that frame's moving pixels alone, over
    // the still.
    const std::optional<QRectF> shown = std::exchange(shownMoving_, QRectF());
    if (!art_ || still_.isNull() || !frameSeconds_ || !shown || bake_ ||
        PictureImages::windowRatio() != windowRatio_) {
        return std::nullopt;
    }
    // A sprite that arrived since has the paint draw again what was drawn without it.
    if (ShaderImages::instance().readyCount() != readyGeneration_ && !(stillWhole_ && frameWhole_)) {
        return std::nullopt;
    }
    if (std::abs(*frameSeconds_ - seconds) <= ahead::kSameTime) {
        if (frame_.isNull() && behind_.isNull()) {
            return shown;
        }
        if (!frameMoving_) {
            return std::nullopt;
        }
        shownMoving_ = inBubble(*frameMoving_);
        return shown->united(*shownMoving_);
    }
    // The frame the paint will lay: the one drawn ahead for this time (or a step or two before it), as
    // `paint` takes it, waited for here rather than there.
    const Frame* next = nullptr;
    const std::optional<double> pending = art_->drawsAhead() ? ahead_.pending() : std::nullopt;
    if (pending && *pending <= seconds + ahead::kSameTime &&
        *pending >= seconds - ahead::kLateWithin - ahead::kSameTime) {
        ahead_.wait();
        next = ahead_.peek(*pending, inputs_);
    }
    if (next == nullptr || !next->moving) {
        return std::nullopt;
    }
    shownMoving_ = inBubble(*next->moving);
    return shown->united(*shownMoving_);
}

void BubbleLayers::bakeFirstStills(std::function<void()> arrived) {
    arrived_ = std::move(arrived);
}

bool BubbleLayers::waitingForBake() const {
    return bake_ != nullptr && !bake_->done;
}

bool BubbleLayers::awaitStill(const BubbleLook& look, double scale, std::optional<double> windowRatio,
                              std::optional<double> seconds, quint64 contentKey,
                              std::shared_ptr<BubbleStillBake>& baked, const BubbleUnder& under,
                              const ContentForBake& forBake) {
    if (!arrived_ || !fromRegistry_ || stillBaked_ || !still_.isNull() || !art_->drawsAhead()) {
        return false;
    }
    if (!bake_) {
        std::shared_ptr<BubbleArt> fresh = bubbleArtFor(id_);
        if (!fresh || !fresh->drawsAhead()) {
            stillBaked_ = true;
            return false;
        }
        auto slot = std::make_shared<StillSlot>();
        slot->look = look;
        slot->scale = scale;
        slot->windowRatio = windowRatio;
        slot->arrived = arrived_;
        slot->asking = true;
        Content drawnThere = forBake ? forBake() : nullptr;
        if (drawnThere) {
            slot->content = contentKey;
        }
        bake_ = slot;
        const std::weak_ptr<StillSlot> kept = slot;
        BubbleBakes::bake(
            std::move(fresh), look, scale, windowRatio, seconds,
            [kept](std::shared_ptr<BubbleStillBake> made) {
                const std::shared_ptr<StillSlot> slot = kept.lock();
                if (!slot) {
                    return;  // the row went: nothing shows it
                }
                slot->done = true;
                if (made) {
                    ShaderImages::instance().keep(made->sprites);
                }
                slot->baked = std::move(made);
                if (!slot->asking && slot->arrived) {
                    slot->arrived();
                }
            },
            // Read on the worker: whether the bubble still waits, without taking a share of it.
            [kept] { return !kept.expired(); }, under.drawn, std::move(drawnThere));
        slot->asking = false;
        // An executor that delivers at once has brought it back already.
    }
    if (!bake_->done) {
        return true;
    }
    // Back: its art is this bubble's from now on, whatever it is painted at; its images only for the
    // look, scale and window ratio they were made for.
    const std::shared_ptr<StillSlot> slot = std::exchange(bake_, nullptr);
    stillBaked_ = true;
    if (slot->baked && slot->baked->art) {
        art_ = slot->baked->art;
        // A still holding content drawn before the content changed is not this bubble's.
        if (slot->look == look && slot->scale == scale && slot->windowRatio == windowRatio &&
            slot->baked->complete && (!slot->baked->holdsContent || slot->content == contentKey)) {
            baked = slot->baked;
        }
    }
    return false;
}

void BubbleLayers::paint(QPainter& painter, QPointF at, const BubbleLook& look, std::optional<double> seconds,
                         quint64 contentKey, const Content& content, const CosmeticClock* clock,
                         std::optional<double> next, std::optional<double> bakeAt, const BubbleUnder& under,
                         const ContentForBake& forBake, bool rectangleClip) {
    PaintTimer timer;
    if (!resolved_) {
        setId(id_);
    }
    // Without an art (or before its first still), the content alone. While the bake is out, what lies
    // under the decoration is drawn directly: it is seen this once, as the still or the bake's image of
    // it takes its place once the bake is back.
    const auto contentAlone = [&](bool waiting) {
        ahead_.settle();
        painter.save();
        painter.translate(at);
        if (under && reaches(painter, under.reach)) {
            (waiting ? under.drawn : under.shown)(painter);
        }
        if (content) {
            content(painter);
        }
        painter.restore();
    };
    if (!art_ || !(look.size.width() > 0 && look.size.height() > 0)) {
        contentAlone(false);
        return;
    }
    const double scale = scaleOf(painter);
    // Painters size their images by the window's ratio where the surface has none of its own; a
    // worker is handed the one this thread sees.
    const std::optional<double> windowRatio = PictureImages::windowRatio();
    std::shared_ptr<BubbleStillBake> baked;
    if (awaitStill(look, scale, windowRatio, seconds ? seconds : bakeAt, contentKey, baked, under, forBake)) {
        // The first still is on its way: the content alone meanwhile, as without an art.
        contentAlone(true);
        return;
    }
    const bool animating = seconds.has_value();
    auto adopt = [&](BubblePainter& slot, bool front, bool still) {
        BubblePainter fresh;
        fresh.art = art_;
        fresh.clock = clock;
        fresh.animating = animating && !still;
        fresh.front = front;
        fresh.still = still;
        fresh.color = look.color;
        fresh.radius = look.radius;
        fresh.mirrored = look.mirrored;
        if (painted_ && !fresh.shouldRepaint(slot)) {
            return false;
        }
        slot = std::move(fresh);
        return true;
    };
    const bool stillBackChanged = adopt(stillBack_, false, true);
    const bool stillFrontChanged = adopt(stillFront_, true, true);
    const bool backChanged = adopt(back_, false, false);
    const bool frontChanged = adopt(front_, true, false);
    painted_ = true;

    const quint64 ready = ShaderImages::instance().readyCount();
    // A sprite that arrived changes only what was drawn without one: a still baked or drawn here with
    // every sprite it needs, and a frame drawn ahead, laid from its bake or drawn here whole, are
    // still right, and so is the frame drawn ahead for the next step.
    const bool readyChanged = ready != readyGeneration_;
    const bool lacking = readyChanged && !(stillWhole_ && frameWhole_);
    const bool stillStale = stillBackChanged || stillFrontChanged || still_.isNull() || scale != scale_ ||
                            contentKey != contentKey_ || (readyChanged && !stillWhole_) ||
                            stillSize_ != look.size;
    if (stillStale || backChanged || frontChanged || windowRatio != windowRatio_ || lacking) {
        // What a frame out on a worker was drawn from is changing: it is dropped, and the art is
        // this thread's again.
        ahead_.settle();
        ++inputs_;
        windowRatio_ = windowRatio;
        // Nor is a back pass kept from before the change the one to show.
        backSeconds_.reset();
        spare_.backSeconds.reset();
    }
    if (stillStale) {
        scale_ = scale;
        contentKey_ = contentKey;
        readyGeneration_ = ready;
        stillWhole_ = drawsWhole([&] { renderStill(look, scale, content, baked.get(), under); });
        frameSeconds_.reset();
    } else if (readyChanged) {
        readyGeneration_ = ready;
        if (lacking) {
            frameSeconds_.reset();
        }
    }
    const double t = animating ? *seconds : art_->stillTime();
    if (backChanged || frontChanged || !frameSeconds_ || *frameSeconds_ != t) {
        // A frame made for a step the clock skipped (the UI thread was late) shows for this one, as a
        // decoration's do: drawing this step here would make the UI thread later still.
        if (std::optional<Frame> made =
                animating ? ahead_.take(t, inputs_, ahead::kLateWithin) : std::nullopt) {
            adoptFrame(std::move(*made));
            ++takenAhead_;
        } else if (std::optional<Frame> first = animating ? composeFirst(t, scale) : std::nullopt) {
            // The still's bake drew the moving passes for a time the clock passed only just (a step
            // or two, as a frame drawn ahead for a skipped step is shown).
            ahead_.settle();
            adoptFrame(std::move(*first));
            ++fromBake_;
        } else {
            ahead_.settle();
            if (firstMoving_ && frame_.isNull() && behind_.isNull()) {
                // Drawn here, into the images the bake drew its moving passes in: pages already
                // touched, not fresh ones this thread would fault in.
                frame_ = std::move(firstMoving_->frame);
                behind_ = std::move(firstMoving_->behind);
            }
            renderFrame(look, scale, t);
        }
        if (!frameMoving_ && animating && next && ahead::enabled() && art_->drawsAhead()) {
            // Drawn here (or laid from the still's bake): read here, so the next step, whose frame is
            // drawn ahead, repaints only where the two move. A paint that is given no next step has
            // none drawn ahead, and every step repaints the whole bubble: nothing reads it.
            frameMoving_ = movingPixels(behind_, frame_, frameOverStill_, still_, art_->layered());
        }
        firstMoving_.reset();
        frameSeconds_ = t;
    }
    const QRectF target(at - QPointF(kBubbleOverhang.left(), kBubbleOverhang.top()),
                        QSizeF(still_.width() / scale, still_.height() / scale));
    // A row stands at a fraction of a device pixel as often as not. Under a clip of rectangles an
    // image whose rim is clear (the overhang seldom is inked to its edge) lands there as it would one
    // to one at the nearest pixel, and is laid so rather than sampled through a transformed fill.
    const QTransform device = painter.deviceTransform();
    const auto lay = [&](const QImage& image, const std::optional<QRect>& inked = std::nullopt) {
        if (rectangleClip && canvas::nearestPlacement(device, target, image.size()) && rimClear(image)) {
            canvas::drawRimmedImageOnPixels(painter, target, image, inked.value_or(image.rect()));
        } else {
            canvas::drawImageOnPixels(painter, target, image);
        }
    };
    if (under && !underInStill_) {
        if (!under_.isNull() && (underLook_ != look || under_.devicePixelRatio() != scale)) {
            under_ = QImage();  // made for another look
        }
        if (!under_.isNull()) {
            lay(under_);
        } else if (reaches(painter, under.reach.translated(at))) {
            painter.save();
            painter.translate(at);
            under.shown(painter);
            painter.restore();
        }
    }
    // Where the frame's images are laid beside the still rather than holding it, they hold nothing
    // outside where the frame moves (when that is known): the rest of them is not laid.
    const bool besideStill = art_->layered() || frame_.isNull() || frameOverStill_;
    const std::optional<QRect> moving = besideStill ? frameMoving_ : std::nullopt;
    if (besideStill) {
        // Source-over composes the same either way: the back pass, the still, the front pass's layer
        // (when there is one).
        if (!behind_.isNull()) {
            lay(behind_, moving);
        }
        lay(still_);
    }
    if (!frame_.isNull()) {
        lay(frame_, moving);
    }
    noteShown(stillStale);
    if (animating && next && *next != t && !ahead_.busy() && art_->drawsAhead()) {
        Frame spare = std::move(spare_);
        spare.back = back_;
        spare.front = front_;
        ahead_.start(*next, inputs_,
                     [still = still_, spare = std::move(spare), look, scale, windowRatio](double at) mutable {
                         const PictureImages::WorkerRatio handed(windowRatio);
                         Frame made = drawFrame(still, std::move(spare), look, scale, at);
                         // Read here rather than when the frame is laid on the UI thread.
                         made.frameRim = canvas::clearRim(made.frame, 1) == 1;
                         made.behindRim = canvas::clearRim(made.behind, 1) == 1;
                         // So that a step repaints only where this frame moves.
                         made.moving = movingPixels(made.behind, made.frame, made.overStill, still,
                                                    made.front.art->layered());
                         return made;
                     });
    }
}

void BubbleLayers::noteShown(bool stillRedrawn) {
    // Outside what this paint reached, the screen may still show the still as it was.
    if (stillRedrawn) {
        shownMoving_.reset();
        return;
    }
    std::optional<QRectF> moving;
    if (frame_.isNull() && behind_.isNull()) {
        moving = QRectF();  // the still alone
    } else if (frameMoving_) {
        moving = inBubble(*frameMoving_);
    }
    if (shownMoving_ && moving) {
        shownMoving_ = shownMoving_->united(*moving);
    } else {
        shownMoving_.reset();
    }
}

bool BubbleLayers::rimClear(const QImage& image) const {
    const qint64 key = image.cacheKey();
    for (const Rim& rim : rims_) {
        if (rim.key == key) {
            return rim.clear;
        }
    }
    const bool clear = canvas::clearRim(image, 1) == 1;
    noteRim(image, clear);
    return clear;
}

void BubbleLayers::noteRim(const QImage& image, bool clear) const {
    if (image.isNull()) {
        return;
    }
    rims_[size_t(nextRim_)] = Rim{image.cacheKey(), clear};
    nextRim_ = (nextRim_ + 1) % int(rims_.size());
}

void BubbleLayers::renderStill(const BubbleLook& look, double scale, const Content& content,
                               BubbleStillBake* baked, const BubbleUnder& under) {
    const QSizeF full = QRectF(QPointF(0, 0), look.size).marginsAdded(kBubbleOverhang).size();
    const QSize pixels(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale)));
    const QPointF origin(kBubbleOverhang.left(), kBubbleOverhang.top());
    // The passes a bake brought are the very pixels they draw here.
    const auto fits = [&](const QImage& image) {
        return image.size() == pixels && image.devicePixelRatio() == scale &&
               image.format() == QImage::Format_ARGB32_Premultiplied;
    };
    QImage image;
    const bool fromBake = baked && fits(baked->back) && (!baked->holdsUnder || under);
    // The bake drew the content and the front pass into the still as well: nothing is left to draw.
    const bool whole = fromBake && baked->holdsContent;
    if (fromBake) {
        underInStill_ = baked->holdsUnder;
        image = std::move(baked->back);
        if (!underInStill_ && under && fits(baked->under)) {
            under_ = std::move(baked->under);
            underLook_ = look;
        }
    } else {
        image = blankImage(pixels, scale);
        // Known once the art's moving back pass has run: with nothing moving under the still, what
        // lies under the decoration is drawn into it.
        underInStill_ = under && art_->inheritsEmptyBack();
        {
            canvas::RasterCanvas c(image);
            c.translate(origin.x(), origin.y());
            stillBack_.paint(c, look.size, 0);
        }
        if (underInStill_) {
            layUnder(image, under.drawn);
        }
    }
    if (content && !whole) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(origin);
        content(p);
    }
    if (whole) {
        // Laid by the bake.
    } else if (baked && fits(baked->front)) {
        // The pass drawn into a clear image of its own, laid over the content as the canvas lays a
        // layer.
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        canvas::drawImageInBands(p, QPoint(0, 0), baked->front);
    } else {
        canvas::RasterCanvas c(image);
        c.translate(origin.x(), origin.y());
        stillFront_.paint(c, look.size, 0);
    }
    still_ = std::move(image);
    stillSize_ = look.size;
    ++stillRenders_;
    firstMoving_.reset();
    if (baked && fits(baked->behind) && fits(baked->frame)) {
        // The first frame is laid from the moving passes the bake drew, or drawn into their images.
        firstMoving_ = FirstMoving{std::move(baked->behind), std::move(baked->frame), baked->movingAt,
                                   baked->behindInked, baked->frameInked};
    }
}

std::optional<BubbleLayers::Frame> BubbleLayers::composeFirst(double t, double scale) {
    if (!firstMoving_ || !firstMoving_->seconds || *firstMoving_->seconds > t + ahead::kSameTime ||
        *firstMoving_->seconds < t - ahead::kLateWithin - ahead::kSameTime) {
        return std::nullopt;
    }
    const double seconds = *firstMoving_->seconds;
    QImage behind = std::move(firstMoving_->behind);
    QImage front = std::move(firstMoving_->frame);
    const QRect behindInked = firstMoving_->behindInked;
    const QRect frontInked = firstMoving_->frameInked;
    firstMoving_.reset();
    BubbleArt& art = *art_;
    const QPointF origin(kBubbleOverhang.left(), kBubbleOverhang.top());
    Frame made;
    made.back = back_;
    made.front = front_;
    // The still laid over the moving back pass, as a frame draws it over that pass.
    const auto stillOver = [&](QImage& image) {
        canvas::RasterCanvas c(image);
        c.translate(origin.x(), origin.y());
        drawStillOver(c, still_, scale);
        c.end();
    };
    // The moving front pass's clear image laid over `image` (source-over regrouped, as the still's
    // front pass from a bake is).
    const auto frontOver = [&](QImage& image) {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        canvas::drawImageInBands(p, QPoint(0, 0), front);
    };
    // Where the passes' images are laid as the bake drew them, they differ from the still alone where
    // they hold anything, which the bake read (`movingPixels` of the frame).
    if (art.layered()) {
        if (!art.inheritsEmptyBack()) {
            made.behind = std::move(behind);
            made.backSeconds = seconds;
        }
        made.frame = std::move(front);
        made.moving = (made.behind.isNull() ? QRect() : behindInked) | frontInked;
        return made;
    }
    const bool holds = !art.inheritsEmptyBack() && made.back.animating && art.sameBack(seconds, seconds);
    if (art.inheritsEmptyFront() && !art.inheritsEmptyBack() && !holds) {
        made.behind = std::move(behind);
        made.backSeconds = seconds;
        made.moving = behindInked;
        return made;
    }
    if (holds) {
        stillOver(behind);
        made.frame = behind.copy();
        made.behind = std::move(behind);
        made.backSeconds = seconds;
    } else if (art.inheritsEmptyBack()) {
        // Nothing moves under the still: the front pass's clear image is laid over it as it stands,
        // rather than over a copy of the still made for this one frame.
        if (!art.inheritsEmptyFront()) {
            made.frame = std::move(front);
            made.overStill = true;
        }
        made.moving = made.frame.isNull() ? QRect() : frontInked;
        return made;
    } else {
        stillOver(behind);
        made.frame = std::move(behind);
    }
    if (!art.inheritsEmptyFront()) {
        frontOver(made.frame);
    }
    return made;
}

BubbleLayers::Frame BubbleLayers::drawFrame(const QImage& still, Frame spare, const BubbleLook& look,
                                            double scale, double seconds) {
    const QPointF origin(kBubbleOverhang.left(), kBubbleOverhang.top());
    Frame made;
    made.back = std::move(spare.back);
    made.front = std::move(spare.front);
    BubbleArt& art = *made.front.art;
    auto fits = [&](const QImage& image) {
        return image.size() == still.size() && image.devicePixelRatio() == scale;
    };
    auto clear = [&](QImage& image, QImage& reuse) {
        if (fits(reuse) && !reuse.isDetached()) {
            reuse = QImage();
        }
        if (!fits(reuse)) {
            image = blankImage(still.size(), scale);
        } else {
            image = std::move(reuse);
            image.fill(0);
        }
    };
    auto pass = [&](QImage& image, BubblePainter& painter, bool ownLayer) {
        canvas::RasterCanvas c(image);
        c.translate(origin.x(), origin.y());
        // The canvas draws on the whole image unclipped.
        painter.paint(c, look.size, seconds, ownLayer, &image);
    };
    // An art that can say when its moving back pass draws the same keeps the image of that pass
    // (for a layered art) or of the still over it (for any other) while it does.
    const bool holds = !art.inheritsEmptyBack() && made.back.animating && art.sameBack(seconds, seconds);
    const bool held = holds && spare.backSeconds && fits(spare.behind) && spare.behind.isDetached() &&
                      art.sameBack(*spare.backSeconds, seconds);
    if (art.layered()) {
        // The front pass draws into its own clear image, which is the layer it asks for; `paint`
        // lays the three images over each other.
        if (held) {
            made.behind = std::move(spare.behind);
        } else if (!art.inheritsEmptyBack()) {
            clear(made.behind, spare.behind);
            pass(made.behind, made.back, true);
        }
        if (art.inheritsEmptyBack()) {
            made.behind = QImage();  // the art's back pass turned out to be the empty inherited one
        }
        if (!made.behind.isNull()) {
            made.backSeconds = seconds;
        }
        clear(made.frame, spare.frame);
        pass(made.frame, made.front, false);
        return made;
    }
    auto copyOf = [&](const QImage& from) {
        if (fits(spare.frame) && spare.frame.isDetached()) {
            made.frame = std::move(spare.frame);
        } else {
            made.frame = blankImage(still.size(), scale);
        }
        std::memcpy(made.frame.bits(), from.constBits(), size_t(from.sizeInBytes()));
    };
    auto under = [&](QImage& image) {
        canvas::RasterCanvas c(image);
        c.translate(origin.x(), origin.y());
        made.back.paint(c, look.size, seconds);
        drawStillOver(c, still, scale);
        c.end();
    };
    if (art.inheritsEmptyFront() && !art.inheritsEmptyBack() && !holds) {
        // A moving back pass alone: `paint` lays the still over its image, so nothing copies the
        // still each frame.
        clear(made.behind, spare.behind);
        pass(made.behind, made.back, true);
        made.backSeconds = seconds;
        made.frame = QImage();
        return made;
    }
    if (holds) {
        if (held) {
            made.behind = std::move(spare.behind);
        } else {
            clear(made.behind, spare.behind);
            under(made.behind);
        }
        made.backSeconds = seconds;
        copyOf(made.behind);
    } else if (art.inheritsEmptyBack()) {
        // Without a moving back pass the frame starts as the still itself.
        copyOf(still);
    } else {
        clear(made.frame, spare.frame);
        under(made.frame);
    }
    pass(made.frame, made.front, true);
    return made;
}

void BubbleLayers::renderFrame(const BubbleLook& look, double scale, double seconds) {
    Frame spare;
    spare.frame = std::move(frame_);
    spare.behind = std::move(behind_);
    spare.backSeconds = backSeconds_;
    spare.back = std::move(back_);
    spare.front = std::move(front_);
    Frame made;
    const bool whole = drawsWhole([&] { made = drawFrame(still_, std::move(spare), look, scale, seconds); });
    adoptFrame(std::move(made));
    frameWhole_ = whole;
}

void BubbleLayers::adoptFrame(Frame frame) {
    spare_.frame = std::exchange(frame_, std::move(frame.frame));
    frameOverStill_ = frame.overStill;
    spare_.behind = std::exchange(behind_, std::move(frame.behind));
    if (frame.frameRim) {
        noteRim(frame_, *frame.frameRim);
    }
    if (frame.behindRim) {
        noteRim(behind_, *frame.behindRim);
    }
    spare_.backSeconds = std::exchange(backSeconds_, frame.backSeconds);
    frameMoving_ = frame.moving;
    back_ = std::move(frame.back);
    front_ = std::move(frame.front);
    // Drawn ahead or by a bake: a render that missed a sprite is not laid.
    frameWhole_ = true;
    ++frameRenders_;
}

// ---- BubbleRowDecorations ----

void BubbleRowDecorations::paint(QPainter& painter, const QString& rowKey,
                                 const std::optional<QString>& bubbleId, const QRectF& bubble,
                                 const QColor& color, double radius, bool mirrored, bool animate,
                                 double seconds, quint64 contentKey, const BubbleLayers::Content& content,
                                 std::optional<double> next, std::optional<double> bakeAt,
                                 const BubbleUnder& under, const BubbleLayers::ContentForBake& forBake,
                                 bool rectangleClip) {
    std::shared_ptr<BubbleLayers>& layers = rows_[rowKey];
    if (!layers) {
        layers = std::make_shared<BubbleLayers>();
        if (arrived_) {
            layers->bakeFirstStills([arrived = arrived_, rowKey] { arrived(rowKey); });
        }
    }
    layers->setId(bubbleId);
    layers->paint(painter, bubble.topLeft(), BubbleLook{bubble.size(), color, radius, mirrored},
                  animate ? std::optional<double>(seconds) : std::nullopt, contentKey, content, nullptr,
                  animate ? next : std::nullopt, animate ? std::nullopt : bakeAt, under, forBake,
                  rectangleClip);
}

void BubbleRowDecorations::bakeFirstStills(std::function<void(const QString& rowKey)> arrived) {
    arrived_ = std::move(arrived);
}

qint64 BubbleLayers::bytes() const {
    const qint64 first =
        firstMoving_ ? firstMoving_->behind.sizeInBytes() + firstMoving_->frame.sizeInBytes() : 0;
    return still_.sizeInBytes() + under_.sizeInBytes() + frame_.sizeInBytes() + behind_.sizeInBytes() +
           spare_.frame.sizeInBytes() + spare_.behind.sizeInBytes() + first;
}

void BubbleRowDecorations::keepOnly(const QSet<QString>& keys) {
    for (auto it = rows_.begin(); it != rows_.end();) {
        it = keys.contains(it.key()) ? std::next(it) : rows_.erase(it);
    }
}

qint64 BubbleRowDecorations::bytes() const {
    qint64 total = 0;
    for (const std::shared_ptr<BubbleLayers>& layers : rows_) {
        total += layers ? layers->bytes() : 0;
    }
    return total;
}

bool BubbleRowDecorations::draws(const std::optional<QString>& bubbleId) {
    return bubbleArtFor(bubbleId) != nullptr;
}

const BubbleLayers* BubbleRowDecorations::layersOf(const QString& rowKey) const {
    auto it = rows_.constFind(rowKey);
    return it == rows_.constEnd() ? nullptr : it->get();
}

std::optional<QRectF> BubbleRowDecorations::stepRect(const QString& rowKey, double seconds) {
    auto it = rows_.find(rowKey);
    return it == rows_.end() || !*it ? std::nullopt : (*it)->stepRect(seconds);
}

bool BubbleRowDecorations::waitingForBake(const QString& rowKey) const {
    const BubbleLayers* layers = layersOf(rowKey);
    return layers != nullptr && layers->waitingForBake();
}

// ---- BubbleDecoration ----

BubbleDecoration::BubbleDecoration(QWidget* child, std::optional<QString> bubbleId, QColor color,
                                   double radius, bool mirrored, bool animate, QWidget* parent,
                                   FrameSource* frames)
    : QWidget(parent),
      child_(child),
      color_(std::move(color)),
      radius_(radius),
      mirrored_(mirrored),
      animate_(animate),
      ticking_(new CosmeticTicking(this, true, frames)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(kBubbleOverhang.left()), int(kBubbleOverhang.top()),
                               int(kBubbleOverhang.right()), int(kBubbleOverhang.bottom()));
    if (child_) {
        layout->addWidget(child_);
        watch(child_);
    }
    layers_.setId(bubbleId);
    connect(ticking_, &CosmeticTicking::ticked, this, [this] { update(); });
    connect(&ShaderImages::instance(), &ShaderImages::ready, this, [this] {
        layers_.invalidate();
        update();
    });
    syncTicking();
}

BubbleDecoration::~BubbleDecoration() = default;

bool BubbleDecoration::draws(const std::optional<QString>& id) {
    return bubbleArtFor(id) != nullptr;
}

QRectF BubbleDecoration::bubbleRect() const {
    return QRectF(rect()).marginsRemoved(kBubbleOverhang);
}

void BubbleDecoration::setBubbleId(const std::optional<QString>& id) {
    if (id == layers_.id()) {
        return;
    }
    layers_.setId(id);
    syncTicking();
    if (child_) {
        child_->update();  // it paints by itself again when no decoration is left
    }
    update();
}

void BubbleDecoration::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        update();
    }
}

void BubbleDecoration::setRadius(double radius) {
    if (radius != radius_) {
        radius_ = radius;
        update();
    }
}

void BubbleDecoration::setMirrored(bool mirrored) {
    if (mirrored != mirrored_) {
        mirrored_ = mirrored;
        update();
    }
}

void BubbleDecoration::setAnimate(bool animate) {
    if (animate != animate_) {
        animate_ = animate;
        syncTicking();
        update();
    }
}

void BubbleDecoration::markContentChanged() {
    ++contentKey_;
    update();
}

void BubbleDecoration::syncTicking() {
    ticking_->sync(animate_ && layers_.art() != nullptr);
}

void BubbleDecoration::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QObject* object : widget->children()) {
        if (auto* inner = qobject_cast<QWidget*>(object)) {
            watch(inner);
        }
    }
}

void BubbleDecoration::paintEvent(QPaintEvent*) {
    if (layers_.art() == nullptr) {
        return;
    }
    const ZtTokens tokens = zt(this);
    if (!tokens_ || *tokens_ != tokens) {
        tokens_ = tokens;
        ++contentKey_;
    }
    QPainter painter(this);
    const QRectF bubble = bubbleRect();
    const std::optional<double> seconds =
        ticking_->animating() ? std::optional<double>(ticking_->clock().value()) : std::nullopt;
    layers_.paint(
        painter, bubble.topLeft(), BubbleLook{bubble.size(), color_, radius_, mirrored_}, seconds,
        contentKey_,
        [this, bubble](QPainter& p) {
            if (!child_) {
                return;
            }
            rendering_ = true;
            child_->render(&p, (QPointF(child_->pos()) - bubble.topLeft()).toPoint(), QRegion(),
                           QWidget::DrawChildren);
            rendering_ = false;
        },
        &ticking_->clock(), seconds ? ticking_->clock().next() : std::nullopt);
}

bool BubbleDecoration::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
            // The child shows through the cached still; painting it again on screen would double it.
            return !rendering_ && layers_.art() != nullptr;
        case QEvent::ChildAdded:
            if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                watch(added);
            }
            break;
        case QEvent::Resize:
            if (watched != child_) {
                markContentChanged();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void BubbleDecoration::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        markContentChanged();
    }
}

}  // namespace zt::cosmetics
