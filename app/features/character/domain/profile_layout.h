#pragma once
// The profile as one column of blocks: the personality and background blocks among the profile
// sections, in the order the owner chose. The order is kept as the section list plus ProsePositions;
// `profileSlots` builds the combined order from them and `readProfileSlots` turns an edited order
// back into both:
//
//     QList<ProfileSlot> order = profileSlots(c.profileSections.size(), c.prosePositions);
//     … move, drag, remove slots …
//     auto [sections, positions] = readProfileSlots(order, c.profileSections);
//
// Also the measurement entries (heights and weights): the number-reading rule and
// `formatMeasurement`, which checks a value against fixed limits and writes it with its conversion
// into the other unit system.

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <variant>

#include "features/character/domain/character.h"

namespace zt {

struct ProseSlot {
    ProseField field;
    bool operator==(const ProseSlot&) const = default;
};

struct SectionSlot {
    int index;
    bool operator==(const SectionSlot&) const = default;
};

// One block of the combined order. Slots are equal when of the same kind with the same field or
// index; the hash agrees.
using ProfileSlot = std::variant<ProseSlot, SectionSlot>;

size_t qHash(const ProfileSlot& slot, size_t seed = 0);

QList<ProfileSlot> profileSlots(int sectionCount, const ProsePositions& positions);

// Every SectionSlot must index into `sections` (slots made from that very list).
std::pair<QList<ProfileSection>, ProsePositions> readProfileSlots(const QList<ProfileSlot>& slots,
                                                                  const QList<ProfileSection>& sections);

enum class MeasurementKind { length, weight };

// The unit words written into the text, from the catalogue of the current language.
struct MeasurementUnits {
    QString feet;
    QString inches;
    QString centimeters;
    QString pounds;
    QString kilograms;
};

// A typed number: trimmed, every "," read as ".", then a decimal number; none when it does not parse.
std::optional<double> readMeasurementNumber(const QString& text);

// The entry text of a measurement, or none when it is missing, not above 0 or out of range (limits
// inclusive: 400 cm; 12 ft with inches in 0..<12 and at most 400 cm in all; 900 kg; 2000 lb).
// `value` is centimetres, feet, kilograms or pounds; `inches` is read only for a length in feet.
std::optional<QString> formatMeasurement(MeasurementKind kind, bool metric, std::optional<double> value,
                                         std::optional<double> inches, const MeasurementUnits& units);

// A number as the user typed it: a whole number without a decimal point, else one decimal with an
// exact half rounded up (70.25 → "70.3").
QString _trimZero(double x);

}  // namespace zt
