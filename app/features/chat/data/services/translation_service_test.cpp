// Which lines can be translated (kinds of lines, and the letters left once mentions, emoji codes and links
// are taken out), and the stored forms of the automatic setting and of the quota.

#include "features/chat/data/services/translation_service.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Each row copies one base line, written by bob and judged for the user "me", and changes only
// what the row is about, so a failing row points at one rule.
TEST(TranslationServiceRules, WhichLinesCanBeTranslated) {
    Message base;
    base.messageId = u"m1"_s;
    base.userId = u"bob"_s;
    // "@Aria" counts as a mention only in rows that put this entry in `mentions`. The same text
    // without it keeps its four letters and stays translatable.
    Mention aria{MentionKind::character, u"ch1"_s, u"Aria"_s, std::nullopt};
    // An empty `change` means only the content differs from the base. It has to be tested before
    // the call, since calling an empty std::function throws.
    struct Case {
        const char* name;
        QString content;
        std::function<void(Message&)> change;
        bool expected;
    };
    const QList<Case> cases = {
        {"two letters", u"hi"_s, {}, true},
        {"one letter", u"a 1 2 3 !"_s, {}, false},
        {"letters of any script", u"日本"_s, {}, true},
        {"only a mention", u"@Aria"_s, [&](Message& m) { m.mentions = {aria}; }, false},
        {"a mention and words", u"@Aria hello"_s, [&](Message& m) { m.mentions = {aria}; }, true},
        {"an @ that is no mention", u"@Aria"_s, {}, true},
        {"emoji codes",
         u":e:0a1b2c3d-0000-4000-8000-00000000abcd: :0A1B2C3D-0000-4000-8000-00000000ABCD:"_s,
         {},
         false},
        {"a link", u"[see](https://example.com/x) https://example.com/long?q=yes"_s, {}, false},
        {"a link and a word", u"https://example.com ok"_s, {}, true},
        {"own line", u"hello"_s, [](Message& m) { m.userId = u"me"_s; }, false},
        {"system line", u"hello"_s, [](Message& m) { m.messageType = MessageType::system; }, false},
        {"deleted", u"hello"_s, [](Message& m) { m.deleted = true; }, false},
        {"dice roll", u"hello"_s, [](Message& m) { m.diceRoll = DiceRoll{}; }, false},
        {"coin flip", u"hello"_s, [](Message& m) { m.coinFlip = CoinFlip{}; }, false},
        {"sending", u"hello"_s, [](Message& m) { m.status = MessageStatus::sending; }, false},
        {"failed", u"hello"_s, [](Message& m) { m.status = MessageStatus::failed; }, false},
        {"narrator line", u"hello"_s, [](Message& m) { m.messageType = MessageType::narrator; }, true},
    };
    for (const Case& c : cases) {
        Message m = base;
        m.content = c.content;
        if (c.change) {
            c.change(m);
        }
        EXPECT_EQ(TranslationService::canTranslate(m, u"me"_s), c.expected) << c.name;
    }
    // With no user id no line can count as one's own, so the line stays translatable.
    EXPECT_TRUE(TranslationService::canTranslate(base.copyWith({.content = u"hello"_s}), std::nullopt));
}

TEST(TranslationServiceRules, StoredFormsOfTheSettingAndTheQuota) {
    const AutoTranslate setting{u"fr"_s, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123)};
    // The 123 ms at the end show that the stored form keeps `since` to the millisecond.
    EXPECT_EQ(AutoTranslate::fromJsonText(setting.toJsonText()), setting);
    // A single wrong or absent field makes the whole setting none; no text yields a half-filled
    // one.
    for (const QString& bad : {u""_s, u"[]"_s, uR"({"target":"fr"})"_s, uR"({"target":1,"since":5})"_s,
                               uR"({"target":"fr","since":"5"})"_s, uR"({"target":"fr","since":1.5})"_s}) {
        EXPECT_FALSE(AutoTranslate::fromJsonText(bad)) << bad.toStdString();
    }
    EXPECT_EQ(TranslationQuota::fromJson(QJsonValue()), (TranslationQuota{200, 100, 5}));
    // Fields fall back one by one: the valid 50 is kept beside a pack size that is text, and the
    // unknown "left" is ignored.
    const QJsonObject quota{
        {"daily_free"_L1, 50}, {"pack_size"_L1, "many"_L1}, {"pack_price"_L1, 9.7}, {"left"_L1, 3}};
    // A price that is not a whole number is no price: the default stands, as for a wrong type.
    EXPECT_EQ(TranslationQuota::fromJson(quota), (TranslationQuota{50, 100, 5}));
}

}  // namespace
}  // namespace zt
