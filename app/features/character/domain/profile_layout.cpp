/*
 * Converts between the two ways a profile's order is held: a section count with two prose
 * positions becomes one list of slots, and an edited list becomes sections and positions again.
 * Stored positions may be any number, since they are clamped on the way in and come back as real
 * indices. The measurement half is separate: it parses typed numbers and writes a value with its
 * conversion, checking the limits on the value as given, before rounding.
 */
#include "features/character/domain/profile_layout.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kKgPerPound = 0.45359237;
constexpr double kMaxCm = 400;
constexpr double kMaxFeet = 12;
constexpr double kMaxKg = 900;
constexpr double kMaxPounds = 2000;

// One decimal with an exact half rounded up. printf-style formatting rounds the binary value (70.25
// is written 70.2), so the rounding is done here first; the small allowance keeps a typed half such
// as 1.15, stored a hair below its decimal value, rounding up as the user expects.
QString oneDecimal(double x) {
    const double tenths = std::floor(x * 10 + 0.5 + 1e-9);
    return QString::number(tenths / 10, 'f', 1);
}

qint64 nearest(double x) {
    return static_cast<qint64>(std::round(x));
}

}  // namespace

size_t qHash(const ProfileSlot& slot, size_t seed) {
    if (const auto* prose = std::get_if<ProseSlot>(&slot)) {
        // The leading 0 or 1 keeps the kinds apart: personality and section 0 would otherwise hash
        // the same number.
        return ::qHash(std::pair<int, int>(0, static_cast<int>(prose->field)), seed);
    }
    return ::qHash(std::pair<int, int>(1, std::get<SectionSlot>(slot).index), seed);
}

QList<ProfileSlot> profileSlots(int sectionCount, const ProsePositions& positions) {
    QList<ProfileSlot> slots;
    for (int i = 0; i < sectionCount; ++i) {
        slots.append(SectionSlot{i});
    }
    std::pair<int, ProseField> pairs[] = {{positions.personalityPosition, ProseField::personality},
                                          {positions.backgroundPosition, ProseField::background}};
    // Stable: at equal positions personality (declared first) is inserted first.
    std::stable_sort(std::begin(pairs), std::end(pairs),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, field] : pairs) {
        // The lower position goes in first, so the second insert cannot push the first block away
        // unless both land on one index: with two sections and {1, 1}, personality goes in at 1,
        // then background at 1 moves it to 2. A position of -3 becomes 0, one past the end
        // appends.
        const qsizetype at = std::clamp<qsizetype>(position, 0, slots.size());
        slots.insert(at, ProseSlot{field});
    }
    return slots;
}

std::pair<QList<ProfileSection>, ProsePositions> readProfileSlots(const QList<ProfileSlot>& slots,
                                                                  const QList<ProfileSection>& sections) {
    // A prose block missing from the slots keeps its default position; a section missing from them
    // is left out of the result.
    ProsePositions positions;
    QList<ProfileSection> ordered;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        if (const auto* prose = std::get_if<ProseSlot>(&slots[i])) {
            (prose->field == ProseField::personality ? positions.personalityPosition
                                                     : positions.backgroundPosition) = static_cast<int>(i);
        } else {
            ordered.append(sections.at(std::get<SectionSlot>(slots[i]).index));
        }
    }
    return {ordered, positions};
}

std::optional<double> readMeasurementNumber(const QString& text) {
    QString t = text.trimmed();
    // A thousands comma is not recognised: "1,234" reads as 1.234 and "1,234.5" fails.
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString _trimZero(double x) {
    // Only an exactly whole number loses its decimal: 180 gives "180", but 1.04 gives "1.0".
    if (x == std::round(x)) {
        return QString::number(nearest(x));
    }
    return oneDecimal(x);
}

std::optional<QString> formatMeasurement(MeasurementKind kind, bool metric, std::optional<double> value,
                                         std::optional<double> inches, const MeasurementUnits& units) {
    // A comparison with NaN is false, so the negated form refuses it along with 0 and negatives.
    if (!value || !(*value > 0) || !std::isfinite(*value)) {
        return std::nullopt;
    }
    const double v = *value;
    if (kind == MeasurementKind::length && metric) {
        if (v > kMaxCm) {
            return std::nullopt;
        }
        const double totalInches = v / kCmPerInch;
        qint64 feet = static_cast<qint64>(totalInches / 12);
        qint64 rest = nearest(totalInches - double(feet) * 12);
        // 182.6 cm is 71.89 in: 5 ft and 11.89 in, which rounds to 12. Without the carry the text
        // would say 5 ft 12 in.
        if (rest == 12) {
            ++feet;
            rest = 0;
        }
        return _trimZero(v) + u' ' + units.centimeters + u" ("_s + QString::number(feet) + u' ' + units.feet +
               u' ' + QString::number(rest) + u' ' + units.inches + u')';
    }
    if (kind == MeasurementKind::length) {
        const double in = inches.value_or(0);
        if (!std::isfinite(in) || in < 0 || in >= 12 || v > kMaxFeet) {
            return std::nullopt;
        }
        const double cm = (v * 12 + in) * kCmPerInch;
        if (cm > kMaxCm) {
            return std::nullopt;
        }
        const QString inchPart = in > 0 ? u' ' + _trimZero(in) + u' ' + units.inches : QString();
        return _trimZero(v) + u' ' + units.feet + inchPart + u" ("_s + QString::number(nearest(cm)) + u' ' +
               units.centimeters + u')';
    }
    if (metric) {
        if (v > kMaxKg) {
            return std::nullopt;
        }
        return _trimZero(v) + u' ' + units.kilograms + u" ("_s + QString::number(nearest(v / kKgPerPound)) +
               u' ' + units.pounds + u')';
    }
    if (v > kMaxPounds) {
        return std::nullopt;
    }
    // Kilograms keep one decimal here even when it is zero, unlike the typed number: 150 lb gives
    // 68.0 kg.
    return _trimZero(v) + u' ' + units.pounds + u" ("_s + oneDecimal(v * kKgPerPound) + u' ' +
           units.kilograms + u')';
}

}  // namespace zt
