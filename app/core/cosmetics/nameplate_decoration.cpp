/*
 * Paints a decorative plate behind a child widget and gives that child a theme whose text and
 * surfaces read over the plate. Changes of id, ancestors or theme lead to `applyTheme`, while
 * clock ticks, finished bakes and newly ready shader images just mark the layer changed and ask
 * for a repaint. `paintEvent` gets a plate object from `bakes_`; with none to hand it paints a
 * plain plate, and a moving plate goes through `NameplateRowAhead`. That class shows a frame
 * rendered earlier for the current step and starts the frame for the next one. `NameplateSample`
 * wraps the whole in a fixed-size preview with drawn placeholders as the child.
 */
#include "core/cosmetics/nameplate_decoration.h"

#include <QEvent>
#include <QPainter>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cosmetics/baked_halo.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/plate_bakes.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/step_image.h"
#include "core/performance/frame_timings.h"
#include "core/theme/contrast.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

QColor q(canvas::Color c) {
    return c.toQColor();
}

QColor withOpacity(canvas::Color c, double opacity) {
    return q(c.withOpacity(opacity));
}

// The base accent when it stands out against the calm colour (contrast 3 or more), else the ink.
QColor accent(const QColor& base, const QColor& calm, const QColor& ink) {
    // Validity is tested first, so an unset base colour falls back to the ink without a contrast
    // being worked out for it.
    return base.isValid() && contrastRatio(base, calm) >= 3.0 ? base : ink;
}

void inkColours(ThemeColors& colours, const QColor& primary, const QColor& secondary, const QColor& ink,
                const QColor& muted, const QColor& tone) {
    colours.ink = ink;
    colours.inkMuted = muted;
    colours.primary = primary;
    colours.secondary = secondary;
    colours.surface = tone;
    colours.surfaceMuted = tone;
}

QColor toneOf(const NameplateArt& art) {
    // Moves the calm colour towards opaque white, a little for dark art and most of the way for
    // light. A dark channel of 40 ends near 62 (40 + 0.1 × 215), a light one of 200 near 236 (200
    // + 0.65 × 55).
    return q(canvas::Color::lerp(art.calm(), 0xFFFFFFFFu, art.isDark() ? 0.1 : 0.65));
}

// Where a row's plate falls on the device: the pixel its image starts at, the plate's offset within
// that pixel, and the image's size in pixels.
struct Placement {
    QPoint pixel;
    QPointF offset;
    QSize pixels;
};

// None when an image composed there would not give the pixels of painting the plate onto the row
// (`ahead::composesAtRatio`); the plate's place between device pixels is drawn into the image.
std::optional<Placement> placementOf(const QPainter& painter, const QRectF& plate, double ratio) {
    if (!cosmetics::ahead::composesAtRatio(painter, ratio)) {
        return std::nullopt;
    }
    const QTransform device = painter.deviceTransform();
    const QPointF at = device.map(plate.topLeft());
    // The size counts from the start of the pixel that holds the corner, so a partly covered pixel
    // on either edge gets room. A corner at x = 10.3 with a plate 100 wide at ratio 1.5 needs
    // ceil(0.3 + 150) = 151 pixels.
    const double w = std::ceil(at.x() - std::floor(at.x()) + plate.width() * ratio);
    const double h = std::ceil(at.y() - std::floor(at.y()) + plate.height() * ratio);
    constexpr double kLargest = 4096;
    // These limits must come before the casts to int below, which are undefined for values out of
    // range. The size tests are written as negated ranges so that a NaN fails them too.
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || std::abs(at.x()) > 1e6 ||
        std::abs(at.y()) > 1e6 || !(w >= 1 && w <= kLargest) || !(h >= 1 && h <= kLargest)) {
        return std::nullopt;
    }
    Placement p;
    p.pixel = QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
    // Both parts lie from 0 up to but not including 1, since the floor was taken on each axis,
    // also for negative positions: -2.25 gives pixel -3 and offset 0.75.
    p.offset = at - QPointF(p.pixel);
    p.pixels = QSize(int(w), int(h));
    return p;
}

// The plate drawn as the row draws it, into an image of device pixels whose (0, 0) lies `offset`
// before the plate's corner; into `reuse` when it fits and nothing else holds it. Reads only what
// it is given, so it may run on a worker.
QImage drawRowFrame(NameplateArt& art, QImage reuse, QSize pixels, QPointF offset, QSizeF size, double radius,
                    bool clip, double ratio, double seconds) {
    QImage image;
    // An image that shares its pixels would be copied by Qt on the first write, so reusing it
    // would save nothing. A null `reuse` fails the size test and leads to a new image.
    if (reuse.size() == pixels && reuse.isDetached()) {
        image = std::move(reuse);
    } else {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    // A reused image still holds an older frame and a new one holds undefined pixels. Both must
    // start transparent, or leftovers would show wherever the plate does not paint.
    image.fill(0);
    {
        canvas::RasterCanvas canvas(image);
        // The offset is in device pixels, so it is applied before the scale. The other way round,
        // an offset of 0.5 at ratio 2 would move the plate by a whole pixel.
        canvas.translate(offset.x(), offset.y());
        canvas.scale(ratio, ratio);
        // Only the inside is drawn here. `NameplateRowAhead::paint` lays the image from
        // `drawRowRim` over the composed frame.
        NameplatePainter(art, seconds, radius, clip, ratio).paintInside(canvas, size);
        canvas.end();
    }
    return image;
}

// The plate's hairline rim as the row draws it, into a clear image placed as `drawRowFrame`'s.
QImage drawRowRim(NameplateArt& art, QSize pixels, QPointF offset, QSizeF size, double radius, bool clip,
                  double ratio) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    canvas::RasterCanvas canvas(image);
    canvas.translate(offset.x(), offset.y());
    canvas.scale(ratio, ratio);
    NameplatePainter(art, std::nullopt, radius, clip, ratio).paintRim(canvas, size);
    canvas.end();
    return image;
}

// `frame` with its pixel (0, 0) on device pixel `pixel`, one to one.
void composeRowFrame(QPainter& painter, const QImage& frame, QPoint pixel) {
    canvas::drawImageInBands(painter, pixel, frame);
}

}  // namespace

// ---- NameplateDecoration ----

NameplateDecoration::NameplateDecoration(QWidget* child, std::optional<QString> nameplateId, QMarginsF insets,
                                         std::optional<qreal> radius, bool clip, bool animate,
                                         QWidget* parent)
    : QWidget(parent),
      child_(child),
      id_(std::move(nameplateId)),
      insets_(insets),
      radius_(radius),
      clip_(clip),
      animate_(animate),
      art_(nameplateArtFor(id_)),
      ticking_(new CosmeticTicking(this)),
      layer_(new cosmetics::StepImage(this)),
      content_(new HaloBake({}, 1, child, this)),
      bakes_(std::make_unique<BakedPlates>(
          [this](const QStringList&) {
              // While scrolling, `paintEvent` paints through `layer_`, so the layer has to be told
              // that its picture is out of date before the repaint is asked for.
              layer_->markChanged();
              update(plateRect().toAlignedRect());
              Q_EMIT baked();
          },
          1)),
      // A plate seldom shows at more than one size at a time: a resize's last frame is let go.
      ahead_(std::make_unique<NameplateRowAhead>(2)) {
    auto* layout = new QVBoxLayout(this);
    // The content fills the whole widget. The insets shrink just the plate behind it, in
    // `plateRect`.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // The parent paints first and the content lies over it, so a system background on the content
    // would cover the plate.
    content_->setAttribute(Qt::WA_NoSystemBackground);
    connect(ticking_, &CosmeticTicking::ticked, this, [this] {
        if (animating()) {
            layer_->markChanged();
            // `toAlignedRect` rounds outwards, so the partly covered edge pixels are repainted
            // too: a plate from 2.5 to 97.5 updates 2 to 98.
            update(plateRect().toAlignedRect());
        }
    });
    // Runs for a still plate as well, which has no tick to repaint it when an image arrives.
    connect(&cosmetics::ShaderImages::instance(), &cosmetics::ShaderImages::ready, this, [this] {
        if (art_) {
            layer_->markChanged();
            update(plateRect().toAlignedRect());
        }
    });
    connect(&ThemeScope::app(), &ThemeScope::appThemeChanged, this, [this] { applyTheme(); });
    // Comes last because it uses the ticking, layer and content objects and installs the first
    // theme.
    dependenciesChanged();
}

NameplateDecoration::~NameplateDecoration() = default;

bool NameplateDecoration::draws(const QString& id) {
    return nameplateArtFor(id) != nullptr;
}

bool NameplateDecoration::draws(const std::optional<QString>& id) {
    return nameplateArtFor(id) != nullptr;
}

// The art is looked up before `configure`, which reads it to decide on ticking and to derive the
// theme. `ahead_` needs no clearing here, because its kinds are matched by id and one for the old
// id is not found for the new one.
void NameplateDecoration::setNameplateId(std::optional<QString> nameplateId) {
    if (nameplateId == id_) {
        return;
    }
    id_ = std::move(nameplateId);
    art_ = nameplateArtFor(id_);
    bakes_->clear();  // baked for the old id
    layer_->markChanged();
    configure();
    update();
}

void NameplateDecoration::setAnimate(bool animate) {
    if (animate != animate_) {
        animate_ = animate;
        configure();
        update();
    }
}

// An empty radius goes back to the theme's scaled default. The derived theme does not depend on
// the radius, so a repaint is enough.
void NameplateDecoration::setRadius(std::optional<qreal> radius) {
    if (radius != radius_) {
        radius_ = radius;
        layer_->markChanged();
        update();
    }
}

QRectF NameplateDecoration::plateRect() const {
    return QRectF(rect()).marginsRemoved(insets_);
}

// Only the default of 14 follows the theme: a radius scale of 0.5 gives 7. A radius set by the
// caller is used as it is, so a caller that wants scaling must do it, as `NameplateSample` does.
qreal NameplateDecoration::plateRadius() const {
    return radius_ ? *radius_ : 14 * zt(this).radiusScale;
}

bool NameplateDecoration::animating() const {
    return ticking_->animating() && art_ != nullptr;
}

// Looks up again everything that comes from the widget's ancestors or screen: motion scope, capped
// pace, scrolling and pixel ratio. `event` calls it when the parent or screen changes and on show,
// and the motion scope calls it through its own signal.
void NameplateDecoration::dependenciesChanged() {
    CosmeticMotionScope* motion = CosmeticMotionScope::nearest(this);
    if (motion != motion_) {
        // The connection is replaced only when the nearest scope is another one. Repeated calls
        // therefore do not pile up connections, and a plate moved elsewhere stops answering to its
        // former scope.
        QObject::disconnect(motionChanged_);
        motion_ = motion;
        if (motion != nullptr) {
            motionChanged_ =
                connect(motion, &CosmeticMotionScope::changed, this, [this] { dependenciesChanged(); });
        }
    }
    capped_ = CosmeticMotionScope::cappedPaceOf(this) != nullptr;
    scrolling_ = CosmeticClockScope::scrollingOf(this);
    layer_->setHeld(scrolling_);
    content_->setPixelRatio(cosmetics::StepImage::ratioOf(this));
    // Must follow the update of `capped_`, which `applyTheme` reads for the theme and the halo.
    configure();
}

void NameplateDecoration::configure() {
    ticking_->sync(animate_ && art_ != nullptr);
    applyTheme();
}

void NameplateDecoration::applyTheme() {
    // Installing a theme on the content can send change events. The flag turns a nested call into
    // a no-op rather than letting it start another install.
    if (applying_) {
        return;
    }
    applying_ = true;
    if (art_) {
        const std::shared_ptr<const ToolkitTheme> base = ThemeScope::of(this);
        // The theme carries the baked-halo marker in place of real text shadows, and the halo
        // itself goes to `content_` through `setHalo` below. Both use `capped_`, so they stay in
        // step.
        auto inked = std::make_shared<const ToolkitTheme>(inkedTheme(*base, *art_, capped_, true));
        const std::shared_ptr<const ToolkitTheme> owned = ThemeScope::ownedBy(content_);
        // Compared by value, since `inked` is a new object on every call and its pointer would
        // always differ. An equal theme is not installed again.
        if (!owned || !(*owned == *inked)) {
            ThemeScope::install(content_, inked);
        }
        content_->setHalo(haloOf(*art_, capped_));
    } else {
        // Without art, the theme installed earlier is removed so that the child no longer wears
        // inks chosen for a plate.
        if (ThemeScope::ownedBy(content_)) {
            ThemeScope::install(content_, nullptr);
        }
        content_->setHalo({});
    }
    applying_ = false;
}

bool NameplateDecoration::event(QEvent* event) {
    // The base class handles the event first, so the lookups below see the widget after its own
    // handling.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::ScreenChangeInternal:
            dependenciesChanged();
            break;
        case QEvent::PaletteChange:
            // The theme above changed.
            applyTheme();
            break;
        default:
            break;
    }
    return handled;
}

void NameplateDecoration::paintEvent(QPaintEvent*) {
    if (!art_) {
        return;
    }
    const QRectF box = plateRect();
    if (!(box.width() > 0) || !(box.height() > 0)) {
        return;
    }
    const bool moving = animating();
    // Only moving plates are timed. The timer is declared before the painter and so destroyed
    // after it, which keeps the painter's end within the timer's life.
    std::optional<PaintTimer> timer;
    if (moving) {
        timer.emplace();
    }
    QPainter painter(this);
    const double ratio = cosmetics::StepImage::ratioOf(this);
    const double radius = plateRadius();
    NameplateArt* art = art_.get();
    if (id_) {
        const std::optional<double> seconds =
            moving ? std::optional<double>(ticking_->clock().value()) : std::nullopt;
        // A still plate passes no time. A null result means that no plate is ready: `art_` then
        // supplies the plain plate's look until the bake callback asks for another paint.
        art = bakes_->plateFor(*id_, *art_, PlateBakeInputs::of(box.size(), radius, clip_, ratio, seconds));
    }
    waiting_ = art == nullptr;
    const auto draw = [&](QPainter& p) {
        if (art == nullptr) {
            paintPlainPlate(p, box, *art_, radius, clip_, ratio);
            return;
        }
        if (moving && id_) {
            // The next step's frame is drawn ahead (with a plate object of its own, not `art`).
            const CosmeticClock& clock = ticking_->clock();
            // `art` serves when the row must be painted straight, as on a step whose frame did not
            // arrive in time.
            ahead_->paint(p, box, *id_, *art, clock.value(), clock.next(), radius, clip_, ratio);
            return;
        }
        NameplatePainter plate(*art, nullptr, false, radius, clip_, ratio);
        paintPlate(p, box, plate);
    };
    // Outside a scroll scope the plate is painted straight onto the widget. Inside one the same
    // lambda is handed to `layer_`, so it must draw on the painter it is given and not on the
    // outer one.
    if (scrolling_ == nullptr) {
        draw(painter);
    } else {
        layer_->paint(painter, box, draw);
    }
}

void NameplateDecoration::paintPlate(QPainter& painter, const QRectF& plate, NameplatePainter& platePainter) {
    painter.save();
    painter.translate(plate.topLeft());
    {
        // The canvas draws on the painter itself, so it is ended and destroyed before `restore`
        // takes the translation away.
        canvas::RasterCanvas canvas(painter);
        platePainter.paint(canvas, plate.size());
        canvas.end();
    }
    painter.restore();
}

void NameplateDecoration::paintRowPlate(QPainter& painter, const QRectF& plate, NameplateArt& art,
                                        std::optional<double> seconds, double radius, bool clip,
                                        double pixelRatio) {
    NameplatePainter platePainter(art, seconds, radius, clip, pixelRatio);
    paintPlate(painter, plate, platePainter);
}

void NameplateDecoration::paintPlainPlate(QPainter& painter, const QRectF& plate, NameplateArt& art,
                                          double radius, bool clip, double pixelRatio) {
    painter.save();
    painter.translate(plate.topLeft());
    {
        canvas::RasterCanvas canvas(painter);
        NameplatePainter(art, nullptr, false, radius, clip, pixelRatio).paintPlain(canvas, plate.size());
        canvas.end();
    }
    painter.restore();
}

// ---- NameplateRowAhead ----

struct NameplateRowAhead::Kind {
    // The fields from `id` to `offset` are the key that `kindOf` compares. The offset belongs to
    // it because it is drawn into the frame: rows at x = 10.25 and 20.25 can share one image, rows
    // at 10.25 and 20.5 cannot.
    QString id;
    QSizeF size;
    double radius = 0;
    bool clip = false;
    double ratio = 1;
    QPointF offset;
    // The kind's own plate object: a worker's while a render is out.
    std::unique_ptr<NameplateArt> art;
    // The step the rows were last painted at, and whether they show `shown` there (else they were
    // painted straight); `spare` is the frame before, which the next render draws into.
    std::optional<double> at;
    // The ready count of shader images at that paint. A new count makes the same time count as a
    // new step.
    quint64 atInputs = 0;
    bool showing = false;
    QImage shown;
    QImage spare;
    // The rim over the composed frame: the same every step, so drawn once (stroking a rounded rect
    // costs more than laying its image), and for the plate's dark or light rim.
    QImage rim;
    bool rimDark = false;
    // Last, so it settles before the plate object it draws with goes.
    cosmetics::FrameAhead<QImage> ahead;
};

// At least one kind is kept, so `kindOf` does not try to erase from an empty list.
NameplateRowAhead::NameplateRowAhead(int capacity) : capacity_(std::max(1, capacity)) {}

NameplateRowAhead::~NameplateRowAhead() = default;

// Finds or makes the kind for these values, and returns null for art that does not draw ahead. The
// returned pointer is good only until a later call evicts that kind.
NameplateRowAhead::Kind* NameplateRowAhead::kindOf(const QString& id, QSizeF size, double radius, bool clip,
                                                   double ratio, QPointF offset) {
    const auto same = [&](const std::unique_ptr<Kind>& k) {
        // The offsets are compared by coordinate because `QPointF`'s own equality is fuzzy.
        return k->id == id && k->size == size && k->radius == radius && k->clip == clip &&
               k->ratio == ratio && k->offset.x() == offset.x() && k->offset.y() == offset.y();
    };
    if (auto found = std::find_if(kinds_.begin(), kinds_.end(), same); found != kinds_.end()) {
        // Moves the match to the back, so the front is the kind unused for longest: finding A in
        // A, B, C leaves B, C, A. Eviction below takes the front.
        std::rotate(found, found + 1, kinds_.end());
        return kinds_.back().get();
    }
    // Each kind gets its own plate object, which a worker can draw with while the caller's is
    // painting.
    std::unique_ptr<NameplateArt> art = nameplateArtFor(id);
    if (!art || !art->drawsAhead()) {
        return nullptr;
    }
    auto kind = std::make_unique<Kind>();
    kind->id = id;
    kind->size = size;
    kind->radius = radius;
    kind->clip = clip;
    kind->ratio = ratio;
    kind->offset = offset;
    kind->art = std::move(art);
    if (int(kinds_.size()) >= capacity_) {
        kinds_.erase(kinds_.begin());
    }
    kinds_.push_back(std::move(kind));
    return kinds_.back().get();
}

void NameplateRowAhead::paint(QPainter& painter, const QRectF& plate, const QString& id, NameplateArt& art,
                              std::optional<double> seconds, std::optional<double> next, double radius,
                              bool clip, double pixelRatio) {
    const QSizeF size = plate.size();
    std::optional<Placement> at;
    if (seconds && art.drawsAhead() && cosmetics::ahead::enabled() && size.width() > 0 && size.height() > 0) {
        at = placementOf(painter, plate, pixelRatio);
    }
    Kind* kind = at ? kindOf(id, size, radius, clip, pixelRatio, at->offset) : nullptr;
    if (kind == nullptr) {
        NameplateDecoration::paintRowPlate(painter, plate, art, seconds, radius, clip, pixelRatio);
        return;
    }
    const double t = *seconds;
    const quint64 inputs = cosmetics::ShaderImages::instance().readyCount();
    // The first row of the kind in a step takes the frame; the others show it, or paint straight as
    // the first did.
    if (!(kind->at && std::abs(*kind->at - t) <= cosmetics::ahead::kSameTime && kind->atInputs == inputs)) {
        // Recorded whether or not a frame is found, so later rows in this step skip the take and
        // follow the first row's choice. Otherwise one row could show the composed frame and its
        // neighbour a straight painting.
        kind->at = t;
        kind->atInputs = inputs;
        kind->showing = false;
        if (std::optional<QImage> frame = kind->ahead.take(t, inputs)) {
            // The new frame becomes `shown` and the one it replaces becomes `spare`. With frame 1
            // shown and frame 2 taken, 2 is shown and the render started below may draw into 1.
            kind->spare = std::exchange(kind->shown, std::move(*frame));
            kind->showing = true;
            ++taken_;
        }
    }
    if (kind->showing) {
        composeRowFrame(painter, kind->shown, at->pixel);
        // The rim is a hairline over the plate's edge: laid here over the composed plate, its pixels
        // blend once rather than into the frame's soft edge and again onto the row.
        if (kind->rim.isNull() || kind->rimDark != art.isDark()) {
            kind->rim = drawRowRim(art, at->pixels, at->offset, size, radius, clip, pixelRatio);
            kind->rimDark = art.isDark();
        }
        composeRowFrame(painter, kind->rim, at->pixel);
        ++composed_;
    } else {
        // Uses the caller's `art`, as the kind's own plate object may be in a worker's hands.
        NameplateDecoration::paintRowPlate(painter, plate, art, seconds, radius, clip, pixelRatio);
    }
    // Nothing is started when there is no next step, when it falls at the time just painted, or
    // while a render is still out. Later rows of the same step thus do not start a second one.
    if (next && std::abs(*next - t) > cosmetics::ahead::kSameTime && !kind->ahead.busy()) {
        // Everything but the plate object is captured by value or moved in, so the worker does not
        // touch the `Kind` or the caller's variables. The plate pointer stays valid because
        // `ahead` is destroyed before `art`.
        kind->ahead.start(*next, inputs,
                          [plateArt = kind->art.get(), reuse = std::move(kind->spare), pixels = at->pixels,
                           offset = at->offset, size, radius, clip, pixelRatio](double when) mutable {
                              return drawRowFrame(*plateArt, std::move(reuse), pixels, offset, size, radius,
                                                  clip, pixelRatio, when);
                          });
    }
}

QList<TextShadow> NameplateDecoration::haloOf(const NameplateArt& art, bool capped) {
    const canvas::Color calm = art.calm();
    if (capped) {
        return {TextShadow{q(calm), QPointF(0, 0), 6}};
    }
    QList<TextShadow> halo{{withOpacity(calm, 0.7), QPointF(0, 0), 12},
                           {withOpacity(calm, 0.9), QPointF(0, 0), 5}};
    // Eight directions form a ring about one pixel out: a diagonal of 0.7 and 0.7 is 0.99 long.
    // With the two soft shadows above, the full halo has ten entries, against one when capped.
    const QPointF hairlines[] = {{1, 0},     {-1, 0},     {0, 1},      {0, -1},
                                 {0.7, 0.7}, {-0.7, 0.7}, {0.7, -0.7}, {-0.7, -0.7}};
    for (const QPointF& offset : hairlines) {
        halo.append(TextShadow{q(calm), offset, 0.8});
    }
    return halo;
}

// Changes the tokens' colours alone; the rest, radius scale included, stays as in `base`.
ZtTokens NameplateDecoration::inkedTokens(const ZtTokens& base, const NameplateArt& art) {
    const QColor ink = q(art.ink());
    const QColor calm = q(art.calm());
    ZtTokens t = base;
    inkColours(t.colors, accent(base.colors.primary, calm, ink), accent(base.colors.secondary, calm, ink),
               ink, q(art.inkMuted()), toneOf(art));
    return t;
}

QColor NameplateDecoration::inkedAccent(const QColor& base, const NameplateArt& art) {
    return accent(base, q(art.calm()), q(art.ink()));
}

QColor NameplateDecoration::chipOf(const NameplateArt& art, bool capped) {
    // The capped chip is more opaque, and `inkedTheme` gives it no backdrop blur, while the other
    // is paired with a blur of 8.
    return withOpacity(art.calm(), capped ? 0.75 : 0.66);
}

// Starts from a copy of `base`, so whatever is not set below keeps the page's value. `bakedHalo`
// chooses between the marker, for content whose halo is baked, and the real list of shadows.
ToolkitTheme NameplateDecoration::inkedTheme(const ToolkitTheme& base, const NameplateArt& art, bool capped,
                                             bool bakedHalo) {
    const QColor ink = q(art.ink());
    const QColor muted = q(art.inkMuted());
    const QColor calm = q(art.calm());
    const QColor tone = toneOf(art);
    const QColor chip = chipOf(art, capped);
    const TextShadows shadows =
        bakedHalo ? HaloBake::marker() : std::make_shared<const QList<TextShadow>>(haloOf(art, capped));

    ToolkitTheme t = base;
    ColorScheme& c = t.scheme;
    const QColor primary = accent(base.scheme.primary, calm, ink);
    const QColor secondary = accent(base.scheme.secondary, calm, ink);
    // An unset tertiary takes the base's secondary before the contrast test, so it falls to the
    // ink only when that is unset or too close to the calm colour.
    const QColor tertiary =
        accent(base.scheme.tertiary.isValid() ? base.scheme.tertiary : base.scheme.secondary, calm, ink);
    c.onSurface = ink;
    c.onSurfaceVariant = muted;
    c.primary = primary;
    c.secondary = secondary;
    c.tertiary = tertiary;
    c.outline = muted;
    c.surface = tone;
    c.surfaceContainerLow = tone;
    c.surfaceContainer = tone;
    c.surfaceContainerHigh = tone;
    c.surfaceContainerHighest = tone;
    if (t.tokens) {
        // Stock widgets read text and surfaces from the palette, which reads the tokens' colours.
        inkColours(t.tokens->colors, primary, secondary, ink, muted, tone);
    }

    t.textShadows = shadows;
    // Large labels keep the base theme's shadows and do not take the plate's halo.
    t.labelLargeShadows = base.labelLargeShadows;

    t.popupMenu.color = tone;
    t.popupMenu.surfaceTint = Qt::transparent;
    t.popupMenu.text = ink;
    t.menuBackground = tone;
    t.menuSurfaceTint = Qt::transparent;
    t.dialog.background = tone;
    t.bottomSheet.background = tone;
    t.bottomSheet.modalBackground = tone;
    t.icon = muted;

    const double blur = capped ? 0 : 8;
    t.iconButton.foreground = muted;
    t.iconButton.background = chip;
    t.iconButton.side = withOpacity(art.ink(), 0.2);
    t.iconButton.sideWidth = 0.7;
    t.iconButton.backdropBlur = blur;
    t.outlinedButton.foreground = ink;
    t.outlinedButton.side = withOpacity(art.ink(), 0.45);
    t.outlinedButton.sideWidth = 1;
    t.outlinedButton.background = chip;
    t.outlinedButton.backdropBlur = blur;
    // Text buttons on the plate (Approve and Reject on a join request) stand on a chip like its other
    // buttons, in its accent rather than the page's, so they read over any art.
    t.textButton.foreground = primary;
    t.textButton.background = chip;
    t.textButton.radius = t.outlinedButton.radius;
    t.textButton.backdropBlur = blur;
    t.checkbox.side = muted;
    t.checkbox.sideWidth = 2;
    t.listTile.icon = muted;
    t.listTile.text = ink;
    return t;
}

// ---- NameplateSample ----

class NameplateSample::Placeholders : public QWidget {
public:
    explicit Placeholders(NameplateSample* sample) : sample_(sample) {
        // The placeholders are only a picture, so mouse events pass to what lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The art is read from the sample at each paint and not kept here, so after an id change
        // an `update` is enough.
        const NameplateArt* art = sample_->art();
        if (art == nullptr) {
            return;
        }
        const Geometry g = NameplateSample::geometry(width(), height());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(art->inkMuted(), 0.85));
        painter.drawEllipse(g.disc);
        painter.setBrush(q(art->ink()));
        // Qt limits a corner radius to half the side, so passing the full height gives round ends:
        // a bar 6 high gets corners of 3.
        painter.drawRoundedRect(g.longBar, g.longBar.height(), g.longBar.height());
        painter.setBrush(q(art->inkMuted()));
        painter.drawRoundedRect(g.shortBar, g.shortBar.height(), g.shortBar.height());
    }

private:
    NameplateSample* sample_;
};

// Everything scales with the height and the width is ignored. At height 60 the inset is 10.8, the
// disc is 30 across from y = 15, and the bars start at x = 49.2. The bars and their gap take 15,
// so the long bar starts at y = 22.5 and the short one at 33.3, ending at 37.5, centred like the
// disc.
NameplateSample::Geometry NameplateSample::geometry(double width, double height) {
    (void)width;
    const double a = height;
    Geometry g;
    g.inset = 0.18 * a;
    const double d = 0.5 * a;
    g.disc = QRectF(g.inset, (a - d) / 2, d, d);
    const double x = g.inset + d + 0.14 * a;
    const double column = 0.1 * a + 0.08 * a + 0.07 * a;
    const double top = (a - column) / 2;
    g.longBar = QRectF(x, top, 0.42 * a, 0.1 * a);
    g.shortBar = QRectF(x, top + 0.1 * a + 0.08 * a, 0.3 * a, 0.07 * a);
    return g;
}

NameplateSample::NameplateSample(std::optional<QString> nameplateId, double width, double height,
                                 bool animate, QWidget* parent)
    : QWidget(parent),
      id_(nameplateId),
      art_(nameplateArtFor(id_)),
      placeholders_(new Placeholders(this)),
      decoration_(new NameplateDecoration(placeholders_, std::move(nameplateId), QMarginsF(), 8.0, true,
                                          animate, this)) {
    setFixedSize(QSizeF(width, height).toSize());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(decoration_);
    // Replaces the unscaled 8 given to the constructor; a radius scale of 1.5 makes it 12.
    decoration_->setRadius(8 * zt(this).radiusScale);
}

NameplateSample::~NameplateSample() = default;

bool NameplateSample::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ParentChange) {
        // The corner follows the theme's radius scale.
        decoration_->setRadius(8 * zt(this).radiusScale);
    }
    return handled;
}

void NameplateSample::setNameplateId(std::optional<QString> nameplateId) {
    if (nameplateId == id_) {
        return;
    }
    id_ = nameplateId;
    art_ = nameplateArtFor(id_);
    decoration_->setNameplateId(std::move(nameplateId));
    // The decoration repaints itself, but the disc and bars take their colours from this object's
    // `art_` and need an update of their own.
    placeholders_->update();
}

}  // namespace zt
