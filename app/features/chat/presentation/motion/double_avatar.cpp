/*
 * Draws a pair of overlapping avatars, a back one that steps up and to the left and a front one
 * that pops out of it, from three progress values and an optional nod phase. The numbers are first
 * turned into a look of offsets, scales, opacities and a rotation, without touching a painter; the
 * painting then applies that look around the square's centre, back avatar first so the front one
 * covers it. Offsets in the look are fractions of the square's width. No state is kept between
 * calls, so equal inputs give the same geometry.
 */
#include "features/chat/presentation/motion/double_avatar.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt {

AvatarPainter circleAvatar(QImage picture, QString name, QColor fill, QColor ink) {
    // The picture and name are captured by value, so the returned painter can outlive the caller's
    // arguments.
    return [picture = std::move(picture), name = std::move(name), fill, ink](QPainter& p, const QRectF& box) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!picture.isNull()) {
            QPainterPath circle;
            circle.addEllipse(box);
            // Intersecting keeps a clip the caller has already set; replacing it could paint
            // outside that area.
            p.setClipPath(circle, Qt::IntersectClip);
            p.drawImage(box, picture);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(box);
            const QString letter = name.trimmed().left(1).toUpper();
            if (!letter.isEmpty()) {
                QFont font = p.font();
                // A 40 unit box gives 16 (16.8 truncated); the floor of 1 is there because Qt
                // rejects a pixel size of zero.
                font.setPixelSize(std::max(1, static_cast<int>(box.height() * 0.42)));
                font.setBold(true);
                p.setFont(font);
                p.setPen(ink);
                p.drawText(box, Qt::AlignCenter, letter);
            }
        }
        p.restore();
    };
}

DoubleAvatarLook DoubleAvatarLook::at(double pop, double stepBack, double tuck) {
    // Only the clamped copies feed opacities, shade and the arc; the raw stepBack and pop still
    // drive position and scale, so a spring's overshoot stays visible.
    const double s = std::clamp(stepBack, 0.0, 1.0);
    const double k = std::clamp(tuck, 0.0, 1.0);
    const double h = 1.0 - std::clamp(pop, 0.0, 1.0);
    const QPointF corner(-0.45, -0.25);
    // The sine lifts the path into an arc and is zero at both ends: stepBack 0.5 gives (-0.225,
    // -0.185), stepBack 1 gives the corner itself.
    const QPointF base = corner * stepBack + QPointF(0, -0.06 * std::sin(std::numbers::pi * s));
    DoubleAvatarLook look;
    look.backOffset = base + (corner * 0.35 - base) * k;
    look.backScale = (1 - 0.2 * stepBack) * (1 - 0.45 * k);
    look.backOpacity = 1 - k;
    look.backShade = 0.2 * s;
    // At pop 0 the front avatar sits on the back one's untucked position, and it reaches the
    // centre at pop 1.
    look.frontOffset = base * h;
    look.frontScale = pop > 0 ? pop : 0;
    look.frontOpacity = std::clamp(pop / 0.3, 0.0, 1.0);
    look.frontRotation = -0.35 * h;
    look.ringAlpha = s * (1 - k) * std::clamp(pop / 0.5, 0.0, 1.0);
    return look;
}

// One nod per unit of phase: a half sine from phase 0.18 to 0.68, strongest at 0.43, then rest.
AvatarNod nodAt(double phase) {
    double m = std::fmod(phase - 0.18, 1.0);
    // fmod keeps the sign of its first argument, so phase 0.1 gives -0.08 and must wrap to 0.92.
    if (m < 0) {
        m += 1.0;
    }
    const double w = m < 0.5 ? std::max(0.0, std::sin(2 * std::numbers::pi * m)) : 0.0;
    return AvatarNod{-1.2 * w, 0.03 * w};
}

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The back avatar darkened by `shade` over its own pixels only.
void paintShaded(QPainter& painter, const QRectF& box, const AvatarPainter& avatar, double shade) {
    if (shade <= 0) {
        avatar(painter, box);
        return;
    }
    // The layer is sized in device pixels to stay sharp: a 40 unit box at ratio 2 and scale 0.8
    // takes 64 pixels.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal scale = dpr * std::max(painter.transform().m11(), 0.01);
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(box.width() * scale))),
                       std::max(1, static_cast<int>(std::ceil(box.height() * scale))));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.scale(pixels.width() / box.width(), pixels.height() / box.height());
        avatar(p, QRectF(QPointF(0, 0), box.size()));
        // SourceAtop keeps the layer's alpha, so transparent corners stay clear; directly on the
        // target it would darken the background too.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(QRectF(QPointF(0, 0), box.size()), QColor::fromRgbF(0, 0, 0, static_cast<float>(shade)));
    }
    painter.drawImage(box, layer);
}

}  // namespace

void paintDoubleAvatar(QPainter& painter, const QRectF& square, const AvatarPainter& back,
                       const AvatarPainter& front, double pop, double stepBack, double tuck,
                       std::optional<double> nodPhase, const QColor& surface) {
    const DoubleAvatarLook look = DoubleAvatarLook::at(pop, stepBack, tuck);
    const double size = square.width();
    const QPointF centre = square.center();

    if (look.backOpacity > 0 && back) {
        painter.save();
        // setOpacity replaces the current value, so multiplying preserves the caller's fade.
        painter.setOpacity(painter.opacity() * look.backOpacity);
        painter.translate(centre + look.backOffset * size);
        painter.scale(look.backScale, look.backScale);
        paintShaded(painter, QRectF(-size / 2, -size / 2, size, size), back, look.backShade);
        painter.restore();
    }

    if (look.frontScale > 0.01 && front) {
        painter.save();
        painter.setOpacity(painter.opacity() * look.frontOpacity);
        QPointF move = look.frontOffset * size;
        double rotation = look.frontRotation;
        if (nodPhase) {
            const AvatarNod nod = nodAt(*nodPhase);
            // The nod grows with the pop and dies away as the tuck completes.
            const double amount = std::clamp(pop, 0.0, 1.0) * (1 - std::clamp(tuck, 0.0, 1.0));
            move += QPointF(0, nod.dy * amount);
            rotation += nod.rotation * amount;
        }
        painter.translate(centre + move);
        painter.rotate(rotation * kDegreesPerRadian);
        painter.scale(look.frontScale, look.frontScale);
        const QRectF box(-size / 2, -size / 2, size, size);
        if (look.ringAlpha > 0) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            QColor ring = surface;
            ring.setAlphaF(static_cast<float>(surface.alphaF() * look.ringAlpha));
            painter.setBrush(ring);
            painter.drawEllipse(box.adjusted(-2, -2, 2, 2));
            painter.restore();
        }
        front(painter, box);
        painter.restore();
    }
}

}  // namespace zt
