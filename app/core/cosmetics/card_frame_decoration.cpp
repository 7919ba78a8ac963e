#include "core/cosmetics/card_frame_decoration.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "core/cosmetics/card_ahead.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/shader_images.h"
#include "core/performance/frame_timings.h"
#include "core/widgets/effects.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

// One pass over the whole decoration (the card and its overhang).
class CardFrameDecoration::Pass : public QWidget {
public:
    Pass(bool front, QWidget* parent) : QWidget(parent), front_(front) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        painter_.front = front;
    }

    const CardFramePainter& painter() const { return painter_; }

    // Takes the painter of a new configuration; repaints only when it draws differently and
    // `repaint` (false: whoever takes it on repaints the pass when it is to show).
    void adopt(CardFramePainter next, bool repaint) {
        const bool differs = next.shouldRepaint(painter_);
        painter_ = std::move(next);
        still_ = QImage();
        changed();
        if (differs && repaint) {
            update();
        }
    }

    // The art drew anew (a picture or a bake arrived): the still is of what it was; `still`, when
    // given, is the pass as it draws now (its bake painted it).
    void refresh(QImage still = {}) {
        still_ = std::move(still);
        changed();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        auto* decoration = static_cast<CardFrameDecoration*>(parentWidget());
        decoration->resolve();
        if (painter_.animating != decoration->ticking_->animating()) {
            decoration->configure();  // the motion or clock scope above changed since
        }
        if (!painter_.art || !decoration->readyToPaint()) {
            return;
        }
        PaintTimer timer;
        QPainter p(this);
        if (front_ && painter_.animating && painter_.clock != nullptr) {
            decoration->paintFront(p, painter_, QSizeF(size()));
            return;
        }
        // A pass that does not move is drawn once and served from that still, so what repaints over
        // it (an animated border on the card) does not draw the whole frame again.
        const double ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (still_.isNull() || still_.size() != pixels || still_.devicePixelRatio() != ratio) {
            // The frame drawn may be drawing ahead on a worker: it is drawn here while none does.
            decoration->frontFrames_->paused([&] {
                still_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                still_.setDevicePixelRatio(ratio);
                still_.fill(Qt::transparent);
                QPainter ip(&still_);
                canvas::RasterCanvas canvas(ip);
                painter_.paint(canvas, QSizeF(size()));
                canvas.end();
            });
        }
        // What an opaque view above holds of it (a still of the card's layers) is not painted here.
        const QRect hidden = front_ ? QRect() : decoration->backHidden_;
        effects::paintAround(p, rect(), hidden, [&] { p.drawImage(QPointF(0, 0), still_); });
    }

private:
    // What the back pass draws may differ from now on.
    void changed() {
        if (!front_) {
            ++static_cast<CardFrameDecoration*>(parentWidget())->backLook_;
        }
    }

    bool front_;
    CardFramePainter painter_;
    QImage still_;
};

CardFrameDecoration::CardFrameDecoration(QWidget* child, std::optional<QString> frameId, QColor surface,
                                         double radius, CardBox card, KeepClear keepClear, bool animate,
                                         QWidget* parent, FrameSource* frames)
    : QWidget(parent),
      child_(child),
      id_(std::move(frameId)),
      surface_(std::move(surface)),
      radius_(radius),
      card_(std::move(card)),
      keepClear_(std::move(keepClear)),
      animate_(animate),
      ticking_(new CosmeticTicking(this, true, frames)),
      back_(new Pass(false, this)),
      frontFrames_(std::make_unique<CardFrontFrames>()) {
    auto* layout = new QVBoxLayout(this);
    const int margin = int(kOverhang);
    layout->setContentsMargins(margin, margin, margin, margin);
    if (child_) {
        layout->addWidget(child_);
    }
    front_ = new Pass(true, this);
    back_->lower();
    front_->raise();
    connect(ticking_, &CosmeticTicking::ticked, this, [this] {
        if (primedFor_) {
            // The frame drawn ahead shows at the step it was drawn for: a clock that stepped less than
            // guessed (a late step made the guess one too far) shows it a step later, rather than
            // dropping it for the whole front drawn on this thread.
            if (ticking_->clock().value() + ahead::kSameTime >= *primedFor_) {
                reveal();
            }
            return;
        }
        // While the bake is out the passes draw nothing: a step has nothing to show, and repainting
        // them would paint the whole card again under them.
        if (animating() && !waiting_) {
            back_->update();
            front_->update();
        }
    });
    connect(&ShaderImages::instance(), &ShaderImages::ready, this, [this] {
        bakedBack_ = QImage();  // painted without what arrived
        if (art_) {
            back_->refresh();
            front_->refresh();
        }
    });
    dependenciesChanged();
}

CardFrameDecoration::~CardFrameDecoration() = default;

bool CardFrameDecoration::draws(const std::optional<QString>& id) {
    return cardArtFor(id) != nullptr;
}

bool CardFrameDecoration::animating() const {
    return ticking_->animating() && art_ != nullptr;
}

QRectF CardFrameDecoration::cardRect() const {
    return QRectF(rect()).adjusted(kOverhang, kOverhang, -kOverhang, -kOverhang);
}

const CardFramePainter& CardFrameDecoration::painter(bool front) const {
    return (front ? front_ : back_)->painter();
}

QWidget* CardFrameDecoration::pass(bool front) const {
    return front ? front_ : back_;
}

void CardFrameDecoration::resolve() {
    if (resolved_) {
        return;
    }
    resolved_ = true;
    art_ = cardArtFor(id_);
    dropAhead();
    configure();
}

bool CardFrameDecoration::readyToPaint() {
    if (!art_ || !art_->bakesOnWorker()) {
        waiting_ = false;
        return true;
    }
    const CardBakeInputs inputs = bakeInputs();
    if (bakedFor_ && bakedFor_->sameAs(inputs)) {
        // The baked frame draws its own frames ahead: it is asked while no worker draws with it, the
        // frame out for the next step staying out (a repaint between two steps does not draw it here).
        bool relays = false;
        frontFrames_->paused([&] {
            relays =
                art_->needsLayout(CardShape(inputs.card, inputs.radius, inputs.surface, inputs.keepClear));
        });
        if (!relays) {
            // Its first frame is being drawn ahead: the card shows plain until that step.
            waiting_ = primedFor_.has_value();
            return !waiting_;
        }
    }
    primedFor_.reset();
    waiting_ = true;
    if (baking_ && baking_->sameAs(inputs)) {
        return false;
    }
    baking_ = inputs;
    const quint64 generation = ++*generation_;
    QPointer<CardFrameDecoration> self(this);
    CardBakes::bake(
        cardArtFor(id_), inputs,
        [self, generation](std::shared_ptr<CardArt> art, QImage back) {
            if (self) {
                self->adoptBaked(std::move(art), std::move(back), generation);
            }
        },
        [latest = generation_, generation] { return latest->load() == generation; });
    return false;
}

CardBakeInputs CardFrameDecoration::bakeInputs() const {
    CardBakeInputs inputs;
    inputs.card = QSizeF(size()) - QSizeF(2 * kOverhang, 2 * kOverhang);
    inputs.radius = radius_;
    inputs.surface = surface_;
    inputs.keepClear = keepClear_;
    inputs.pixelRatio = devicePixelRatioF();
    inputs.windowRatio = PictureImages::windowRatio();
    return inputs;
}

void CardFrameDecoration::adoptBaked(std::shared_ptr<CardArt> art, QImage back, quint64 generation) {
    // A frame of an id since replaced, or a bake a newer one overtook, is not what the card shows.
    if (!art || generation != generation_->load() || !baking_) {
        return;
    }
    bakedFor_ = baking_;
    baking_.reset();
    frontFrames_->settle();  // a frame out is of the frame this one replaces
    art_ = std::move(art);
    dropAhead();
    // The passes still draw nothing until the frame shows, and showing it repaints them: repainting
    // them now would paint the whole card again for the plain card it already shows.
    configure(false);
    // The back pass of the card as baked for, painted in the bake: its still, unless the painters
    // change before the frame shows.
    bakedBack_ = std::move(back);
    // A moving frame shows from the next step on, with that step's front drawn ahead from now: its
    // first frame is not drawn here either.
    const std::optional<double> next = ticking_->clock().next();
    if (ticking_->animating() && next &&
        frontFrames_->prime(front_->painter(), QSizeF(size()), devicePixelRatioF(), *next, art_)) {
        primedFor_ = next;
        // Should the clock not step (the window hidden meanwhile), the frame shows all the same.
        QTimer::singleShot(kRevealWithinMs, this, [this, at = *next] {
            if (primedFor_ == at) {
                reveal();
            }
        });
        return;
    }
    reveal();
}

void CardFrameDecoration::reveal() {
    primedFor_.reset();
    waiting_ = false;
    back_->refresh(std::exchange(bakedBack_, QImage()));
    front_->refresh();
    Q_EMIT baked();
}

void CardFrameDecoration::paintFront(QPainter& painter, CardFramePainter& look, QSizeF size) {
    const std::optional<double> next = ticking_->clock().next();
    const std::shared_ptr<CardArt> ahead = next ? aheadArt() : nullptr;
    if (!frontFrames_->paint(painter, look, size, look.clock->value(), ahead, next)) {
        dropAhead();  // it would lay itself out again: a fresh one is baked
    }
}

std::shared_ptr<CardArt> CardFrameDecoration::aheadArt() {
    if (aheadArt_ || !art_ || !art_->drawsAhead() || !ahead::enabled()) {
        return aheadArt_;
    }
    if (art_->bakesOnWorker()) {
        // The baked frame draws its own frames ahead: its back pass is a still drawn once, and every
        // other use here waits for the frame out first. A second instance would be a second bake.
        return bakedFor_ ? art_ : nullptr;
    }
    // Its layout is quick enough for any paint, the first render's on the pool included.
    aheadArt_ = cardArtFor(id_);
    return aheadArt_;
}

void CardFrameDecoration::dropAhead() {
    aheadArt_.reset();
}

void CardFrameDecoration::configure(bool repaint) {
    bakedBack_ = QImage();  // of the painters before
    ticking_->sync(animate_ && art_ != nullptr);
    for (Pass* pass : {back_, front_}) {
        CardFramePainter next;
        next.art = art_;
        next.front = pass == front_;
        next.clock = &ticking_->clock();
        next.animating = ticking_->animating();
        next.surface = surface_;
        next.radius = radius_;
        next.keepClear = keepClear_;
        pass->adopt(std::move(next), repaint);
    }
}

void CardFrameDecoration::dependenciesChanged() {
    CosmeticMotionScope* motion = CosmeticMotionScope::nearest(this);
    if (motion != motion_) {
        QObject::disconnect(motionChanged_);
        motion_ = motion;
        if (motion != nullptr) {
            motionChanged_ = connect(motion, &CosmeticMotionScope::changed, this, [this] { configure(); });
        }
    }
    configure();
}

void CardFrameDecoration::setFrameId(const std::optional<QString>& id) {
    if (id == id_) {
        return;
    }
    id_ = id;
    frontFrames_->settle();
    if (resolved_) {
        art_ = cardArtFor(id_);
    }
    dropAhead();
    // What was baked or is being baked is the old id's.
    bakedFor_.reset();
    baking_.reset();
    primedFor_.reset();
    ++*generation_;
    configure();
    update();
}

void CardFrameDecoration::setSurface(const QColor& surface) {
    if (surface != surface_) {
        surface_ = surface;
        configure();
    }
}

void CardFrameDecoration::setRadius(double radius) {
    if (radius != radius_) {
        radius_ = radius;
        configure();
    }
}

void CardFrameDecoration::setCard(const CardBox& card) {
    if (!(card == card_)) {
        card_ = card;
        update();
    }
}

void CardFrameDecoration::setKeepClear(KeepClear keepClear) {
    keepClear_ = std::move(keepClear);
    configure();
}

void CardFrameDecoration::setBackHidden(const QRect& rect) {
    backHidden_ = rect;
}

void CardFrameDecoration::setAnimate(bool animate) {
    if (animate != animate_) {
        animate_ = animate;
        configure();
    }
}

void CardFrameDecoration::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resolve();
    dependenciesChanged();  // the scopes above may be other ones now
}

bool CardFrameDecoration::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        dependenciesChanged();
    }
    return handled;
}

void CardFrameDecoration::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    back_->setGeometry(rect());
    front_->setGeometry(rect());
}

void CardFrameDecoration::paintEvent(QPaintEvent*) {
    // The box and its shadows stay still: drawn once for the size and served from stills, so a step
    // of what stands over the card repaints only its own rectangle. What the opaque box covers whole
    // is its colour alone: filled as such, where the painter lands on whole device pixels (so the
    // filled part and the rest meet on the same pixels), and the stills hold only the parts round it.
    QPainter painter(this);
    const QRect covered = effects::hiddenUnderOpaqueBox(painter, cardRect(), card_.radius, card_.color);
    const double ratio = devicePixelRatioF();
    const QList<QRect> parts = covered.isEmpty() ? QList<QRect>{rect()} : effects::around(rect(), covered);
    bool fresh = boxStillOf_ == card_ && boxStillRatio_ == ratio && boxStillParts_ == parts;
    if (!fresh) {
        boxStills_.clear();
        for (const QRect& part : parts) {
            QImage still((QSizeF(part.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            still.setDevicePixelRatio(ratio);
            still.fill(Qt::transparent);
            QPainter into(&still);
            into.translate(-part.topLeft());
            into.setRenderHint(QPainter::Antialiasing);
            const QRectF box = cardRect();
            effects::paintBoxShadows(into, box, card_.radius, card_.shadows);
            if (card_.color.isValid()) {
                into.setPen(Qt::NoPen);
                into.setBrush(card_.color);
                into.drawRoundedRect(box, card_.radius, card_.radius);
            }
            into.end();
            boxStills_.append(std::move(still));
        }
        boxStillOf_ = card_;
        boxStillRatio_ = ratio;
        boxStillParts_ = parts;
    }
    // Each laid clipped to its own rectangle: what is repainted round an opaque view over the card is
    // a region with a hole, through which Qt blends every row apart (and hands tall ones to its
    // threads); within one rectangle it copies the image's rows straight.
    const auto clipped = [&](const QRect& part, const auto& paint) {
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        paint();
        painter.restore();
    };
    for (int i = 0; i < parts.size(); ++i) {
        clipped(parts[i], [&] { painter.drawImage(QPointF(parts[i].topLeft()), boxStills_[i]); });
    }
    if (!covered.isEmpty()) {
        clipped(covered, [&] { painter.fillRect(covered, card_.color); });
    }
}

}  // namespace zt::cosmetics
