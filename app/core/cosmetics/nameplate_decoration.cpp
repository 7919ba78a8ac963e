#include "core/cosmetics/nameplate_decoration.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/theme/zt_tokens.h"
#include "libs/async/clock.h"

namespace zt {

NameplateDecoration::NameplateDecoration(QWidget* child, std::optional<QString> nameplateId,
                                         QMarginsF padding, std::optional<qreal> radius, bool clip,
                                         bool animate, QWidget* parent)
    : QWidget(parent),
      child_(child),
      id_(std::move(nameplateId)),
      padding_(padding),
      radius_(radius),
      clip_(clip),
      animate_(animate) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_ != nullptr) {
        layout->addWidget(child_);
    }
}

NameplateDecoration::~NameplateDecoration() {
    stopTicking();
}

bool NameplateDecoration::draws(const QString& id) {
    return nameplateArtFor(id) != nullptr;
}

const NameplateArt* NameplateDecoration::art() const {
    return id_ ? nameplateArtFor(*id_) : nullptr;
}

QRectF NameplateDecoration::plateRect() const {
    return QRectF(rect()).marginsRemoved(padding_);
}

qreal NameplateDecoration::plateRadius() const {
    return radius_ ? *radius_ : 14 * zt(this).radiusScale;
}

bool NameplateDecoration::ticking() const {
    return tick_ && tick_->isActive();
}

void NameplateDecoration::paintEvent(QPaintEvent*) {
    const NameplateArt* plate = art();
    if (plate == nullptr) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = plateRect();
    const qreal radius = plateRadius();
    if (clip_) {
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        painter.setClipPath(shape);
    }
    const double seconds = tick_ ? (async::defaultClock().monotonicMs() - startedMs_) / 1000.0 : 0.0;
    plate->paint(painter, box, radius, seconds);
}

void NameplateDecoration::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startTicking();
}

void NameplateDecoration::hideEvent(QHideEvent* event) {
    stopTicking();
    QWidget::hideEvent(event);
}

void NameplateDecoration::startTicking() {
    const NameplateArt* plate = art();
    if (!animate_ || plate == nullptr || !plate->animates()) {
        return;
    }
    async::Clock& clock = async::defaultClock();
    if (!tick_) {
        tick_ = clock.createTimer([this] { update(); });
        startedMs_ = clock.monotonicMs();
    }
    tick_->startRepeating(1000 / 30);
    if (!counted_) {
        counted_ = true;
        CosmeticClock::raiseAnimating();
    }
}

void NameplateDecoration::stopTicking() {
    if (tick_) {
        tick_->cancel();
    }
    if (counted_) {
        counted_ = false;
        CosmeticClock::lowerAnimating();
    }
}

}  // namespace zt
