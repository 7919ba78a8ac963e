#pragma once
// How a profile banner's picture sits in its wide box: a horizontal and a vertical position (the
// share of the spare width and height left of and above the box) and a zoom (1: the smallest size
// that still covers the box). Every framing that is built is clamped to x, y in 0..1 and zoom in
// 1..4; the default (0.5, 0.5, ×1) stands in wherever a framing is absent.
//
// Wire form {"x", "y", "zoom"}; a value that is not a map, misses a key or holds a number that is
// not finite reads as no framing (never a partly defaulted one).

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace zt {

struct BannerFraming {
    double x = 0.5;
    double y = 0.5;
    double zoom = 1.0;

    static BannerFraming centred() { return {}; }
    static std::optional<BannerFraming> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    // Each given value replaces the current one; the result is clamped.
    BannerFraming copyWith(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                           std::optional<double> zoom = std::nullopt) const;
    bool isCenter() const;
    // The picture's rectangle relative to a box of `box` for a picture of `picture` pixels.
    QRectF imageRect(QSizeF box, QSizeF picture) const;
    // Moved by a drag of `delta`: a drag to the right shows more of the picture's left part; along an
    // axis with less than half a pixel to spare nothing moves.
    BannerFraming panned(QPointF delta, QSizeF box, QSizeF picture) const;
    // (2x − 1, 2y − 1): (−1, −1) is the box's top left corner, (1, 1) its bottom right.
    QPointF alignment() const { return QPointF(2 * x - 1, 2 * y - 1); }

    // "BannerFraming(0.5, 0.5, ×1.0)".
    QString toString() const;
    bool operator==(const BannerFraming&) const = default;
};

size_t qHash(const BannerFraming& framing, size_t seed = 0);

}  // namespace zt
