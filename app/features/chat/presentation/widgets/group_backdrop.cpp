#include "features/chat/presentation/widgets/group_backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/cosmetics/bake_queue.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/shader_images.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/backdrop.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

constexpr double kStillRatio = 0.5;
constexpr double kStillSigma = 10;

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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
    const QImage still = GroupStills::instance().of(drawable, art, rect.size());
    if (!still.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, still);
        painter.restore();
    }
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

GroupScene::GroupScene(QString drawable, NameplateArt* art, QObject* parent)
    : QObject(parent), drawable_(std::move(drawable)), art_(art) {}

void GroupScene::setHeaderHeight(double height) {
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

QString GroupStills::keyFor(const QString& drawable, QSizeF size) {
    return drawable + QLatin1Char('|') + QString::number(size.width(), 'f', 0) + QLatin1Char('x') +
           QString::number(size.height(), 'f', 0);
}

QImage GroupStills::of(const QString& drawable, NameplateArt& art, QSizeF size) {
    const QString key = keyFor(drawable, size);
    if (const auto hit = images_.constFind(key); hit != images_.cend()) {
        order_.removeOne(key);
        order_.append(key);
        return *hit;
    }
    if (art.bakesOnWorker()) {
        if (baking_.contains(key))
            return {};
        if (std::unique_ptr<NameplateArt> fresh = nameplateArtFor(drawable)) {
            baking_.insert(key);
            const quint64 generation = generation_;
            cosmetics::BakeQueue<QImage>::submit(
                [plate = std::shared_ptr<NameplateArt>(std::move(fresh)), size] {
                    return std::make_shared<QImage>(paintBlurredScene(*plate, size, kStillRatio));
                },
                [this, key, generation](std::shared_ptr<QImage> still) {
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
    return store(key, paintBlurredScene(art, size, kStillRatio));
}

QImage GroupStills::store(const QString& key, QImage still) {
    images_.insert(key, still);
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
    ++generation_;
}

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
            canvas.saveLayer(rect, canvas::Paint{});
            art.paintMoving(canvas, shape, art.stillTime());
            canvas.restore();
        } else {
            art.paintMoving(canvas, shape, art.stillTime());
        }
        canvas.end();
    }
    const double sigma = kStillSigma * pixelRatio;
    canvas::blurImage(image, sigma, sigma, canvas::TileMode::Mirror);
    return image;
}

void calmOver(QPainter& painter, const NameplateArt& art, const QRectF& rect, bool tint) {
    const QColor calm = art.calm().toQColor();
    const double strength = art.calmStrength();
    if (tint)
        painter.fillRect(rect, withAlpha(calm, 0.45));
    const QPointF from(rect.left(), rect.center().y());
    const QPointF to(rect.left() + std::min(0.8 * rect.width(), 430.0), rect.center().y());
    QLinearGradient scrim(from, to);
    scrim.setColorAt(0, withAlpha(calm, strength));
    scrim.setColorAt(0.45, withAlpha(calm, 0.75 * strength));
    scrim.setColorAt(0.8, withAlpha(calm, 0.3 * strength));
    scrim.setColorAt(1, withAlpha(calm, 0));
    scrim.setSpread(QGradient::PadSpread);  // beyond its end it stays transparent
    painter.fillRect(rect, scrim);
}

QColor groupHeaderPrimary(const QColor& primary, const NameplateArt& art) {
    const QColor calm = art.calm().toQColor();
    const QColor ink = art.ink().toQColor();
    const double target = contrast(art.inkMuted().toQColor(), calm);
    // Eleven steps: adding 0.1 ten times stays just below 1.
    for (double c = 0; c < 1; c += 0.1) {
        const QColor candidate = blend(primary, ink, c);
        if (contrast(candidate, calm) >= target)
            return c > 0 ? candidate : primary;
    }
    return ink;
}

ToolkitTheme groupHeaderTheme(const ToolkitTheme& theme, const NameplateArt& art, bool paceCapped) {
    ToolkitTheme inked = NameplateDecoration::inkedTheme(theme, art, paceCapped);
    inked.scheme.primary = groupHeaderPrimary(inked.scheme.primary, art);
    return inked;
}

void paintGroupHeaderScene(QPainter& painter, const QString& drawable, NameplateArt& art,
                           const QRectF& rect) {
    paintScene(painter, drawable, art, rect, true);
}

void paintGroupBodyScene(QPainter& painter, const QString& drawable, NameplateArt& art, const QRectF& card,
                         double headerHeight) {
    const double h = headerHeight;
    if (!GroupBackdropBody::paints(card.size(), h))
        return;
    painter.save();
    const QRectF body(card.left(), card.top() + h, card.width(), card.height() - h);
    painter.setClipRect(body, Qt::IntersectClip);
    // Tiles as tall as the header, the first mirrored at the header's lower edge, then alternating.
    bool mirrored = true;
    for (double y = card.top() + h; y < card.bottom(); y += h, mirrored = !mirrored) {
        painter.save();
        if (mirrored) {
            painter.translate(card.left(), y + h);
            painter.scale(1, -1);
        } else {
            painter.translate(card.left(), y);
        }
        paintScene(painter, drawable, art, QRectF(0, 0, card.width(), h), false);
        painter.restore();
    }
    calmOver(painter, art, body, true);
    painter.restore();
}

GroupBackdrop::GroupBackdrop(std::optional<QString> backdrop, QWidget* child, QWidget* parent)
    : QWidget(parent), backdrop_(std::move(backdrop)) {
    setObjectName(QStringLiteral("group-backdrop"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    load();
}

GroupBackdrop::~GroupBackdrop() = default;

void GroupBackdrop::setBackdrop(std::optional<QString> backdrop) {
    backdrop_ = std::move(backdrop);
    if (Backdrop::drawable(backdrop_) != drawable_)
        load();
}

void GroupBackdrop::load() {
    drawable_ = Backdrop::drawable(backdrop_);
    art_ = drawable_ ? nameplateArtFor(drawable_) : nullptr;
    delete scene_;
    scene_ = drawable_ && art_ ? new GroupScene(*drawable_, art_.get(), this) : nullptr;
    Q_EMIT sceneChanged();
}

GroupScene* GroupBackdrop::sceneOf(const QWidget* widget) {
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (const auto* card = qobject_cast<const GroupBackdrop*>(w))
            return card->scene();
    return nullptr;
}

GroupBackdropHeader::GroupBackdropHeader(QColor colour, qreal borderRadius, QWidget* child, QWidget* parent)
    : QWidget(parent), colour_(std::move(colour)), radius_(borderRadius) {
    setObjectName(QStringLiteral("group-backdrop-header"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    connect(&cosmetics::ShaderImages::instance(), &cosmetics::ShaderImages::ready, this,
            qOverload<>(&QWidget::update));
    connect(&GroupStills::instance(), &GroupStills::ready, this, qOverload<>(&QWidget::update));
}

void GroupBackdropHeader::follow() {
    GroupScene* now = GroupBackdrop::sceneOf(this);
    if (now == scene_.data())
        return;
    scene_ = now;
    if (now) {
        now->setHeaderHeight(height());
        // The text over the plate reads in the header's own theme.
        ThemeScope::install(this, std::make_shared<const ToolkitTheme>(groupHeaderTheme(
                                      *ThemeScope::of(parentWidget() ? parentWidget() : this), now->art(),
                                      CosmeticMotionScope::cappedPaceOf(this) != nullptr)));
    }
}

void GroupBackdropHeader::showEvent(QShowEvent*) {
    follow();
}

void GroupBackdropHeader::resizeEvent(QResizeEvent*) {
    follow();
    if (scene_)
        scene_->setHeaderHeight(height());
}

void GroupBackdropHeader::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    band.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.setClipPath(band);
    painter.fillRect(rect(), colour_);
    if (scene_)
        paintGroupHeaderScene(painter, scene_->drawable(), scene_->art(), QRectF(rect()));
}

GroupBackdropBody::GroupBackdropBody(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("group-backdrop-body"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&cosmetics::ShaderImages::instance(), &cosmetics::ShaderImages::ready, this,
            qOverload<>(&QWidget::update));
    connect(&GroupStills::instance(), &GroupStills::ready, this, qOverload<>(&QWidget::update));
}

bool GroupBackdropBody::paints(QSizeF size, double headerHeight) {
    return headerHeight > 0 && size.height() > headerHeight + 0.5 && size.width() > 0;
}

void GroupBackdropBody::follow() {
    GroupScene* now = GroupBackdrop::sceneOf(this);
    if (now == scene_.data())
        return;
    if (scene_)
        disconnect(scene_, nullptr, this, nullptr);
    scene_ = now;
    if (now)
        connect(now, &GroupScene::headerHeightChanged, this, qOverload<>(&QWidget::update));
}

void GroupBackdropBody::showEvent(QShowEvent*) {
    follow();
}

void GroupBackdropBody::paintEvent(QPaintEvent*) {
    follow();
    if (!scene_ || !paints(size(), scene_->headerHeight()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGroupBodyScene(painter, scene_->drawable(), scene_->art(), QRectF(rect()), scene_->headerHeight());
}

}  // namespace zt
