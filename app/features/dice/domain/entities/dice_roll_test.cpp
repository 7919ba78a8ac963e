// The dice roll payload: the reader's refusals and readings (one bad die spoils the roll, values as
// texts, totals, notations described from the dice, seeds), write → read round trips, equality
// without the theme snapshot, and criticals.

#include "features/dice/domain/entities/dice_roll.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QJsonArray dice(std::initializer_list<std::pair<QJsonValue, QJsonValue>> list) {
    QJsonArray out;
    for (const auto& [sides, value] : list) {
        out.append(QJsonObject{{"sides"_L1, sides}, {"value"_L1, value}});
    }
    return out;
}

QJsonObject roll(QJsonArray d, QJsonValue total = 7) {
    return QJsonObject{{"dice"_L1, d}, {"total"_L1, total}};
}

QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v) {
    o.insert(key, v);
    return o;
}

TEST(DiceRollPayload, AnyFaultGivesNoRoll) {
    const QJsonObject good = roll(dice({{6, 3}, {20, 4}}));
    const QJsonValue bad[] = {
        QJsonValue(),
        QJsonValue(u"roll"_s),
        QJsonArray{good},
        QJsonObject{{"total"_L1, 3}},
        roll(QJsonArray()),
        roll(dice({{6, 3}, {6, 0}})),
        roll(dice({{6, 3}, {6, 7}})),
        roll(dice({{1, 1}})),
        roll(dice({{6, u"4"_s}})),  // a value given as text, even of digits
        roll(dice({{u"6"_s, 4}})),
        roll(QJsonArray{QJsonObject{{"sides"_L1, 6}}}),
        roll(QJsonArray{7}),
        QJsonObject{{"dice"_L1, dice({{6, 3}})}},
        roll(dice({{6, 3}}), u"3"_s),
        with(good, u"notation"_s, 5),
        with(good, u"theme_id"_s, true),
        with(good, u"label"_s, QJsonArray()),
        with(good, u"modifier"_s, u"2"_s),
    };
    for (const QJsonValue& v : bad) {
        EXPECT_FALSE(DiceRoll::tryFromJson(v))
            << QJsonDocument(QJsonObject{{"v"_L1, v}}).toJson().toStdString();
    }
}

TEST(DiceRollPayload, ReadsTheServicesRollAsGiven) {
    // An uncommon die is fine here; only the notation parser limits side counts.
    const std::optional<DiceRoll> odd = DiceRoll::tryFromJson(roll(dice({{3, 3}, {6, 6}}), 99));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->dice, (QList<DieResult>{{3, 3}, {6, 6}}));
    EXPECT_EQ(odd->total, 99);  // never checked against the dice
    EXPECT_EQ(odd->notation, u"1d3+1d6"_s);
    EXPECT_EQ(odd->modifier, 0);
    EXPECT_EQ(odd->themeId, QString());
    EXPECT_FALSE(odd->label);

    QJsonObject blank = roll(dice({{6, 1}, {20, 5}, {6, 2}}));
    blank.insert("notation"_L1, u"   "_s);
    blank.insert("modifier"_L1, -2);
    EXPECT_EQ(DiceRoll::tryFromJson(blank)->notation, u"2d6+1d20-2"_s);
    blank.insert("notation"_L1, u" 2d6 "_s);
    EXPECT_EQ(DiceRoll::tryFromJson(blank)->notation, u" 2d6 "_s);  // used untrimmed

    const std::pair<QJsonValue, qint64> seeds[] = {
        {u"42"_s, 42},
        {u"x42"_s, 0},
        {42.9, 0},  // a fraction is no seed: the default
        {-5, -5},
        {true, 0},
        {QJsonValue(), 0},
        {QJsonValue(qint64(1) << 60), qint64(1) << 60},  // not masked here
        {1e300, 0},                                      // nor is a number beyond 64 bits
        {u"-9223372036854775808"_s, std::numeric_limits<qint64>::min()},
    };
    for (const auto& [seed, expected] : seeds) {
        EXPECT_EQ(DiceRoll::tryFromJson(with(roll(dice({{6, 2}})), u"seed"_s, seed))->seed, expected);
    }
    // Numbers that are not whole or beyond their range give no roll rather than a cut or capped one.
    EXPECT_FALSE(DiceRoll::tryFromJson(roll(dice({{1e300, 1e299}}), -1e300)));
    EXPECT_FALSE(DiceRoll::tryFromJson(roll(dice({{6, 2}}), 2.5)));
    EXPECT_FALSE(DiceRoll::tryFromJson(roll(dice({{6.5, 2}}), 2)));
    EXPECT_FALSE(DiceRoll::tryFromJson(roll(dice({{4294967302.0, 2}}), 2)));
    EXPECT_FALSE(DiceRoll::tryFromJson(with(roll(dice({{6, 2}}), 2), u"modifier"_s, 1.5)));
    EXPECT_FALSE(DiceRoll::tryFromJson(with(roll(dice({{6, 2}}), 2), u"modifier"_s, 1e19)));
    EXPECT_EQ(DiceRoll::tryFromJson(roll(dice({{6, 2}}), 9007199254740993LL))->total, 9007199254740993LL);
}

TEST(DiceRollPayload, WritesWhatReadsBackEqual) {
    QJsonObject full = roll(dice({{20, 20}, {6, 1}}), 25);
    full.insert("notation"_L1, u"1d20+1d6+4"_s);
    full.insert("modifier"_L1, 4);
    full.insert("theme_id"_L1, u"ember"_s);
    full.insert("theme"_L1, QJsonObject{{"id"_L1, u"ember"_s}});
    full.insert("seed"_L1, u"77"_s);
    full.insert("label"_L1, u"  sneak attack "_s);
    const DiceRoll r = *DiceRoll::tryFromJson(full);
    EXPECT_EQ(r.label, u"sneak attack"_s);
    const QJsonObject written = r.toJson();
    EXPECT_EQ(written, (QJsonObject{{"notation"_L1, u"1d20+1d6+4"_s},
                                    {"dice"_L1, dice({{20, 20}, {6, 1}})},
                                    {"modifier"_L1, 4},
                                    {"total"_L1, 25},
                                    {"theme_id"_L1, u"ember"_s},
                                    {"theme"_L1, QJsonObject{{"id"_L1, u"ember"_s}}},
                                    {"seed"_L1, 77},
                                    {"label"_L1, u"sneak attack"_s}}));
    const DiceRoll back = *DiceRoll::tryFromJson(written);
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.theme, r.theme);

    // Blank labels and absent theme ids are neither kept nor written.
    const DiceRoll bare = *DiceRoll::tryFromJson(with(roll(dice({{6, 2}})), u"label"_s, u"  "_s));
    EXPECT_FALSE(bare.toJson().contains("label"_L1));
    EXPECT_FALSE(bare.toJson().contains("theme_id"_L1));
    EXPECT_FALSE(bare.toJson().contains("theme"_L1));
    EXPECT_EQ(*DiceRoll::tryFromJson(bare.toJson()), bare);

    // The theme snapshot is no part of equality.
    DiceRoll other = r;
    other.theme = QJsonObject{{"id"_L1, u"ruby"_s}};
    EXPECT_EQ(other, r);
    other.seed = 78;
    EXPECT_NE(other, r);
}

TEST(DiceRollPayload, CriticalsNeedEveryDieAtItsEdge) {
    const auto r = [](QJsonArray d) { return *DiceRoll::tryFromJson(roll(d)); };
    EXPECT_TRUE(r(dice({{20, 20}, {20, 20}})).isCriticalSuccess());
    EXPECT_TRUE(r(dice({{6, 6}, {20, 20}})).isCriticalSuccess());
    EXPECT_FALSE(r(dice({{6, 6}, {20, 19}})).isCriticalSuccess());
    EXPECT_TRUE(r(dice({{6, 1}, {20, 1}})).isCriticalFailure());
    EXPECT_FALSE(r(dice({{6, 1}, {20, 2}})).isCriticalFailure());
    EXPECT_FALSE(DiceRoll().isCriticalSuccess());
    EXPECT_FALSE(DiceRoll().isCriticalFailure());
}

}  // namespace
}  // namespace zt
