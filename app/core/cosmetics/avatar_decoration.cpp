#include "core/cosmetics/avatar_decoration.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/step_image.h"
#include "core/performance/frame_timings.h"
#include "core/utils/bool_notifier.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Canvas;

namespace {

// How many ticks the cached picture of the avatar is shown before it is taken again, so a picture
// that changed while the decoration animates shows up within about a second.
constexpr int kPictureTicks = 30;

QString idText(const std::optional<QString>& id) {
    return id ? *id : QStringLiteral("null");
}

// The image of `widget` itself (its children paint themselves) or with its children.
QImage renderWidget(QWidget* widget, double ratio, bool children) {
    const QSize size = widget->size();
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(0);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(),
                   children ? QWidget::RenderFlags(QWidget::DrawChildren) : QWidget::RenderFlags());
    return image;
}

void drawPicture(Canvas& canvas, const QImage& picture, QPointF at, QSizeF size) {
    canvas::Paint paint;
    paint.filterQuality = canvas::FilterQuality::Medium;
    canvas.drawImageRect(picture, QRectF(0, 0, picture.width(), picture.height()), QRectF(at, size), paint);
}

// Stacks `widget` right above `anchor` among their siblings.
void placeAbove(QWidget* widget, QWidget* anchor) {
    QWidget* parent = anchor->parentWidget();
    if (parent == nullptr || widget->parentWidget() != parent) {
        return;
    }
    const QObjectList& siblings = parent->children();
    const qsizetype at = siblings.indexOf(anchor);
    for (qsizetype i = at + 1; i < siblings.size(); ++i) {
        auto* next = qobject_cast<QWidget*>(siblings[i]);
        if (next != nullptr && next != widget) {
            widget->stackUnder(next);
            return;
        }
    }
    widget->raise();
}

// Clips `painter` to the decoration square about `centre` on whole device pixels, where it paints a
// widget. A canvas over such a painter draws into a buffer of the painter's clip bounds (the whole
// surface when it has none) and lays it over the surface as it ends; a pass lies within that square,
// so the buffer need cover no more, and a clip on whole device pixels is the buffer's edge and no clip
// of the canvas's own (the pixels are those of the unclipped pass). A canvas over an image's painter
// draws straight into the image, and keeps it unclipped.
void clipToDecoration(QPainter& painter, QPointF centre, double radius) {
    const QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() == QInternal::Image) {
        return;
    }
    const double ratio = device->devicePixelRatio();
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        return;
    }
    const double half = decorationHalf(radius);
    const QRect pixels =
        toDevice.mapRect(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half)).toAlignedRect();
    painter.setClipRect(toDevice.inverted().mapRect(QRectF(pixels)), Qt::IntersectClip);
}

}  // namespace

// One pass of a decoration, painted over the view's box grown by the decoration's reach.
class DecorationPassView final : public QWidget {
public:
    DecorationPassView(AvatarDecoration* view, bool front, QWidget* parent)
        : QWidget(parent), view_(view), front_(front) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(front ? QStringLiteral("decorationFront") : QStringLiteral("decorationBack"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!view_) {
            return;
        }
        std::optional<PaintTimer> timer;
        if (view_->animating()) {
            timer.emplace();
        }
        QPainter painter(this);
        const int g = view_->overlayGrowth();
        view_->paintPass(painter, front_, QRectF(g, g, view_->width(), view_->height()));
    }

private:
    QPointer<AvatarDecoration> view_;
    bool front_;
};

// ---- DecorationPainter ----

double DecorationPainter::timeOf(const AvatarArt* art) const {
    if (art == nullptr) {
        return 0;
    }
    return animating && clock != nullptr ? clock->value() : art->stillTime();
}

namespace {

// What a still of `p` holds: its pass drawn at its still times, and the key it is kept under.
StillDecorations::Pass stillPassOf(const DecorationPainter& p) {
    AvatarArt* b = p.border.get();
    AvatarArt* e = p.effect.get();
    const bool isFront = p.front;
    const double r = p.radius;
    const double tb = p.timeOf(b);
    const double te = p.timeOf(e);
    return [b, e, isFront, r, tb, te](Canvas& c, QPointF at) {
        paintDecorationPass(c, at, b, e, isFront, r, tb, te);
    };
}

QString stillKeyOf(const DecorationPainter& p) {
    return *p.stillKey + (p.front ? QStringLiteral("|front") : QStringLiteral("|back"));
}

}  // namespace

void DecorationPainter::paint(Canvas& canvas, const QRectF& box) const {
    if (!stillKey || animating) {
        paintDecorationPass(canvas, box.center(), border.get(), effect.get(), front, radius,
                            timeOf(border.get()), timeOf(effect.get()));
        return;
    }
    StillDecorations::draw(canvas, stillKeyOf(*this), box.center(), stillPassOf(*this), radius, pixelRatio);
}

void DecorationPainter::paint(QPainter& painter, const QRectF& box) const {
    if (!stillKey || animating) {
        canvas::RasterCanvas canvas(painter);
        paint(canvas, box);
        canvas.end();
        return;
    }
    StillDecorations::draw(painter, stillKeyOf(*this), box.center(), stillPassOf(*this), radius, pixelRatio);
}

bool DecorationPainter::shouldRepaint(const DecorationPainter& old) const {
    return front != old.front || animating != old.animating || radius != old.radius ||
           stillKey != old.stillKey || pixelRatio != old.pixelRatio || clock != old.clock ||
           border != old.border || effect != old.effect;
}

// ---- AvatarDecoration ----

AvatarDecoration::AvatarDecoration(QWidget* child, double radius, std::optional<QString> borderId,
                                   std::optional<QString> effectId, bool animate, bool stillAsPicture,
                                   QWidget* parent)
    : QWidget(parent),
      child_(child),
      radius_(radius),
      borderId_(std::move(borderId)),
      effectId_(std::move(effectId)),
      animate_(animate),
      stillAsPicture_(stillAsPicture),
      ticking_(new CosmeticTicking(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_) {
        layout->addWidget(child_);
        watchPicture(child_);
    }
    connect(ticking_, &CosmeticTicking::ticked, this, [this] {
        if (!animating()) {
            return;
        }
        if (++pictureAge_ >= kPictureTicks) {
            picture_ = QImage();
        }
        if (pictureCached() && picture_.isNull()) {
            refreshPicture();
            repaintPasses();
            return;
        }
        repaintChange();
    });
    connect(&ShaderImages::instance(), &ShaderImages::ready, this, &AvatarDecoration::repaintPasses);
    dependenciesChanged();
}

AvatarDecoration::~AvatarDecoration() {
    delete back_.data();
    delete front_.data();
    delete glitch_.data();
}

GlitchBox* AvatarDecoration::glitchBox() const {
    return glitch_.data();
}

bool AvatarDecoration::drawsEffect(const std::optional<QString>& id) {
    return avatarEffectArtFor(id) != nullptr;
}

bool AvatarDecoration::drawsBorder(const std::optional<QString>& id) {
    return borderArtFor(id) != nullptr;
}

void AvatarDecoration::set(double radius, std::optional<QString> borderId, std::optional<QString> effectId,
                           bool animate, bool stillAsPicture) {
    const bool same = radius == radius_ && borderId == borderId_ && effectId == effectId_;
    radius_ = radius;
    borderId_ = std::move(borderId);
    effectId_ = std::move(effectId);
    animate_ = animate;
    stillAsPicture_ = stillAsPicture;
    if (!same) {
        resolve();
    }
    syncClock();
    rebuild();
}

std::optional<QString> AvatarDecoration::drawnEffectId() const {
    if (shown_ == false) {
        return std::nullopt;
    }
    return effectId_;
}

bool AvatarDecoration::animating() const {
    return ticking_->animating() && hasArt();
}

bool AvatarDecoration::glitch() const {
    return dynamic_cast<const GlitchEffect*>(arts_.effect.get()) != nullptr;
}

bool AvatarDecoration::cacheable() const {
    return (!arts_.border || arts_.border->canCache()) && (!arts_.effect || arts_.effect->canCache());
}

std::optional<QString> AvatarDecoration::stillKey() const {
    if (!stillAsPicture_ || animating() || glitch() || !cacheable()) {
        return std::nullopt;
    }
    return idText(borderId_) + QLatin1Char('+') + idText(drawnEffectId());
}

DecorationPainter AvatarDecoration::painterFor(bool front) const {
    DecorationPainter painter;
    painter.border = arts_.border;
    painter.effect = arts_.effect;
    painter.front = front;
    painter.clock = &ticking_->clock();
    painter.animating = animating();
    painter.radius = radius_;
    painter.stillKey = stillKey();
    painter.pixelRatio = painter.stillKey ? StepImage::ratioOf(this) : 1;
    return painter;
}

int AvatarDecoration::overlayGrowth() const {
    return int(std::ceil(AvatarArt::reachBeyond(radius_)));
}

bool AvatarDecoration::held() const {
    return animating() && cacheable() && scrolling_ && scrolling_->value() && front_;
}

bool AvatarDecoration::pictureCached() const {
    return animating() && !glitch() && !held() && child_ && front_;
}

void AvatarDecoration::resolve() {
    frames_.reset();  // waits for a render out with the painters of the ids before
    arts_ = SharedAvatarArts::of(borderId_, drawnEffectId(), radius_);
}

void AvatarDecoration::syncClock() {
    ticking_->sync(animate_ && hasArt());
}

void AvatarDecoration::dependenciesChanged() {
    CosmeticEffectsScope* effects = CosmeticEffectsScope::nearest(this);
    if (effects != effectsScope_) {
        QObject::disconnect(effectsChanged_);
        effectsScope_ = effects;
        if (effects != nullptr) {
            effectsChanged_ =
                connect(effects, &CosmeticEffectsScope::changed, this, [this] { dependenciesChanged(); });
        }
    }
    CosmeticMotionScope* motion = CosmeticMotionScope::nearest(this);
    if (motion != motionScope_) {
        QObject::disconnect(motionChanged_);
        motionScope_ = motion;
        if (motion != nullptr) {
            // Queued after the ticking's own sync has run.
            motionChanged_ = connect(
                motion, &CosmeticMotionScope::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
        }
    }
    const bool shown = CosmeticEffectsScope::shownOf(this);
    if (shown_ != shown) {
        shown_ = shown;
        resolve();
    }
    syncClock();
    rebuild();
}

void AvatarDecoration::rebuild() {
    QWidget* parent = parentWidget();
    if (!hasArt() || parent == nullptr) {
        delete back_.data();
        delete front_.data();
        delete glitch_.data();
        step_ = nullptr;
        picture_ = QImage();
        return;
    }
    if (!back_ || back_->parentWidget() != parent) {
        delete back_.data();
        back_ = new DecorationPassView(this, false, parent);
    }
    if (!front_ || front_->parentWidget() != parent) {
        delete front_.data();
        front_ = new DecorationPassView(this, true, parent);
        step_ = new StepImage(front_);
    }
    const bool wantsGlitch = glitch() && child_;
    if (!wantsGlitch || (glitch_ && glitch_->parentWidget() != parent)) {
        delete glitch_.data();
    }
    if (wantsGlitch && !glitch_) {
        glitch_ = new GlitchBox(&ticking_->clock(), animating(), radius_, child_, parent);
    }
    if (glitch_) {
        glitch_->rebuild(&ticking_->clock(), animating(), radius_);
    }
    const BoolNotifier* scrolling = CosmeticClockScope::scrollingOf(this);
    if (scrolling != scrolling_) {
        QObject::disconnect(scrollingChanged_);
        scrolling_ = scrolling;
        if (scrolling != nullptr) {
            scrollingChanged_ = connect(scrolling, &BoolNotifier::valueChanged, this, [this] {
                follow();
                repaintPasses();
                if (child_) {
                    child_->update();
                }
            });
        }
    }
    const double reach = AvatarArt::reachBeyond(radius_) + 1;
    step_->setHeld(scrolling_.data());
    step_->setOverhang(QMarginsF(reach, reach, reach, reach));
    step_->setDevicePixelRatio(StepImage::ratioOf(this));
    step_->markChanged();
    if (!pictureCached()) {
        picture_ = QImage();
    }
    follow();
    repaintPasses();
}

void AvatarDecoration::follow() {
    if (!back_ || !front_) {
        return;
    }
    const int g = overlayGrowth();
    const QRect target = geometry().adjusted(-g, -g, g, g);
    const bool visible = isVisibleTo(parentWidget());
    for (QWidget* overlay : {back_.data(), front_.data()}) {
        if (overlay->geometry() != target) {
            overlay->setGeometry(target);
        }
        overlay->setVisible(visible);
    }
    back_->stackUnder(this);
    QWidget* below = this;
    if (glitch_) {
        glitch_->follow();
        glitch_->setVisible(visible && !held());  // held, the glitched picture is in the held image
        placeAbove(glitch_, this);
        below = glitch_;
    }
    placeAbove(front_, below);
}

void AvatarDecoration::repaintPasses() {
    if (back_) {
        back_->update();
    }
    if (front_) {
        front_->update();
    }
}

void AvatarDecoration::repaintChange() {
    // The passes compose the frame drawn ahead for the new time when it is there: only where it
    // differs from the frame shown do the passes and what lies under them paint again.
    const DecorationPainter pass = painterFor(true);
    const std::optional<QRect> change = frames_ && back_ && front_ && pass.animating &&
                                                pass.clock != nullptr && ahead::enabled() && !glitch() &&
                                                cacheable() && !held()
                                            ? frames_->changeAhead(pass.clock->value())
                                            : std::nullopt;
    if (!change) {
        repaintPasses();
        return;
    }
    // Nothing moved: one pixel still repaints, so the frame is taken and the next one goes out.
    const QRect area = change->isEmpty() ? QRect(back_->rect().center(), QSize(1, 1)) : *change;
    back_->update(area);
    front_->update(area);
}

void AvatarDecoration::refreshPicture() {
    if (!child_ || child_->width() <= 0 || child_->height() <= 0) {
        return;
    }
    renderingPicture_ = true;
    picture_ = renderWidget(child_, StepImage::ratioOf(this), true);
    renderingPicture_ = false;
    pictureAge_ = 0;
}

void AvatarDecoration::paintPass(QPainter& painter, bool front, const QRectF& box) {
    if (held()) {
        if (front) {
            step_->paint(painter, box, [this, box](QPainter& p) { paintComposite(p, box); });
        }
        return;
    }
    if (front && step_ != nullptr) {
        step_->release();
    }
    const DecorationPainter pass = painterFor(front);
    // A frame drawn ahead is laid straight onto the surface: through a canvas it would first be
    // copied into the canvas's own buffer, an image of the pass's size made and cleared at every step.
    if (paintAhead(painter, pass, box)) {
        return;
    }
    canvas::RasterCanvas canvas(painter);
    pass.paint(canvas, box);
    canvas.end();
}

bool AvatarDecoration::paintAhead(QPainter& painter, const DecorationPainter& pass, const QRectF& box) {
    if (!pass.animating || pass.clock == nullptr || !ahead::enabled() || glitch() || !cacheable()) {
        return false;
    }
    const QTransform m = painter.worldTransform();
    if (m.type() > QTransform::TxTranslate) {
        return false;
    }
    if (!frames_) {
        frames_ = std::make_unique<DecorationFrames>(
            FrameStamps::Decoration{borderId_, drawnEffectId(), radius_, arts_});
    }
    if (!frames_->drawsAhead()) {
        return false;
    }
    const QPaintDevice* device = painter.device();
    const std::optional<DecorationFrames::Place> place =
        aheadPlace(m.dx(), m.dy(), device != nullptr ? device->devicePixelRatio() : 1.0, box);
    if (!place) {
        return false;
    }
    const double t = pass.clock->value();
    // A frame made for a step the clock skipped shows for this one, and the frame shown stays while
    // a later one is being drawn: drawing this step here would make the UI thread later still, for a
    // frame about as late.
    const bool shown = frames_->show(t, *place, false, ahead::kLateWithin) != DecorationFrames::Shown::none;
    if (shown) {
        frames_->compose(painter, pass.front);
        ++passesFromAhead_;
    }
    if (pass.front) {
        if (const std::optional<double> next = nextTime(*pass.clock)) {
            frames_->startNext(t, *next, *place);
        }
    }
    return shown;
}

std::optional<double> AvatarDecoration::nextTime(const CosmeticClock& clock) const {
    CosmeticClockScope* scope = CosmeticClockScope::of(this);
    return scope != nullptr ? scope->nextOf(clock) : clock.next();
}

std::optional<DecorationFrames::Place> AvatarDecoration::aheadPlace(double dx, double dy, double scale,
                                                                    const QRectF& box) const {
    // The images cover the overlay (what the pass may paint into) on whole device pixels, so
    // composing one copies its pixels; they are drawn as on the surface, with its pixel ratio.
    const int g = overlayGrowth();
    const QRectF area = box.adjusted(-g, -g, g, g);
    const double left = std::floor((area.left() + dx) * scale);
    const double top = std::floor((area.top() + dy) * scale);
    const double width = std::ceil((area.right() + dx) * scale) - left;
    const double height = std::ceil((area.bottom() + dy) * scale) - top;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || width > 4096 ||
        height > 4096) {
        return std::nullopt;
    }
    return DecorationFrames::Place{box.center(), QPointF(left / scale - dx, top / scale - dy), scale,
                                   QSize(int(width), int(height)), scale};
}

void AvatarDecoration::primeAhead() {
    // The view just showed: its passes paint with the rest of the window, which keeps the UI thread
    // busy a while (layout, text, the card under it). The first frame is drawn on a worker meanwhile,
    // for the place the passes paint at in a window's surface; the first pass to paint takes it,
    // waiting for it only when it is still being drawn. Painted anywhere else, it is not used.
    if (!back_ || !front_ || !isVisible() || held() || glitch() || !cacheable() || !ahead::enabled()) {
        return;
    }
    const DecorationPainter pass = painterFor(true);
    if (!pass.animating || pass.clock == nullptr) {
        return;
    }
    if (!frames_) {
        frames_ = std::make_unique<DecorationFrames>(
            FrameStamps::Decoration{borderId_, drawnEffectId(), radius_, arts_});
    }
    if (!frames_->drawsAhead() || frames_->busy() || !frames_->shownImage(true).isNull()) {
        return;
    }
    const int g = overlayGrowth();
    if (const std::optional<DecorationFrames::Place> place =
            aheadPlace(0, 0, StepImage::ratioOf(this), QRectF(g, g, width(), height()))) {
        frames_->startAt(pass.clock->value(), *place);
    }
}

void AvatarDecoration::paintComposite(QPainter& painter, const QRectF& box) {
    canvas::RasterCanvas canvas(painter);
    painterFor(false).paint(canvas, box);
    if (child_) {
        renderingPicture_ = true;
        const QImage picture = renderWidget(child_, StepImage::ratioOf(this), true);
        renderingPicture_ = false;
        const QPointF at = box.topLeft() + QPointF(child_->pos());
        const QSizeF size = child_->size();
        auto draw = [&](Canvas& c, QPointF offset) { drawPicture(c, picture, offset, size); };
        if (glitch_) {
            glitch_->box().paint(canvas, at, size, draw, GlitchBox::canRender(child_));
        } else {
            draw(canvas, at);
        }
    }
    painterFor(true).paint(canvas, box);
    canvas.end();
}

bool AvatarDecoration::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
            dependenciesChanged();
            break;
        case QEvent::Hide:
            if (frames_) {
                frames_->settle();
            }
            follow();
            break;
        case QEvent::Show:
            follow();
            primeAhead();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void AvatarDecoration::watchPicture(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* inner : widget->findChildren<QWidget*>()) {
        inner->installEventFilter(this);
    }
}

bool AvatarDecoration::inPicture(const QObject* watched) const {
    for (const QObject* o = watched; o != nullptr && o != this; o = o->parent()) {
        if (o == child_) {
            return true;
        }
    }
    return false;
}

bool AvatarDecoration::eventFilter(QObject* watched, QEvent* event) {
    // The picture holds the avatar with everything inside it (a photo over the initials): while it is
    // shown from the picture, none of them paints on its own, so a tick of the passes over them
    // repaints one image and not each of them.
    if (watched != child_ && !renderingPicture_ && child_ && inPicture(watched)) {
        switch (event->type()) {
            case QEvent::ChildAdded:
                if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                    watchPicture(added);
                }
                picture_ = QImage();
                break;
            case QEvent::Paint:
                if (held() || (pictureCached() && !picture_.isNull())) {
                    return true;  // drawn within the held image or the picture
                }
                break;
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
                picture_ = QImage();
                break;
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == child_ && event->type() == QEvent::ChildAdded) {
        if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            watchPicture(added);
        }
        picture_ = QImage();
    }
    if (watched == child_ && !renderingPicture_) {
        switch (event->type()) {
            case QEvent::Paint:
                if (held()) {
                    return true;  // drawn within the held image
                }
                if (pictureCached() && !picture_.isNull()) {
                    QPainter painter(child_);
                    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(child_->size())), picture_);
                    return true;
                }
                break;
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
            case QEvent::FontChange:
                picture_ = QImage();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the painted list's rows ----

bool AvatarDecoration::paintInRow(QPainter& painter, const QRectF& box, const RowDecoration& d,
                                  const std::function<void(QPainter&)>& avatar) {
    const std::optional<QString> effectId = d.effectsShown ? d.effectId : std::nullopt;
    const AvatarArtPair arts = SharedAvatarArts::of(d.borderId, effectId, d.radius);
    painter.save();
    painter.translate(box.topLeft());
    const QRectF local(QPointF(0, 0), box.size());
    if (!arts.border && !arts.effect) {
        if (avatar) {
            avatar(painter);
        }
        painter.restore();
        return false;
    }
    DecorationPainter pass;
    pass.border = arts.border;
    pass.effect = arts.effect;
    pass.radius = d.radius;
    pass.animating = d.animate && d.scope != nullptr && CosmeticMotionScope::animatesOf(d.scope->root());
    const CosmeticClock* clock = d.scope != nullptr ? &d.scope->shared().clock() : nullptr;
    pass.clock = clock;
    const bool isGlitch = dynamic_cast<const GlitchEffect*>(arts.effect.get()) != nullptr;
    const bool cacheable =
        (!arts.border || arts.border->canCache()) && (!arts.effect || arts.effect->canCache());
    if (d.stillAsPicture && !isGlitch && cacheable) {
        pass.stillKey = idText(d.borderId) + QLatin1Char('+') + idText(effectId);
        pass.pixelRatio = d.pixelRatio;
    }
    // Moving with still pictures allowed, both passes come from the frame every row of this decoration
    // shares at this time, the next one drawn ahead.
    const bool stamped = pass.stillKey && pass.animating && clock != nullptr;
    const FrameStamps::Decoration stamp{d.borderId, effectId, d.radius, arts};
    // Rows that bake their first stills show the plain avatar until they are back; moving, they show
    // the still until the first frame, drawn ahead, is there.
    const bool baked = d.stillsBaked && pass.stillKey;
    if (baked && !StillDecorations::awaitBaked(stamp, local.center(), d.pixelRatio,
                                               std::hypot(painter.worldTransform().m11(),
                                                          painter.worldTransform().m12()),
                                               d.stillsBaked)) {
        if (avatar) {
            avatar(painter);
        }
        painter.restore();
        return false;
    }
    auto paintStill = [&](bool front) {
        painter.save();
        clipToDecoration(painter, local.center(), d.radius);
        DecorationPainter still = pass;
        still.front = front;
        still.animating = false;
        still.paint(painter, local);
        painter.restore();
    };
    auto paintPass = [&](bool front) {
        if (stamped) {
            FrameStamps::draw(
                painter, stamp, front, clock->value(), d.scope->nextOf(*clock), local.center(), d.pixelRatio,
                baked ? std::function<void()>([&] { paintStill(front); }) : std::function<void()>());
            return;
        }
        painter.save();
        if (!isGlitch) {
            clipToDecoration(painter, local.center(), d.radius);
        }
        pass.front = front;
        pass.paint(painter, local);
        painter.restore();
    };
    paintPass(false);
    if (isGlitch && avatar) {
        QImage picture(int(std::ceil(box.width() * d.pixelRatio)),
                       int(std::ceil(box.height() * d.pixelRatio)), QImage::Format_ARGB32_Premultiplied);
        picture.fill(0);
        picture.setDevicePixelRatio(d.pixelRatio);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            avatar(p);
        }
        RenderGlitchBox glitch(pass.animating, const_cast<CosmeticClock*>(clock), d.radius);
        canvas::RasterCanvas canvas(painter);
        glitch.paint(canvas, QPointF(0, 0), box.size(),
                     [&](Canvas& c, QPointF offset) { drawPicture(c, picture, offset, box.size()); });
        canvas.end();
    } else if (avatar) {
        avatar(painter);
    }
    paintPass(true);
    painter.restore();
    return true;
}

std::optional<QRectF> AvatarDecoration::stepRectInRow(const QRectF& box, const RowDecoration& d,
                                                      double seconds) {
    // Without drawing ahead each frame is drawn as it is painted: nothing tells beforehand where it
    // differs.
    if (!ahead::enabled()) {
        return std::nullopt;
    }
    // Drawn from the frames every row of the decoration shares only as `paintInRow` draws them.
    const std::optional<QString> effectId = d.effectsShown ? d.effectId : std::nullopt;
    const AvatarArtPair arts = SharedAvatarArts::of(d.borderId, effectId, d.radius);
    if ((!arts.border && !arts.effect) || !d.stillAsPicture || d.scope == nullptr || !d.animate ||
        dynamic_cast<const GlitchEffect*>(arts.effect.get()) != nullptr ||
        (arts.border && !arts.border->canCache()) || (arts.effect && !arts.effect->canCache()) ||
        !CosmeticMotionScope::animatesOf(d.scope->root())) {
        return std::nullopt;
    }
    const QRectF local(QPointF(0, 0), box.size());
    const std::optional<QRectF> moves = FrameStamps::stepRect(
        FrameStamps::Decoration{d.borderId, effectId, d.radius, arts}, local.center(), d.pixelRatio, seconds);
    if (!moves) {
        return std::nullopt;
    }
    return moves->translated(box.topLeft());
}

}  // namespace zt::cosmetics
