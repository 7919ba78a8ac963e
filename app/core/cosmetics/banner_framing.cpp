/*
 * Maps a banner framing to the rectangle its picture is painted at, and a drag back to a framing.
 * Parsed values and drags both end in copyWith, whose clamps keep a framing in range. The pan
 * divides by the spare size that imageRect yields, so the two must keep the same formula for
 * position.
 */
#include "core/cosmetics/banner_framing.h"

#include <QHashFunctions>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace zt {

namespace {

// A missing key arrives as an undefined value, which is not a double, so it fails here like a
// string would.
std::optional<double> finite(const QJsonValue& value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        return std::nullopt;
    }
    return value.toDouble();
}

// A double as text, always with a fraction: 0.5, 1.0.
QString doubleText(double value) {
    // Shortest form that reads back to the same double. 1 becomes "1.0", while 1e-07 keeps its
    // exponent and gets no suffix.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(value)) {
        text += QStringLiteral(".0");
    }
    return text;
}

}  // namespace

std::optional<BannerFraming> BannerFraming::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject json = value.toObject();
    const std::optional<double> x = finite(json.value(QStringLiteral("x")));
    const std::optional<double> y = finite(json.value(QStringLiteral("y")));
    const std::optional<double> zoom = finite(json.value(QStringLiteral("zoom")));
    if (!x || !y || !zoom) {
        return std::nullopt;
    }
    // Finite numbers out of range are clamped, not refused: an x of 1.7 reads as 1.
    return BannerFraming{}.copyWith(x, y, zoom);
}

QJsonObject BannerFraming::toJson() const {
    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("zoom"), zoom}};
}

BannerFraming BannerFraming::copyWith(std::optional<double> newX, std::optional<double> newY,
                                      std::optional<double> newZoom) const {
    return BannerFraming{std::clamp(newX.value_or(x), 0.0, 1.0), std::clamp(newY.value_or(y), 0.0, 1.0),
                         std::clamp(newZoom.value_or(zoom), 1.0, 4.0)};
}

// The tolerance makes this looser than ==, so rounding left by a drag still counts as centred.
bool BannerFraming::isCenter() const {
    return std::fabs(x - 0.5) < 0.001 && std::fabs(y - 0.5) < 0.001 && std::fabs(zoom - 1) < 0.001;
}

// Both picture sides must be above zero. A 400×200 picture in a 300×100 box has s = max(0.75, 0.5)
// = 0.75, so at zoom 1 it is 300×150, and y = 0.5 puts its top at -25.
QRectF BannerFraming::imageRect(QSizeF box, QSizeF picture) const {
    const double s = std::max(box.width() / picture.width(), box.height() / picture.height());
    const double w = picture.width() * s * zoom;
    const double h = picture.height() * s * zoom;
    const double left = -x * (w - box.width());
    const double top = -y * (h - box.height());
    return QRectF(left, top, w, h);
}

BannerFraming BannerFraming::panned(QPointF delta, QSizeF box, QSizeF picture) const {
    const QRectF r = imageRect(box, picture);
    const double spareW = r.width() - box.width();
    const double spareH = r.height() - box.height();
    // The left edge is -x times the spare width, so this change moves the picture by exactly the
    // drag. With 50 spare pixels of height, dragging 10 down takes y from 0.5 to 0.3 and the top
    // from -25 to -15. The threshold also avoids dividing by zero.
    const double newX = spareW > 0.5 ? x - delta.x() / spareW : x;
    const double newY = spareH > 0.5 ? y - delta.y() / spareH : y;
    return copyWith(newX, newY);
}

QString BannerFraming::toString() const {
    return QStringLiteral("BannerFraming(") + doubleText(x) + QStringLiteral(", ") + doubleText(y) +
           QStringLiteral(", ×") + doubleText(zoom) + QLatin1Char(')');
}

size_t qHash(const BannerFraming& framing, size_t seed) {
    return qHashMulti(seed, framing.x, framing.y, framing.zoom);
}

}  // namespace zt
