/*
 * Paints a group card's backdrop: a blurred still of a nameplate scene behind the header,
 * continued in mirrored tiles behind the body. GroupBackdrop resolves a backdrop to its art and
 * owns the GroupScene that header and body share; painting the header records its height there,
 * and the body reads it. The stills come from the GroupStills cache, which may bake them on a
 * worker and announce them with ready, so painters need onRepaintNeeded to see late ones. calmOver
 * and groupHeaderTheme keep text readable on top of the scene.
 */
#include "features/chat/presentation/widgets/group_backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/cosmetics/bake_queue.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/shader_images.h"
#include "core/widgets/backdrop.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

// Stills are drawn at half resolution, which saves memory and time and is hardly visible after the
// blur.
constexpr double kStillRatio = 0.5;
// In logical pixels; paintBlurredScene scales it by the pixel ratio, so 10 becomes 5 image pixels.
constexpr double kStillSigma = 10;

// Turns a gamma-encoded sRGB channel between 0 and 1 into linear light, which the luminance
// weights expect.
double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the colours does not matter. The result runs from 1 for equal luminance to 21 for
// black on white: 1.05 / 0.05.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mixes each channel, alpha included; t = 0 gives from and t = 1 gives to.
QColor blend(const QColor& from, const QColor& to, double t) {
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Paints the scene of the card into `rect` (the still, then the veil with `calm`).
void paintScene(QPainter& painter, const QString& drawable, NameplateArt& art, const QRectF& rect,
                bool calm) {
    // The still is null while a worker bakes it. The veil is then painted alone, and the scene
    // appears with the repaint that follows ready.
    const QImage still = GroupStills::instance().of(drawable, art, rect.size());
    if (!still.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, still);
        painter.restore();
    }
    // The body passes false here, because it lays one veil over all its tiles at the end.
    if (calm)
        calmOver(painter, art, rect, true);
}

}  // namespace

QString toString(GroupBackdropLook look) {
    switch (look) {
        case GroupBackdropLook::still:
            return QStringLiteral("GroupBackdropLook.still");
    }
    return {};
}

// The art is borrowed from the GroupBackdrop that creates the scene, so the scene must not be used
// after that art is replaced.
GroupScene::GroupScene(QString drawable, NameplateArt* art, QObject* parent)
    : QObject(parent), drawable_(std::move(drawable)), art_(art) {}

void GroupScene::setHeaderHeight(double height) {
    // The header reports its height on each paint; signalling only real changes keeps a repaint
    // triggered by the signal from repeating endlessly.
    if (height == headerHeight_)
        return;
    headerHeight_ = height;
    Q_EMIT headerHeightChanged(height);
}

GroupStills::GroupStills() {
    // New sprites draw the plates differently: every still is drawn again.
    QObject::connect(&cosmetics::ShaderImages::instance(), &cosmetics::ShaderImages::ready,
                     [this] { clear(); });
}

GroupStills& GroupStills::instance() {
    static GroupStills stills;
    return stills;
}

// Sizes are rounded to whole units, so 300.2 and 300.4 wide requests share one still.
QString GroupStills::keyFor(const QString& drawable, QSizeF size) {
    return drawable + QLatin1Char('|') + QString::number(size.width(), 'f', 0) + QLatin1Char('x') +
           QString::number(size.height(), 'f', 0);
}

// Returns the cached still, an empty image while one is being baked, or one drawn on the spot. A
// hit moves to the end of order_, which runs from least to most recently used.
QImage GroupStills::of(const QString& drawable, NameplateArt& art, QSizeF size) {
    const QString key = keyFor(drawable, size);
    if (const auto hit = images_.constFind(key); hit != images_.cend()) {
        order_.removeOne(key);
        order_.append(key);
        return *hit;
    }
    if (art.bakesOnWorker()) {
        // A bake for this key is already under way; asking again on each paint must not queue
        // another.
        if (baking_.contains(key))
            return {};
        // The worker gets an art object of its own, as the caller's stays in use on this thread.
        // If none can be made, the still is drawn here instead.
        if (std::unique_ptr<NameplateArt> fresh = nameplateArtFor(drawable)) {
            baking_.insert(key);
            const quint64 generation = generation_;
            cosmetics::BakeQueue<QImage>::submit(
                [plate = std::shared_ptr<NameplateArt>(std::move(fresh)), size] {
                    return std::make_shared<QImage>(paintBlurredScene(*plate, size, kStillRatio));
                },
                [this, key, generation](std::shared_ptr<QImage> still) {
                    // clear() has run since this was submitted and emptied baking_. The key is
                    // left alone, because it may belong to a newer bake by now.
                    if (generation != generation_)
                        return;  // drawn before the sprites it lacks arrived
                    baking_.remove(key);
                    if (still) {
                        store(key, std::move(*still));
                        Q_EMIT ready();
                    }
                });
            // An executor that delivers at once has stored it already.
            return images_.value(key);
        }
    }
    // No ready signal is needed on this path, as the caller receives the finished still directly.
    return store(key, paintBlurredScene(art, size, kStillRatio));
}

QImage GroupStills::store(const QString& key, QImage still) {
    images_.insert(key, still);
    // Removing the key first keeps it in order_ just once; a duplicate would let the loop below
    // evict a still that was used recently.
    order_.removeOne(key);
    order_.append(key);
    while (order_.size() > kCapacity)
        images_.remove(order_.takeFirst());
    return still;
}

void GroupStills::clear() {
    images_.clear();
    order_.clear();
    baking_.clear();
    // Makes results of bakes still running count as outdated when they arrive.
    ++generation_;
}

// Draws one frozen moment of the art and blurs it. A 300 x 56 scene at ratio 0.5 becomes a 150 x
// 28 image, and an empty size still gives 1 x 1, so the image can be painted on.
QImage paintBlurredScene(NameplateArt& art, QSizeF size, double pixelRatio) {
    const QSize pixels((size * pixelRatio).toSize().expandedTo(QSize(1, 1)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    const PlateShape shape{size, 0, pixelRatio};
    {
        canvas::RasterCanvas canvas(image);
        const QRectF rect(QPointF(0, 0), size);
        canvas.clipRect(rect);
        const QImage still = art.stillImage(shape);
        if (!still.isNull())
            canvas.drawImageRect(still, QRectF(QPointF(0, 0), QSizeF(still.size())), rect, canvas::Paint{});
        if (art.layered()) {
            // Layered art is composed in a layer of its own and then merged, so its parts blend
            // with each other before they meet the still below.
            canvas.saveLayer(rect, canvas::Paint{});
            art.paintMoving(canvas, shape, art.stillTime());
            canvas.restore();
        } else {
            art.paintMoving(canvas, shape, art.stillTime());
        }
        // Drawing has to be finished before the blur works on the image's pixels.
        canvas.end();
    }
    const double sigma = kStillSigma * pixelRatio;
    // Mirroring at the borders gives the blur scene colours to sample there, so the edges do not
    // fade to transparent.
    canvas::blurImage(image, sigma, sigma, canvas::TileMode::Mirror);
    return image;
}

// Covers the left side, fading out to the right. With strength 0.8 the scrim's alpha goes 0.8,
// 0.6, 0.24 and 0 at its four stops; tint adds an even veil beneath it.
void calmOver(QPainter& painter, const NameplateArt& art, const QRectF& rect, bool tint) {
    const QColor calm = art.calm().toQColor();
    const double strength = art.calmStrength();
    if (tint)
        painter.fillRect(rect, withAlpha(calm, 0.45));
    const QPointF from(rect.left(), rect.center().y());
    // The fade ends at 80 percent of the width but at 430 at most: at 240 for a 300 wide rect, at
    // 430 for a 1000 wide one.
    const QPointF to(rect.left() + std::min(0.8 * rect.width(), 430.0), rect.center().y());
    QLinearGradient scrim(from, to);
    scrim.setColorAt(0, withAlpha(calm, strength));
    scrim.setColorAt(0.45, withAlpha(calm, 0.75 * strength));
    scrim.setColorAt(0.8, withAlpha(calm, 0.3 * strength));
    scrim.setColorAt(1, withAlpha(calm, 0));
    scrim.setSpread(QGradient::PadSpread);  // beyond its end it stays transparent
    painter.fillRect(rect, scrim);
}

// Moves the primary colour towards the art's ink in steps of a tenth and takes the first mix that
// contrasts with the calm colour at least as well as the muted ink does.
QColor groupHeaderPrimary(const QColor& primary, const NameplateArt& art) {
    const QColor calm = art.calm().toQColor();
    const QColor ink = art.ink().toQColor();
    const double target = contrast(art.inkMuted().toQColor(), calm);
    // Eleven steps: adding 0.1 ten times stays just below 1.
    for (double c = 0; c < 1; c += 0.1) {
        const QColor candidate = blend(primary, ink, c);
        // When the first try already passes, primary itself is returned, without the rounding of a
        // blend.
        if (contrast(candidate, calm) >= target)
            return c > 0 ? candidate : primary;
    }
    // No mix reached the target, so the plain ink is used.
    return ink;
}

// The primary is adjusted after inking, starting from the inked scheme's colour, and is written to
// both the scheme and the tokens so that the two agree.
ToolkitTheme groupHeaderTheme(const ToolkitTheme& theme, const NameplateArt& art, bool paceCapped) {
    ToolkitTheme inked = NameplateDecoration::inkedTheme(theme, art, paceCapped);
    const QColor primary = groupHeaderPrimary(inked.scheme.primary, art);
    inked.scheme.primary = primary;
    if (inked.tokens) {
        // Painted content and the palette read the tokens' primary.
        inked.tokens->colors.primary = primary;
    }
    return inked;
}

namespace {

void paintGroupHeaderScene(QPainter& painter, const QString& drawable, NameplateArt& art,
                           const QRectF& rect) {
    paintScene(painter, drawable, art, rect, true);
}

void paintGroupBodyScene(QPainter& painter, const QString& drawable, NameplateArt& art, const QRectF& card,
                         double headerHeight) {
    const double h = headerHeight;
    // This also guarantees a height above 0; with 0 the tile loop below would never advance.
    if (!GroupBackdropBody::paints(card.size(), h))
        return;
    painter.save();
    const QRectF body(card.left(), card.top() + h, card.width(), card.height() - h);
    // The last tile may reach past the card's bottom, and the clip cuts it off there.
    painter.setClipRect(body, Qt::IntersectClip);
    // Tiles as tall as the header, the first mirrored at the header's lower edge, then alternating.
    bool mirrored = true;
    // Example: a header of 56 on a 200 high card at top 0 puts tiles at 56, 112 and 168. The first
    // and third are mirrored, and the third shows only 32 of its 56.
    for (double y = card.top() + h; y < card.bottom(); y += h, mirrored = !mirrored) {
        painter.save();
        if (mirrored) {
            // The origin moves to the tile's lower edge and y is flipped, so the scene's bottom
            // lands at the tile's top and continues the header's lower edge without a seam.
            painter.translate(card.left(), y + h);
            painter.scale(1, -1);
        } else {
            painter.translate(card.left(), y);
        }
        // Each tile has the same size, and so the same cache key, as a header band of this width
        // and height; one still serves them all.
        paintScene(painter, drawable, art, QRectF(0, 0, card.width(), h), false);
        painter.restore();
    }
    calmOver(painter, art, body, true);
    painter.restore();
}

}  // namespace

GroupBackdrop::GroupBackdrop(std::optional<QString> backdrop, QObject* parent)
    : QObject(parent), backdrop_(std::move(backdrop)) {
    load();
}

GroupBackdrop::~GroupBackdrop() = default;

void GroupBackdrop::setBackdrop(std::optional<QString> backdrop) {
    backdrop_ = std::move(backdrop);
    // Different backdrops can resolve to the same drawable; then the art and scene are kept and
    // sceneChanged is not emitted.
    if (Backdrop::drawable(backdrop_) != drawable_)
        load();
}

void GroupBackdrop::load() {
    drawable_ = Backdrop::drawable(backdrop_);
    art_ = drawable_ ? nameplateArtFor(drawable_) : nullptr;
    // Scene pointers obtained earlier are invalid from here on. sceneChanged comes last, so
    // listeners that ask again find the new scene, or null when there is no drawable or art.
    delete scene_;
    scene_ = drawable_ && art_ ? new GroupScene(*drawable_, art_.get(), this) : nullptr;
    Q_EMIT sceneChanged();
}

void GroupBackdrop::onRepaintNeeded(QObject* context, std::function<void()> repaint) {
    // This connection copies the callback and the next one moves it, so their order matters. Both
    // end when context is destroyed.
    QObject::connect(&cosmetics::ShaderImages::instance(), &cosmetics::ShaderImages::ready, context, repaint);
    QObject::connect(&GroupStills::instance(), &GroupStills::ready, context, std::move(repaint));
}

// The map holds weak pointers, so a backdrop lives only as long as some caller keeps it; after
// that the same key gets a fresh one. Each call also sweeps out expired entries, leaving this
// key's own to be overwritten below.
std::shared_ptr<GroupBackdrop> GroupBackdrops::of(const QString& key) {
    for (auto it = backdrops_.begin(); it != backdrops_.end();) {
        if (it.value().expired() && it.key() != key)
            it = backdrops_.erase(it);
        else
            ++it;
    }
    std::shared_ptr<GroupBackdrop> backdrop = backdrops_.value(key).lock();
    if (!backdrop) {
        backdrop = std::make_shared<GroupBackdrop>(std::nullopt);
        backdrops_.insert(key, backdrop);
    }
    return backdrop;
}

// Has to run before the body is painted for the body to see the current height. Without a scene it
// fills the rounded shape with the plain colour.
void GroupBackdropHeader::paint(QPainter& painter, GroupScene* scene, const QColor& colour,
                                qreal borderRadius, const QRectF& band) {
    if (band.width() <= 0 || band.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(band, borderRadius, borderRadius);
    if (scene) {
        scene->setHeaderHeight(band.height());
        painter.setClipPath(shape, Qt::IntersectClip);
        // The colour goes under the scene, so the header is filled even while the still is being
        // baked.
        painter.fillRect(band, colour);
        paintGroupHeaderScene(painter, scene->drawable(), scene->art(), band);
    } else {
        painter.fillPath(shape, colour);
    }
    painter.restore();
}

ZtTokens GroupBackdropHeader::tokens(const ToolkitTheme& theme, const GroupScene& scene, bool paceCapped) {
    return groupHeaderTheme(theme, scene.art(), paceCapped).tokensOrFallback();
}

// False until a header has been painted, as the height starts out unset. The half pixel absorbs
// rounding: a 56.4 high card with a 56 high header has no body.
bool GroupBackdropBody::paints(QSizeF size, double headerHeight) {
    return headerHeight > 0 && size.height() > headerHeight + 0.5 && size.width() > 0;
}

void GroupBackdropBody::paint(QPainter& painter, const GroupScene* scene, const QRectF& card) {
    if (!scene)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGroupBodyScene(painter, scene->drawable(), scene->art(), card, scene->headerHeight());
    painter.restore();
}

}  // namespace zt
