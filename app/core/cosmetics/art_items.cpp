#include "core/cosmetics/art_items.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "core/errors/format_exception.h"

namespace zt {

namespace {

// Numbers as the records write them: whole numbers without a fraction, others in their shortest form.
QString numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Bounds are doubles of the code: always with a fraction ("0.0", "1.0").
QString boundText(double value) {
    if (value == std::trunc(value)) {
        return QString::number(qint64(value)) + QStringLiteral(".0");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

[[noreturn]] void wrongType(const char* key, const char* wanted) {
    throw FormatException(
        QStringLiteral("backdrop \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(wanted)));
}

}  // namespace

namespace art_items {

double checkedNumber(const QJsonValue& value, double low, double high) {
    if (!value.isDouble()) {
        throw FormatException(QStringLiteral("expected a number"));
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < low || number > high) {
        throw FormatException(numberText(number) + QStringLiteral(" is outside ") + boundText(low) +
                              QStringLiteral("..") + boundText(high));
    }
    return number;
}

}  // namespace art_items

BackdropFit BackdropFit::parse(const QJsonObject& json) {
    const QJsonValue focus = json.value(QStringLiteral("focus"));
    const QJsonValue calm = json.value(QStringLiteral("calm"));
    if (!focus.isArray()) {
        wrongType("focus", "an array");
    }
    if (!calm.isString()) {
        wrongType("calm", "a string");
    }
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString calmText = calm.toString();
    if (!pattern.match(calmText).hasMatch()) {
        throw FormatException(QStringLiteral("calm ") + calmText);
    }
    const QJsonArray focusPair = focus.toArray();
    if (focusPair.size() < 2) {
        throw FormatException(QStringLiteral("backdrop \"focus\" needs two numbers"));
    }
    BackdropFit fit;
    fit.focusX = art_items::checkedNumber(focusPair.at(0), 0.0, 1.0);
    fit.focusY = art_items::checkedNumber(focusPair.at(1), 0.0, 1.0);
    fit.calm = QColor::fromRgba(0xFF000000u | calmText.mid(1).toUInt(nullptr, 16));
    const QJsonValue dark = json.value(QStringLiteral("dark"));
    if (!dark.isBool()) {
        wrongType("dark", "a boolean");
    }
    fit.dark = dark.toBool();
    const QJsonValue strength = json.value(QStringLiteral("calm_strength"));
    if (!strength.isUndefined() && !strength.isNull()) {
        fit.calmStrength = art_items::checkedNumber(strength, 0.0, 1.0);
    }
    return fit;
}

}  // namespace zt
