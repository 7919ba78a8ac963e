// The profile's combined order (positions to slots and back, clamping, equal positions, removal) and
// the measurement texts (limits, conversions, the rounding of typed halves, the number rule).

#include "features/character/domain/profile_layout.h"

#include <gtest/gtest.h>

#include <QSet>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// One-letter slots let an expected order be read as a row: S(0), B, P, S(1).
const ProfileSlot P = ProseSlot{ProseField::personality};
const ProfileSlot B = ProseSlot{ProseField::background};
ProfileSlot S(int i) {
    return SectionSlot{i};
}

// Titles differ, s0, s1 and so on, so a swapped pair is noticed. Two calls with the same n give
// equal lists, since section equality leaves the identity out.
QList<ProfileSection> sections(int n) {
    QList<ProfileSection> list;
    for (int i = 0; i < n; ++i) {
        list.append(ProfileSection{u"s%1"_s.arg(i), ProfileSectionKind::facts, false, {}});
    }
    return list;
}

TEST(ProfileSlots, BuildsTheCombinedOrderAndReadsItBack) {
    // The given positions may lie outside the list; readBack is where the blocks really ended up.
    // With two sections, {2, 5} builds S0, S1, P, B and reads back as {2, 3}.
    const struct {
        int count;
        ProsePositions positions;
        QList<ProfileSlot> order;
        ProsePositions readBack;
    } cases[] = {
        {3, {0, 1}, {P, B, S(0), S(1), S(2)}, {0, 1}},
        {2, {2, 5}, {S(0), S(1), P, B}, {2, 3}},
        {2, {1, 1}, {S(0), B, P, S(1)}, {2, 1}},
        {2, {-3, 1}, {P, B, S(0), S(1)}, {0, 1}},
        {0, {0, 1}, {P, B}, {0, 1}},
        {1, {7, 7}, {S(0), P, B}, {1, 2}},
    };
    for (const auto& c : cases) {
        const QList<ProfileSlot> order = profileSlots(c.count, c.positions);
        EXPECT_EQ(order, c.order) << c.count << " " << c.positions.personalityPosition;
        const auto [read, positions] = readProfileSlots(order, sections(c.count));
        // Whatever the prose positions, the sections keep their own order.
        EXPECT_EQ(read, sections(c.count));
        EXPECT_EQ(positions, c.readBack);
        EXPECT_EQ(profileSlots(c.count, positions), order);  // normalised positions build the same order
    }
}

TEST(ProfileSlots, EditedOrdersReadBackAsSectionsAndPositions) {
    // The slots name sections by their old index, so swapping two slots is what reorders the
    // sections; the prose blocks stay where they were.
    const auto [swapped, kept] = readProfileSlots({P, B, S(1), S(0)}, sections(2));
    EXPECT_EQ(swapped, (QList<ProfileSection>{sections(2)[1], sections(2)[0]}));
    EXPECT_EQ(kept, (ProsePositions{0, 1}));

    QList<ProfileSlot> order = profileSlots(2, {1, 3});  // S0, P, S1, B
    order.removeOne(S(0));
    // P, S1, B remain. S1 still means index 1 of the full list, so the untouched list of two is
    // passed, and the positions close up from {1, 3} to {0, 2}.
    const auto [left, moved] = readProfileSlots(order, sections(2));
    EXPECT_EQ(left, (QList<ProfileSection>{sections(2)[1]}));
    EXPECT_EQ(moved, (ProsePositions{0, 2}));

    // Background is not among the slots and keeps its default 1, although personality now stands
    // there too.
    EXPECT_EQ(readProfileSlots({S(0), P}, sections(1)).second, (ProsePositions{1, 1}));
    // Duplicates collapse only if the hash and equality agree.
    EXPECT_EQ(QSet<ProfileSlot>({P, P, S(1), S(1)}).size(), 2);
}

TEST(Measurements, TextsLimitsAndConversions) {
    const MeasurementUnits units{u"ft"_s, u"in"_s, u"cm"_s, u"lb"_s, u"kg"_s};
    const std::optional<double> none;
    // Limits are met from both sides: 400 cm passes and 400.5 is refused. 182.6 cm checks the
    // carry from 12 in to a full foot; 400 cm is 157.48 in, thus 13 ft and 1.48 in, written as 1.
    // Zero feet is refused even with 5 in, as the main value must be above 0.
    const struct {
        MeasurementKind kind;
        bool metric;
        std::optional<double> value;
        std::optional<double> inches;
        std::optional<QString> text;
    } cases[] = {
        {MeasurementKind::length, true, 180, none, u"180 cm (5 ft 11 in)"_s},
        {MeasurementKind::length, true, 182.6, none, u"182.6 cm (6 ft 0 in)"_s},
        {MeasurementKind::length, true, 400, none, u"400 cm (13 ft 1 in)"_s},
        {MeasurementKind::length, true, 400.5, none, std::nullopt},
        {MeasurementKind::length, true, 0, none, std::nullopt},
        {MeasurementKind::length, false, 5, 11, u"5 ft 11 in (180 cm)"_s},
        {MeasurementKind::length, false, 5, none, u"5 ft (152 cm)"_s},
        {MeasurementKind::length, false, 5, 6.5, u"5 ft 6.5 in (169 cm)"_s},
        {MeasurementKind::length, false, 12, none, u"12 ft (366 cm)"_s},
        {MeasurementKind::length, false, 13, none, std::nullopt},
        {MeasurementKind::length, false, 5, 12, std::nullopt},
        {MeasurementKind::length, false, 12, 11.9, u"12 ft 11.9 in (396 cm)"_s},
        {MeasurementKind::length, false, 0, 5, std::nullopt},
        {MeasurementKind::weight, true, 70, none, u"70 kg (154 lb)"_s},
        {MeasurementKind::weight, true, 70.25, none, u"70.3 kg (155 lb)"_s},
        {MeasurementKind::weight, true, 900, none, u"900 kg (1984 lb)"_s},
        {MeasurementKind::weight, true, 900.1, none, std::nullopt},
        {MeasurementKind::weight, false, 150, none, u"150 lb (68.0 kg)"_s},
        {MeasurementKind::weight, false, 2000, none, u"2000 lb (907.2 kg)"_s},
        {MeasurementKind::weight, false, 2000.5, none, std::nullopt},
        {MeasurementKind::weight, false, none, none, std::nullopt},
    };
    for (const auto& c : cases) {
        // A missing number is printed as -1, which no row uses.
        EXPECT_EQ(formatMeasurement(c.kind, c.metric, c.value, c.inches, units), c.text)
            << c.value.value_or(-1) << " " << c.inches.value_or(-1);
    }
}

TEST(Measurements, TypedNumbersAndTrimmedZeros) {
    EXPECT_EQ(readMeasurementNumber(u"1,75"_s), 1.75);
    EXPECT_EQ(readMeasurementNumber(u"  180 "_s), 180);
    // Two points do not parse, and empty text is none, not 0.
    EXPECT_FALSE(readMeasurementNumber(u"1.2.3"_s));
    EXPECT_FALSE(readMeasurementNumber(u""_s));
    EXPECT_EQ(_trimZero(180), u"180"_s);
    EXPECT_EQ(_trimZero(182.6), u"182.6"_s);
    EXPECT_EQ(_trimZero(70.25), u"70.3"_s);
    EXPECT_EQ(_trimZero(1.15), u"1.2"_s);
}

}  // namespace
}  // namespace zt
