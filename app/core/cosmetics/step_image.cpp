/*
 * Runs a paint callback into a premultiplied ARGB image at device resolution, then draws that
 * image. StepImage calls the callback directly while its flag is off, and reuses its image only
 * while a flag is set and on. StillSnapshot keeps one image until a signal, a host event or a new
 * area or ratio makes it stale; its clear() also asks the host to repaint, and the next paint
 * takes the new image. StillSnapshotView feeds it the rendering of a hidden child.
 */
#include "core/cosmetics/step_image.h"

#include <QEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/shader_images.h"
#include "core/theme/theme_scope.h"
#include "core/utils/bool_notifier.h"
#include "libs/canvas/image_bands.h"

namespace zt::cosmetics {

StepImage::StepImage(QWidget* host) : QObject(host), host_(host) {}

StepImage::~StepImage() = default;

void StepImage::setHeld(const BoolNotifier* held) {
    if (held == held_) {
        return;
    }
    // The old flag is cut off before held_ moves on; otherwise its destruction would later null
    // the pointer to the new flag.
    QObject::disconnect(heldConnection_);
    QObject::disconnect(heldGone_);
    held_ = held;
    if (held_ != nullptr) {
        heldConnection_ = connect(held_, &BoolNotifier::valueChanged, this, [this] {
            if (host_) {
                host_->update();
            }
        });
        // held_ is a raw pointer, so the flag's destruction nulls it; paint then rasterises at
        // each call.
        heldGone_ = connect(held_, &QObject::destroyed, this, [this] { held_ = nullptr; });
    }
    if (host_) {
        host_->update();
    }
}

void StepImage::setOverhang(const QMarginsF& overhang) {
    if (overhang != overhang_) {
        overhang_ = overhang;
        if (host_) {
            host_->update();
        }
    }
}

void StepImage::setDevicePixelRatio(double ratio) {
    if (ratio != ratio_) {
        ratio_ = ratio;
        if (host_) {
            host_->update();
        }
    }
}

void StepImage::release() {
    image_ = QImage();
    target_ = QRectF();
    changed_ = true;
}

double StepImage::ratioOf(const QWidget* widget) {
    if (widget == nullptr) {
        return 1;
    }
    // windowHandle() is null until the top-level widget has a native window; the widget's own
    // ratio serves until then.
    if (const QWindow* window = widget->window()->windowHandle()) {
        return window->devicePixelRatio();
    }
    return widget->devicePixelRatioF();
}

void StepImage::paint(QPainter& painter, const QRectF& box, const Child& child) {
    // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones.
    if (!child || !(box.width() > 0) || !(box.height() > 0)) {
        return;
    }
    if (held_ != nullptr && !held_->value()) {
        release();
        child(painter);
        return;
    }
    QRectF area = box.marginsAdded(overhang_);
    double ratio = ratio_;
    if (!(ratio > 0)) {
        ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    }
    const QTransform m = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    const double m00 = m.m11();
    const double m10 = m.m12();
    const bool aligned =
        m00 > 0 && m.m22() == m00 && m10 == 0 && m.m21() == 0 && m.m13() == 0 && m.m23() == 0 && m.m33() == 1;
    // Mirrored, unevenly scaled and rotated transforms use the length of the transformed x unit:
    // 30° at ratio 2 gives √(1.73² + 1²) = 2.
    const double s = aligned ? m00 : std::sqrt(m00 * m00 + m10 * m10);
    if (!(s > 0) || !std::isfinite(s)) {
        return;
    }
    // Only left and top move, so the area grows: at scale 1 and shift 0.3, a left edge at -2 falls
    // on -1.7, is floored to -2 and becomes -2.3; 14 units of width become 14.3, hence 15 pixels.
    if (aligned) {
        const double x = area.left() * m00 + m.dx();
        const double y = area.top() * m00 + m.dy();
        area.setLeft(area.left() + (std::floor(x) - x) / m00);
        area.setTop(area.top() + (std::floor(y) - y) / m00);
    }
    const int w = int(std::ceil(area.width() * s));
    const int h = int(std::ceil(area.height() * s));
    if (w <= 0 || h <= 0) {
        return;
    }
    // Position is not compared, so a scrolled box keeps its image, though a new sub-pixel shift
    // can alter the rounded-up size and force another raster.
    const bool reuse =
        held_ != nullptr && !changed_ && !image_.isNull() && image_.size() == QSize(w, h) && imageScale_ == s;
    if (!reuse) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        {
            // The block ends the painter before the image is assigned; Qt copies all pixels of a
            // QImage still being painted on.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(s, s);
            p.translate(-area.left(), -area.top());
            child(p);
        }
        image_ = image;
        imageScale_ = s;
        changed_ = false;
    }
    // Using w / s keeps one image pixel to one device pixel: 21 pixels at scale 2 are drawn 10.5
    // wide, not squeezed into an area of 10.3.
    target_ = QRectF(area.left(), area.top(), w / s, h / s);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas::drawImageOnPixels(painter, target_, image_, QRectF(0, 0, w, h));
    painter.restore();
}

StillSnapshot::StillSnapshot(QWidget* host) : QObject(host), host_(host) {
    connect(&ShaderImages::instance(), &ShaderImages::ready, this, &StillSnapshot::clear);
    connect(&ThemeScope::app(), &ThemeScope::appThemeChanged, this, &StillSnapshot::clear);
    if (host != nullptr) {
        host->installEventFilter(this);
    }
}

StillSnapshot::~StillSnapshot() = default;

bool StillSnapshot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        clear();
    }
    return QObject::eventFilter(watched, event);
}

void StillSnapshot::clear() {
    // With no image there is nothing to retake, so signals before the first paint cause no
    // repaint.
    if (image_.isNull()) {
        return;
    }
    image_ = QImage();
    if (host_) {
        host_->update();
    }
}

void StillSnapshot::paint(QPainter& painter, const QRectF& area, const Child& child) {
    if (!child || !(area.width() > 0) || !(area.height() > 0)) {
        return;
    }
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // The whole rectangle is compared, so moving the area retakes the image too. The painter's own
    // scale plays no part: 8 units at ratio 2 give 16 pixels.
    if (image_.isNull() || ratio != ratio_ || area != area_) {
        const int w = int(std::ceil(area.width() * ratio));
        const int h = int(std::ceil(area.height() * ratio));
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            p.translate(-area.left(), -area.top());
            child(p);
        }
        image_ = image;
        ratio_ = ratio;
        area_ = area;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas::drawImageOnPixels(
        painter, QRectF(area.left(), area.top(), image_.width() / ratio_, image_.height() / ratio_), image_);
    painter.restore();
}

StillSnapshotView::StillSnapshotView(QWidget* child, QSize size, QWidget* parent)
    : QWidget(parent), child_(child), snapshot_(this) {
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The child must not be null; as its parent, the view now deletes it.
    child_->setParent(this);
    child_->setGeometry(rect());
    // Hidden, it paints only into the snapshot (a hidden decoration does not tick either).
    child_->hide();
    // A card frame baked on a worker shows plain in a snapshot taken before its bake arrived.
    QList<CardFrameDecoration*> cards = child_->findChildren<CardFrameDecoration*>();
    // findChildren() leaves out the child itself, so it is tested apart. The search runs once:
    // decorations added later are not connected.
    if (auto* card = qobject_cast<CardFrameDecoration*>(child_)) {
        cards.append(card);
    }
    for (CardFrameDecoration* card : cards) {
        connect(card, &CardFrameDecoration::baked, &snapshot_, &StillSnapshot::clear);
    }
    // So does a scene baked on a worker.
    QList<ProfileEffectLayer*> scenes = child_->findChildren<ProfileEffectLayer*>();
    if (auto* layer = qobject_cast<ProfileEffectLayer*>(child_)) {
        scenes.append(layer);
    }
    for (ProfileEffectLayer* layer : scenes) {
        connect(layer, &ProfileEffectLayer::baked, &snapshot_, &StillSnapshot::clear);
    }
}

StillSnapshotView::~StillSnapshotView() = default;

void StillSnapshotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QWidget* child = child_;
    snapshot_.paint(painter, QRectF(rect()), [child](QPainter& into) {
        child->render(&into, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

}  // namespace zt::cosmetics
