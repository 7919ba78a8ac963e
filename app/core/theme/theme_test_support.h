#pragma once
// Theme fixtures shared by the theme tests: a complete palette as JSON, a spec built from it, an
// asset source held in memory, and a dark application theme for the length of a test.

#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "core/content/asset_source.h"
#include "core/errors/app_exception.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"

namespace zt::testing {

// The largest difference of a channel between the top-left corner of a painted button (`image`,
// its box 1 px in from each edge, as the style draws it) and the same corner drawn as a rounded box of
// `radius` in the colour at its middle over the colour at its very corner.
inline int cornerDifference(const QImage& image, qreal radius) {
    const QImage shown = image.convertToFormat(QImage::Format_ARGB32);
    const int side = std::min({int(std::ceil(radius)) + 3, shown.width() / 2, shown.height() / 2});
    QImage drawn(shown.size(), QImage::Format_ARGB32);
    drawn.setDevicePixelRatio(shown.devicePixelRatio());
    drawn.fill(shown.pixelColor(0, 0));
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown.pixelColor(shown.width() / 2, 2));
        const QSizeF size = QSizeF(shown.size()) / shown.devicePixelRatio();
        painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1), radius, radius);
    }
    int worst = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return worst;
}

// All 21 required colours of a light palette.
inline QJsonObject lightColorsJson() {
    return QJsonObject{
        {"bg", "#FFFFFF"},
        {"surface", "#FFFFFF"},
        {"surfaceMuted", "#F0F0F0"},
        {"primary", "#3366CC"},
        {"onPrimary", "#FFFFFF"},
        {"primaryContainer", "#DDE6FA"},
        {"onPrimaryContainer", "#102040"},
        {"secondary", "#884499"},
        {"onSecondary", "#FFFFFF"},
        {"ink", "#111111"},
        {"inkMuted", "#555555"},
        {"line", "#DDDDDD"},
        {"danger", "#C62828"},
        {"onDanger", "#FFFFFF"},
        {"success", "#2E7D32"},
        {"warning", "#B26A00"},
        {"bubbleIc", "#E4E8FF"},
        {"bubbleOoc", "#EEEEEE"},
        {"bubbleNarrator", "#FFF1CC"},
        {"bubbleInk", "#111111"},
        {"navBar", "#F5F5F5"},
    };
}

inline QJsonObject themeJson(const QString& id, const QString& brightness = QStringLiteral("light"),
                             double price = 0) {
    return QJsonObject{
        {"id", id}, {"brightness", brightness}, {"colors", lightColorsJson()}, {"price", price}};
}

inline ThemeSpec rowOf(const QJsonObject& json) {
    return ThemeSpec::fromJson(json);
}

inline QString text(const QJsonObject& json) {
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Texts by asset path; a path it does not hold fails like a missing asset.
class MapAssetSource final : public AssetSource {
public:
    QHash<QString, QString> texts;
    QStringList reads;

    QCoro::Task<QString> loadString(QString path, bool = true) override {
        reads.append(path);
        if (!texts.contains(path)) {
            throw Exception(QStringLiteral("Unable to load asset: \"%1\"").arg(path));
        }
        co_return texts.value(path);
    }
};

// A dark application theme while it lives, as when the user picks one at run time; the theme before
// it (or a plain light one) comes back after.
class ScopedDarkAppTheme {
public:
    ScopedDarkAppTheme() : before_(ThemeScope::appTheme()) {
        QJsonObject json = themeJson(QStringLiteral("test-dark"), QStringLiteral("dark"));
        QJsonObject colors = json[QStringLiteral("colors")].toObject();
        colors[QStringLiteral("bg")] = QStringLiteral("#121212");
        colors[QStringLiteral("surface")] = QStringLiteral("#1E1E1E");
        colors[QStringLiteral("ink")] = QStringLiteral("#EEEEEE");
        colors[QStringLiteral("inkMuted")] = QStringLiteral("#AAAAAA");
        colors[QStringLiteral("primary")] = QStringLiteral("#99AAFF");
        json[QStringLiteral("colors")] = colors;
        ThemeScope::setAppTheme(ThemeEngine::build(ThemeSpec::fromJson(json)));
    }
    ~ScopedDarkAppTheme() {
        ThemeScope::setAppTheme(
            before_ ? before_
                    : ThemeEngine::build(ThemeSpec::fromJson(themeJson(QStringLiteral("test-light")))));
    }
    ScopedDarkAppTheme(const ScopedDarkAppTheme&) = delete;
    ScopedDarkAppTheme& operator=(const ScopedDarkAppTheme&) = delete;

private:
    std::shared_ptr<const ToolkitTheme> before_;
};

}  // namespace zt::testing
